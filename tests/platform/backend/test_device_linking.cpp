// Who an installation is: a credential the authentication stand-in issued and can revoke, the QR
// login's one-time redemption that signs a desktop in as its approver, device sign-out and the
// short-lived ID tokens a server checks.
#include <QCryptographicHash>
#include <QtTest>

#include "await_task.h"
#include "backend/access_rules.h"
#include "backend/qr_session_document.h"
#include "backend_test_fixture.h"
#include "desktop/folders.h"
#include "foundation/scheduler.h"
#include "foundation/private_file.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

const QString denied =
    "[cloud_firestore/permission-denied] The caller does not have permission to execute the specified operation.";
const QString sessionId = "0123456789abcdef0123456789abcdef";
const QString secret = "9f2c4e6a8b0d1f3e5a7c9e1b3d5f7a9c0e2b4d6f8a0c2e4b6d8f0a2c4e6b8d0f";
const QString approverPhone = "+905551112233";
constexpr qint64 tenYearsMs = 87600LL * 3600 * 1000;

QString hashOf(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestDeviceLinking : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;

    Auth &auth() { return m_backend->auth(); }
    DocumentReference request() { return m_backend->firestore().doc("qr_sessions/" + sessionId); }

    // The desktop (signed out) stores a pending request holding the secret's hash, as the QR
    // service writes it, stamped by the server's clock.
    void desktopRequests(const QString &installation = "desktop", const QString &id = sessionId)
    {
        m_backend->useInstallation(installation);
        const qint64 now = serverNowMs();
        const QVariantMap payload{{"sessionId", id},           {"timestamp", now},    {"expirationTime", now + 300000},
                                  {"platform", "web_desktop"}, {"status", "pending"}, {"type", "auth_request"},
                                  {"version", "1.0"}};
        awaitTask(m_backend->firestore()
                      .doc("qr_sessions/" + id)
                      .set(qr_sessions::SessionDocument::toDocument(
                          payload, {"Linux", false, "mobile_app", "2025-01-15T12:00:00"}, hashOf(secret))));
    }
    // The store's clock: the test's, unless pinned (aheadMs from it).
    qint64 serverNowMs() const { return m_clock->nowMs() + m_aheadMs; }
    void runClockAhead(qint64 aheadMs)
    {
        m_aheadMs = aheadMs;
        m_backend->setServerTime(aheadMs ? std::optional(m_clock->nowMs() + aheadMs) : std::nullopt);
    }
    qint64 m_aheadMs = 0;
    int requestCount() { return awaitTask(m_backend->console().collection("qr_sessions").get()).size(); }
    // The phone signs in and approves; answers its uid. Ends on the desktop installation.
    QString phoneApproves()
    {
        m_backend->useInstallation("phone");
        const QString uid = m_backend->signInWithPhone(approverPhone).uid;
        awaitTask(request().update({{"status", "approved"},
                                    {"userData", QVariantMap{{"uid", uid}}},
                                    {"approvedAt", FieldValue::serverTimestamp()},
                                    {"approvedBy", uid}}));
        m_backend->useInstallation("desktop");
        return uid;
    }
    QString redeemFailure(const QString &withSecret = secret)
    {
        return failureOf(auth().signInWithQrApproval(sessionId, withSecret));
    }

private slots:
    void init()
    {
        m_aheadMs = 0;
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
    }
    void cleanup() { m_fixture.reset(); }

    void anApprovedRequestSignsTheDesktopInOnce()
    {
        desktopRequests();
        const QString uid = phoneApproves();
        const UserCredential signedIn = awaitTask(auth().signInWithQrApproval(sessionId, secret));
        QCOMPARE(signedIn.user.uid, uid);
        QCOMPARE(auth().currentUser()->uid, uid);
        QVERIFY(awaitTask(request().get()).contains("redeemedAt"));
        // The desktop is now that person to the store, and stays so across a restart.
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).set({{"uid", uid}})), QString());
        m_backend->useInstallation("desktop");
        QCOMPARE(auth().currentUser()->uid, uid);
        // The file holds a credential, not the uid: the secret and the uid are nowhere on disk here.
        const QByteArray file = platform::readFile(platform::folders::signedInUserFile()).value_or(QByteArray());
        QVERIFY(file.contains("credential"));
        QVERIFY(!file.contains(uid.toUtf8()));
        QVERIFY(redeemFailure().contains("already been used"));
    }

    void redemptionRefusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong secret") << "wrong secret"
                                      << "secret does not match";
        QTest::newRow("empty secret") << "empty secret"
                                      << "secret does not match";
        QTest::newRow("still pending") << "pending"
                                       << "not been approved";
        QTest::newRow("rejected") << "rejected"
                                  << "not been approved";
        QTest::newRow("expired by server time") << "late"
                                                << "expired";
        QTest::newRow("another installation") << "intruder"
                                              << "another installation";
        QTest::newRow("no such request") << "missing"
                                         << "does not exist";
    }
    void redemptionRefusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        desktopRequests();
        QString uid;
        if (situation == "rejected") {
            m_backend->useInstallation("phone");
            uid = m_backend->signInWithPhone(approverPhone).uid;
            awaitTask(request().update({{"status", "rejected"}, {"rejectedAt", FieldValue::serverTimestamp()}}));
            m_backend->useInstallation("desktop");
        } else if (situation != "pending") {
            uid = phoneApproves();
        }
        if (situation == "late")
            m_backend->setServerTime(m_clock->nowMs() + 300001); // the caller's clock does not matter
        if (situation == "intruder")
            m_backend->useInstallation("intruder");
        if (situation == "missing")
            awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).remove());
        const QString used = situation == "wrong secret" ? hashOf(secret)
            : situation == "empty secret"                ? QString()
                                                         : secret;
        const QString failure = redeemFailure(used);
        QVERIFY2(failure.startsWith("[firebase_auth/invalid-custom-token]") && failure.contains(reason),
                 qPrintable(failure));
        QVERIFY(!auth().currentUser());
        // A refused attempt spends nothing: the desktop itself can still redeem a good request.
        if (situation == "wrong secret" || situation == "intruder") {
            m_backend->useInstallation("desktop");
            QCOMPARE(awaitTask(auth().signInWithQrApproval(sessionId, secret)).user.uid, uid);
        }
    }

    // Once approved a request names its approver: only the desktop that made it and that approver
    // read it, and once used (redeemed, cancelled, expired) it keeps none of the approver's data.
    void aUsedRequestIsReadOnlyByItsPartiesAndKeepsNoPersonalData_data()
    {
        QTest::addColumn<QString>("use"); // "", "redeemed", "cancelled", "expired"
        QTest::addColumn<bool>("approverReads");
        QTest::newRow("approved") << "" << true;
        QTest::newRow("redeemed") << "redeemed" << false;
        QTest::newRow("cancelled after the approval") << "cancelled" << false;
        QTest::newRow("expired after the approval") << "expired" << false;
    }
    void aUsedRequestIsReadOnlyByItsPartiesAndKeepsNoPersonalData()
    {
        QFETCH(QString, use);
        QFETCH(bool, approverReads);
        desktopRequests();
        phoneApproves();
        if (use == "redeemed") {
            awaitTask(auth().signInWithQrApproval(sessionId, secret));
        } else if (use == "cancelled") {
            awaitTask(request().update({{"status", "cancelled"}, {"cancelledAt", FieldValue::serverTimestamp()}}));
        } else if (use == "expired") {
            // The trusted side clears what expired whenever a request is written, judged at the
            // store's write before (a writer's clock that runs ahead ends nothing): the next but one.
            m_clock->advance(300001);
            desktopRequests("desktop", QString(32, 'f'));
            desktopRequests("desktop", QString(32, 'e'));
        }
        const QVariantMap stored = awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).data();
        QCOMPARE(stored.contains("userData") || stored.contains("approvedBy"), use.isEmpty());
        QVERIFY(stored.contains("approvedAt"));

        const auto readFailure = [&](const QString &installation, const QString &phone) {
            m_backend->useInstallation(installation);
            if (!phone.isEmpty() && !auth().currentUser())
                m_backend->signInWithPhone(phone);
            return failureOf(request().get());
        };
        QCOMPARE(readFailure("stranger", "+905559998877"), denied);
        QCOMPARE(readFailure("signed-out", QString()), denied);
        QCOMPARE(readFailure("phone", QString()), approverReads ? QString() : denied);
        QCOMPARE(readFailure("desktop", QString()), QString());
    }

    void aFileNamingAUidSignsNobodyIn()
    {
        m_backend->useInstallation("phone");
        const QString uid = m_backend->signInWithPhone(approverPhone).uid;
        m_backend->useInstallation("desktop");
        QVERIFY(
            platform::writePrivateFile(platform::folders::signedInUserFile(), "{\"uid\":\"" + uid.toUtf8() + "\"}"));
        m_backend->useInstallation("desktop");
        QVERIFY(!auth().currentUser());
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).get()), denied);
    }

    void signOutRevokesTheCredential()
    {
        const QString uid = m_backend->signInWithPhone(approverPhone).uid;
        const QByteArray kept = *platform::readFile(platform::folders::signedInUserFile());
        awaitTask(auth().signOut());
        // A copy of the file made while signed in is worth nothing afterwards.
        QVERIFY(platform::writePrivateFile(platform::folders::signedInUserFile(), kept));
        m_backend->useInstallation("desktop");
        QVERIFY(!auth().currentUser());
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).get()), denied);
    }

    // The signed-in file copied into another installation's folder (same system user): the copy is
    // nobody there, signing the copy out leaves the original signed in, and the original works on.
    void aCopiedSignedInFileBelongsToItsInstallation_data()
    {
        QTest::addColumn<bool>("linkedByQr");
        QTest::newRow("signed in by code") << false;
        QTest::newRow("linked by QR login") << true;
    }
    void aCopiedSignedInFileBelongsToItsInstallation()
    {
        QFETCH(bool, linkedByQr);
        QString uid;
        if (linkedByQr) {
            desktopRequests();
            uid = phoneApproves();
            awaitTask(auth().signInWithQrApproval(sessionId, secret));
        } else {
            m_backend->useInstallation("desktop");
            uid = m_backend->signInWithPhone(approverPhone).uid;
        }
        const QByteArray original = *platform::readFile(platform::folders::signedInUserFile());

        m_backend->useInstallation("copy");
        QVERIFY(platform::writePrivateFile(platform::folders::signedInUserFile(), original));
        m_backend->useInstallation("copy");
        QVERIFY(!auth().currentUser());
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).get()), denied);
        QVERIFY(failureOf(auth().getIdToken()).startsWith("[firebase_auth/no-current-user]"));
        awaitTask(auth().signOut());

        m_backend->useInstallation("desktop");
        QCOMPARE(platform::readFile(platform::folders::signedInUserFile()), std::optional<QByteArray>(original));
        QVERIFY(auth().currentUser());
        QCOMPARE(auth().currentUser()->uid, uid);
        QCOMPARE(failureOf(auth().reload()), QString());
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).get()), QString());
        QCOMPARE(awaitTask(auth().verifyIdToken(awaitTask(auth().getIdToken()))), uid);
    }

    void signingADeviceOutRevokesThatInstallationOnly()
    {
        m_backend->useInstallation("phone");
        const QString uid = m_backend->signInWithPhone(approverPhone).uid;
        awaitTask(
            m_backend->firestore().doc("user_sessions/" + uid + "_phone").set({{"uid", uid}, {"isActive", true}}));
        m_backend->useInstallation("desktop");
        m_backend->signInWithPhone(approverPhone);
        awaitTask(m_backend->firestore().doc("user_sessions/" + uid + "_desk").set({{"uid", uid}, {"isActive", true}}));
        awaitTask(m_backend->firestore()
                      .doc("user_sessions/" + uid + "_phone")
                      .update({{"isActive", false}, {"loggedOutAt", FieldValue::serverTimestamp()}}));
        QCOMPARE(auth().currentUser()->uid, uid); // the installation that signed the other out stays

        m_backend->useInstallation("phone");
        QVERIFY(!auth().currentUser());
        m_backend->useInstallation("desktop");
        QCOMPARE(auth().currentUser()->uid, uid);
        QCOMPARE(failureOf(auth().reload()), QString());
    }

    // ---- a clock that ran ahead, and the requests the store keeps ----

    // A machine whose clock ran ten years ahead and was set right: a token minted then lives its
    // hour from now, and the installation that holds it gets a new one at once.
    void aTokenMintedAheadLivesItsHourFromNow()
    {
        const QString uid = m_backend->signInWithPhone(approverPhone).uid;
        runClockAhead(tenYearsMs);
        const QString ahead = awaitTask(auth().getIdToken());
        runClockAhead(0);
        QCOMPARE(awaitTask(auth().verifyIdToken(ahead)), uid);
        const QString renewed = awaitTask(auth().getIdToken());
        QVERIFY(renewed != ahead);
        m_clock->advance(3600001);
        QVERIFY(failureOf(auth().verifyIdToken(ahead)).startsWith("[firebase_auth/id-token-expired]"));
    }

    // One installation minting a token while its clock runs ahead prunes nothing of another's.
    void aClockAheadVoidsNoOtherInstallationsToken()
    {
        const QString uid = m_backend->signInWithPhone(approverPhone).uid;
        const QString desktopToken = awaitTask(auth().getIdToken());
        m_backend->useInstallation("phone");
        m_backend->signInWithPhone(approverPhone);
        runClockAhead(tenYearsMs);
        awaitTask(auth().getIdToken());
        runClockAhead(0);
        QCOMPARE(awaitTask(auth().verifyIdToken(desktopToken)), uid);
    }

    // A writer whose clock runs ahead does not end another desktop's live approval.
    void aClockAheadEndsNoOtherDesktopsApproval()
    {
        desktopRequests();
        const QString uid = phoneApproves();
        runClockAhead(tenYearsMs);
        desktopRequests("other", QString(32, 'e'));
        runClockAhead(0);
        m_backend->useInstallation("desktop");
        QCOMPARE(redeemFailure(), QString());
        QCOMPARE(auth().currentUser()->uid, uid);
    }

    // A request stamped by a clock ten years ahead counts as made now: once the store has seen it
    // with the right clock it lives five minutes, not ten years.
    void aRequestStampedAheadLivesItsFiveMinutesFromNow()
    {
        runClockAhead(tenYearsMs);
        desktopRequests();
        runClockAhead(0);
        desktopRequests("other", QString(32, 'e'));
        m_clock->advance(300001);
        m_backend->useInstallation("phone");
        const QString uid = m_backend->signInWithPhone(approverPhone).uid;
        QCOMPARE(failureOf(request().update({{"status", "approved"},
                                             {"userData", QVariantMap{{"uid", uid}}},
                                             {"approvedAt", FieldValue::serverTimestamp()},
                                             {"approvedBy", uid}})),
                 denied);
    }

    // Requests are deleted an hour after they expired (every screen has seen their last status by
    // then): a flood of them leaves as many as the last hour and five minutes made.
    void longExpiredRequestsAreDeleted()
    {
        desktopRequests();
        m_clock->advance(300000 + 3600000);
        desktopRequests("other", QString(32, 'e'));
        desktopRequests("other", QString(32, 'd'));
        QVERIFY(awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).exists()); // within the hour
        // Other desktops' requests are judged at the store's write before: the next but one ends it.
        m_clock->advance(1000);
        desktopRequests("other", QString(32, 'c'));
        desktopRequests("other", QString(32, 'b'));
        QVERIFY(!awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).exists());

        for (int i = 0; i < 40; ++i) {
            m_clock->advance(10 * 60 * 1000);
            desktopRequests("other", QStringLiteral("%1").arg(i, 32, 10, QChar('0')));
        }
        QVERIFY2(requestCount() <= 8, qPrintable(QString::number(requestCount())));
    }

    void idTokensProveTheirUserForAnHour()
    {
        QCOMPARE(failureOf(auth().getIdToken()),
                 QString("[firebase_auth/no-current-user] No user currently signed in."));
        const QString uid = m_backend->signInWithPhone(approverPhone).uid;
        const QString token = awaitTask(auth().getIdToken());
        QCOMPARE(awaitTask(auth().verifyIdToken(token)), uid);
        QCOMPARE(awaitTask(auth().getIdToken()), token); // fresh enough to reuse
        QVERIFY(failureOf(auth().verifyIdToken("not-a-token")).startsWith("[firebase_auth/invalid-id-token]"));
        QVERIFY(failureOf(auth().verifyIdToken(QString())).startsWith("[firebase_auth/invalid-id-token]"));

        m_backend->setServerTime(m_clock->nowMs() + 3600001);
        QVERIFY(failureOf(auth().verifyIdToken(token)).startsWith("[firebase_auth/id-token-expired]"));
        const QString renewed = awaitTask(auth().getIdToken());
        QVERIFY(renewed != token);
        QCOMPARE(awaitTask(auth().verifyIdToken(renewed)), uid);

        awaitTask(auth().operatorSetUserDisabled(uid, true));
        QVERIFY(failureOf(auth().verifyIdToken(renewed)).startsWith("[firebase_auth/user-disabled]"));
        awaitTask(auth().operatorSetUserDisabled(uid, false));
        awaitTask(auth().signOut());
        QVERIFY(failureOf(auth().verifyIdToken(renewed)).startsWith("[firebase_auth/id-token-revoked]"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceLinking)
#include "test_device_linking.moc"
