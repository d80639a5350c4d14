// The rules the hosted backend enforces, for the QR login documents and `admins`, enforced by the
// store for every caller.
#include <QtTest>
#include <cmath>
#include <limits>

#include "await_task.h"
#include "foundation/scheduler.h"
#include "backend_test_fixture.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

const QString denied = "[cloud_firestore/permission-denied] The caller does not have permission to execute the specified operation.";
const QString sessionId = "0123456789abcdef0123456789abcdef";

} // namespace

class TestAccessRules : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    DocumentReference session() { return m_backend->firestore().collection("qr_sessions").doc(sessionId); }

    QVariantMap pendingSession(const QString &id = sessionId)
    {
        const qint64 now = m_clock->nowMs();
        return {{"sessionId", id},          {"timestamp", now},    {"expirationTime", now + 300000},
                {"platform", "web_desktop"}, {"status", "pending"}, {"type", "auth_request"},
                {"version", "1.0"},          {"createdAt", FieldValue::serverTimestamp()},
                {"deviceInfo", QVariantMap{{"platform", "macOS"}, {"isWeb", false}}}};
    }
    QVariantMap approval(const QString &approvedBy, const QString &userDataUid)
    {
        return {{"status", "approved"},
                {"userData", QVariantMap{{"uid", userDataUid}, {"phoneNumber", "+905551112233"}, {"timestamp", "2025-01-15T12:00:00"}}},
                {"approvedAt", FieldValue::serverTimestamp()},
                {"approvedBy", approvedBy}};
    }
    QVariantMap rejection()
    {
        return {{"status", "rejected"}, {"rejectedAt", FieldValue::serverTimestamp()}, {"rejectionReason", "User rejected"}};
    }
    QVariantMap cancellation() { return {{"status", "cancelled"}, {"cancelledAt", FieldValue::serverTimestamp()}}; }
    QString status() { return awaitTask(session().get()).get("status").toString(); }

    // The desktop (signed out) stores a pending session; the phone installation signs in.
    QString desktopCreatesAndPhoneSignsIn()
    {
        awaitTask(session().set(pendingSession()));
        m_backend->useInstallation("phone");
        return m_backend->signInWithPhone("+905551112233").uid;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
    }
    void cleanup()
    {
        m_fixture.reset();
    }

    void creationNeedsPendingStatusAndHexId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("pending, 32 hex") << sessionId << "pending" << true;
        QTest::newRow("approved at creation") << sessionId << "approved" << false;
        QTest::newRow("no status") << sessionId << "" << false;
        QTest::newRow("upper-case hex") << "0123456789ABCDEF0123456789ABCDEF" << "pending" << false;
        QTest::newRow("31 hex") << sessionId.left(31) << "pending" << false;
        QTest::newRow("not hex") << "0123456789abcdef0123456789abcdeg" << "pending" << false;
        QTest::newRow("trailing newline") << sessionId + "\n" << "pending" << false;
    }
    void creationNeedsPendingStatusAndHexId()
    {
        QFETCH(QString, id);
        QFETCH(QString, status);
        QFETCH(bool, allowed);
        QVariantMap data = pendingSession(id);
        if (status.isEmpty())
            data.remove("status");
        else
            data["status"] = status;
        const QString failure = failureOf(m_backend->firestore().collection("qr_sessions").doc(id).set(data));
        QCOMPARE(failure, allowed ? QString() : denied);
        QCOMPARE(awaitTask(m_backend->firestore().collection("qr_sessions").doc(id).get()).exists(), allowed);
    }

    // The request's times must be the server's: a request made to live for ever, or never to
    // expire by comparison (NaN), is refused at creation.
    void creationNeedsTimesNearServerTime_data()
    {
        QTest::addColumn<QVariant>("timestamp");
        QTest::addColumn<QVariant>("expirationTime");
        QTest::addColumn<bool>("allowed");
        const qint64 now = QDateTime(QDate(2025, 1, 15), QTime(12, 0)).toMSecsSinceEpoch();
        const qint64 fiveMinutes = 300000;
        QTest::newRow("now, now + 5 min") << QVariant(now) << QVariant(now + fiveMinutes) << true;
        QTest::newRow("a minute off, as doubles") << QVariant(double(now - 60000)) << QVariant(double(now + fiveMinutes + 60000)) << true;
        QTest::newRow("100-year expiry") << QVariant(now) << QVariant(now + 3155760000000LL) << false;
        QTest::newRow("expiry NaN") << QVariant(now) << QVariant(std::nan("")) << false;
        QTest::newRow("expiry 1e300") << QVariant(now) << QVariant(1e300) << false;
        QTest::newRow("expiry largest integer") << QVariant(now) << QVariant(std::numeric_limits<qint64>::max()) << false;
        QTest::newRow("expiry as text") << QVariant(now) << QVariant(QString::number(now + fiveMinutes)) << false;
        QTest::newRow("timestamp an hour back") << QVariant(now - 3600000) << QVariant(now + fiveMinutes) << false;
        QTest::newRow("timestamp missing") << QVariant() << QVariant(now + fiveMinutes) << false;
        QTest::newRow("expiry 61 s late") << QVariant(now) << QVariant(now + fiveMinutes + 61000) << false;
    }
    void creationNeedsTimesNearServerTime()
    {
        QFETCH(QVariant, timestamp);
        QFETCH(QVariant, expirationTime);
        QFETCH(bool, allowed);
        QVariantMap data = pendingSession();
        if (timestamp.isValid())
            data["timestamp"] = timestamp;
        else
            data.remove("timestamp");
        data["expirationTime"] = expirationTime;
        QCOMPARE(failureOf(session().set(data)), allowed ? QString() : denied);
    }

    void approvedAtMustBeTheServerTimeMarker_data()
    {
        QTest::addColumn<QVariant>("approvedAt");
        QTest::newRow("a timestamp of the caller") << QVariant::fromValue(Timestamp(1736942340000));
        QTest::newRow("a number") << QVariant(qint64(1736942400000));
        QTest::newRow("text") << QVariant(QString("2025-01-15T12:00:00"));
        QTest::newRow("missing") << QVariant();
    }
    void approvedAtMustBeTheServerTimeMarker()
    {
        QFETCH(QVariant, approvedAt);
        const QString uid = desktopCreatesAndPhoneSignsIn();
        QVariantMap forged = approval(uid, uid);
        if (approvedAt.isValid())
            forged["approvedAt"] = approvedAt;
        else
            forged.remove("approvedAt");
        QCOMPARE(failureOf(session().update(forged)), denied);
        QCOMPARE(status(), QString("pending"));
    }

    // The rules judge the backend's clock, not the caller's: an approver whose clock was set back
    // still finds the request expired.
    void aCallersClockDoesNotReopenAnExpiredRequest()
    {
        const QString uid = desktopCreatesAndPhoneSignsIn();
        m_backend->setServerTime(m_clock->nowMs() + 300001);
        QCOMPARE(failureOf(session().update(approval(uid, uid))), denied);
        QCOMPARE(status(), QString("pending"));
        m_backend->setServerTime(m_clock->nowMs() + 300000);
        QCOMPARE(failureOf(session().update(approval(uid, uid))), QString());
        const Timestamp approvedAt = awaitTask(session().get()).get("approvedAt").value<Timestamp>();
        QCOMPARE(approvedAt.toMSecsSinceEpoch(), m_clock->nowMs() + 300000); // stamped by the backend too
    }

    void usersDocumentsBelongToTheirUser()
    {
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).set(QVariantMap{{"firstName", "Ada"}})), QString());
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).update(QVariantMap{{"lastName", "Y"}})), QString());
        awaitTask(m_backend->console().doc("users/other").set(QVariantMap{{"firstName", "Can"}}));
        QCOMPARE(failureOf(m_backend->firestore().doc("users/other").set(QVariantMap{{"firstName", "X"}})), denied);
        QCOMPARE(failureOf(m_backend->firestore().doc("users/other").update(QVariantMap{{"firstName", "X"}})), denied);
        QCOMPARE(failureOf(m_backend->firestore().doc("users/other").remove()), denied);
        QCOMPARE(failureOf(m_backend->firestore().doc("users/newcomer").set(QVariantMap{{"firstName", "X"}})), denied);
        QCOMPARE(awaitTask(m_backend->firestore().doc("users/other").get()).get("firstName").toString(), QString("Can"));

        m_backend->useInstallation("signed-out");
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).update(QVariantMap{{"lastName", "Z"}})), denied);
    }

    void approvalBySignedInApproverOnce()
    {
        const QString uid = desktopCreatesAndPhoneSignsIn();
        QCOMPARE(failureOf(session().update(approval(uid, uid))), QString());
        QCOMPARE(status(), QString("approved"));
        QCOMPARE(awaitTask(session().get()).get("userData.uid").toString(), uid);
        // A second approval, or a rejection after it, is refused.
        QCOMPARE(failureOf(session().update(approval(uid, uid))), denied);
        QCOMPARE(failureOf(session().update(rejection())), denied);
        QCOMPARE(status(), QString("approved"));
    }

    void forgedApprovalsAreRefused_data()
    {
        QTest::addColumn<QString>("approvedBy");
        QTest::addColumn<QString>("userDataUid");
        QTest::newRow("approvedBy another uid") << "someoneElse0000000000000000" << "";
        QTest::newRow("userData of another uid") << "" << "someoneElse0000000000000000";
        QTest::newRow("both another uid") << "someoneElse0000000000000000" << "someoneElse0000000000000000";
    }
    void forgedApprovalsAreRefused()
    {
        QFETCH(QString, approvedBy);
        QFETCH(QString, userDataUid);
        const QString uid = desktopCreatesAndPhoneSignsIn();
        QCOMPARE(failureOf(session().update(approval(approvedBy.isEmpty() ? uid : approvedBy,
                                                     userDataUid.isEmpty() ? uid : userDataUid))),
                 denied);
        QCOMPARE(status(), QString("pending"));
    }

    void approvalChangesOnlyItsOwnFields()
    {
        const QString uid = desktopCreatesAndPhoneSignsIn();
        QVariantMap stretched = approval(uid, uid);
        stretched["expirationTime"] = m_clock->nowMs() + 86400000;
        QCOMPARE(failureOf(session().update(stretched)), denied);
        QCOMPARE(failureOf(session().set(approval(uid, uid))), denied); // a replace drops the request's fields
    }

    void signedOutCallersCannotApproveOrReject()
    {
        awaitTask(session().set(pendingSession()));
        QCOMPARE(failureOf(session().update(approval("u", "u"))), denied);
        QCOMPARE(failureOf(session().update(rejection())), denied);
        QCOMPARE(status(), QString("pending"));
    }

    void expiryIsJudgedByServerTime()
    {
        const QString uid = desktopCreatesAndPhoneSignsIn();
        m_clock->advance(300000); // exactly at expirationTime: still open
        QCOMPARE(failureOf(session().update(rejection())), QString());

        awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).set(pendingSession()));
        m_clock->advance(300001);
        QCOMPARE(failureOf(session().update(approval(uid, uid))), denied);
        QCOMPARE(failureOf(session().update(rejection())), denied);
        QCOMPARE(status(), QString("pending"));
    }

    void rejectionByAnySignedInCaller()
    {
        desktopCreatesAndPhoneSignsIn();
        QCOMPARE(failureOf(session().update(rejection())), QString());
        QCOMPARE(status(), QString("rejected"));
    }

    void cancellationStaysWithTheCreatingInstallation()
    {
        const QString uid = desktopCreatesAndPhoneSignsIn();
        // The approving installation cannot cancel or delete the desktop's request.
        QCOMPARE(failureOf(session().update(cancellation())), denied);
        QCOMPARE(failureOf(session().remove()), denied);
        QCOMPARE(failureOf(session().update(approval(uid, uid))), QString());

        m_backend->useInstallation("desktop"); // signed out
        QCOMPARE(failureOf(session().update(cancellation())), QString());
        const DocumentSnapshot cancelled = awaitTask(session().get());
        QCOMPARE(cancelled.get("status").toString(), QString("cancelled"));
        QCOMPARE(cancelled.get("approvedBy").toString(), uid); // the approval's fields stay
        QVERIFY(cancelled.contains("cancelledAt"));
        QCOMPARE(failureOf(session().update(QVariantMap{{"status", "pending"}})), denied);
    }

    void nobodyWritesAdmins()
    {
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        DocumentReference admin = m_backend->firestore().collection("admins").doc(uid);
        QCOMPARE(failureOf(admin.set(QVariantMap{{"isActive", true}})), denied);
        QCOMPARE(failureOf(m_backend->firestore().doc("admins/" + uid + "/notes/n1").set(QVariantMap{{"a", 1}})), denied);
        awaitTask(m_backend->console().collection("admins").doc(uid).set(QVariantMap{{"isActive", true}}));
        QCOMPARE(failureOf(admin.update(QVariantMap{{"isActive", false}})), denied);
        QCOMPARE(failureOf(admin.remove()), denied);
        QCOMPARE(awaitTask(admin.get()).get("isActive"), QVariant(true)); // reading stays open
    }

    // ---- administration writes: only an active administrator ----

    // Every administration write, tried by the caller of the row's admin document.
    void administrationWritesNeedAnActiveAdmin_data()
    {
        QTest::addColumn<QVariant>("adminDocument"); // invalid: no document
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no admins document") << QVariant() << false;
        QTest::newRow("isActive false") << QVariant(false) << false;
        QTest::newRow("isActive the text true") << QVariant("true") << false;
        QTest::newRow("isActive true") << QVariant(true) << true;
    }
    void administrationWritesNeedAnActiveAdmin()
    {
        QFETCH(QVariant, adminDocument);
        QFETCH(bool, allowed);
        // Seeded from another installation, as the other user's own devices would have written them.
        awaitTask(m_backend->console().doc("users/other").set(QVariantMap{{"uid", "other"}, {"firstName", "Ali"}}));
        awaitTask(m_backend->console().doc("user_sessions/other_d1").set(QVariantMap{{"uid", "other"}, {"isActive", true}}));
        awaitTask(m_backend->console().doc("security_logs/old").set(QVariantMap{{"timestamp", 1}}));
        m_backend->useInstallation("admin");
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        if (adminDocument.isValid())
            awaitTask(m_backend->console().doc("admins/" + uid).set(QVariantMap{{"isActive", adminDocument}}));
        Firestore &db = m_backend->firestore();
        const QString expected = allowed ? QString() : denied;

        QCOMPARE(failureOf(db.doc("users/other").update(QVariantMap{{"isBanned", true}, {"banReason", "spam"}})), expected);
        QCOMPARE(failureOf(db.doc("users/other").update(QVariantMap{{"unbannedBy", uid}})), expected);
        QCOMPARE(failureOf(db.doc("user_sessions/other_d1").update(QVariantMap{{"isActive", false}})), expected);
        for (const char *collection : {"admin_logs", "system_backups", "security_scans", "system_updates", "security_logs"})
            QCOMPARE(failureOf(db.collection(collection).add(QVariantMap{{"adminId", uid}})), expected);
        QCOMPARE(failureOf(db.doc("security_logs/old").remove()), expected);
        QCOMPARE(failureOf(db.doc("user_sessions/other_d1").remove()), expected);
        QCOMPARE(failureOf(db.doc("users/other").remove()), expected);
        QCOMPARE(awaitTask(db.doc("users/other").get()).exists(), !allowed);
    }

    void usersKeepTheirOwnWritesButNotTheirBan()
    {
        awaitTask(m_backend->console().doc("user_sessions/other_d2").set(QVariantMap{{"uid", "other"}}));
        m_backend->useInstallation("phone");
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        Firestore &db = m_backend->firestore();
        awaitTask(m_backend->console().doc("users/" + uid).set(QVariantMap{{"uid", uid}, {"isBanned", true}}));
        // Other fields of one's own document and one's own sessions stay writable.
        awaitTask(db.doc("users/" + uid).update(QVariantMap{{"bio", "Merhaba"}}));
        awaitTask(db.doc("user_sessions/" + uid + "_d1").set(QVariantMap{{"uid", uid}, {"isActive", true}}, SetOptions{true}));
        awaitTask(db.doc("user_sessions/" + uid + "_d1").update(QVariantMap{{"isActive", false}}));
        // Nobody lifts their own ban, deletes their user document or takes over another's session.
        QCOMPARE(failureOf(db.doc("users/" + uid).update(QVariantMap{{"isBanned", false}})), denied);
        QCOMPARE(failureOf(db.doc("users/" + uid).remove()), denied);
        QCOMPARE(failureOf(db.doc("user_sessions/other_d2").set(QVariantMap{{"uid", "other"}})), denied);
        QCOMPARE(failureOf(db.doc("user_sessions/" + uid + "_d1").update(QVariantMap{{"uid", "other"}})), denied);
        // The installation that wrote a session may still end it after its user signed out.
        awaitTask(m_backend->auth().signOut());
        awaitTask(db.doc("user_sessions/" + uid + "_d1").update(QVariantMap{{"isActive", false}, {"loggedOutAt", 1}}));
        QCOMPARE(failureOf(db.collection("admin_logs").add(QVariantMap{{"adminId", QVariant()}})), denied);
    }
};

QTEST_GUILESS_MAIN(TestAccessRules)
#include "test_access_rules.moc"
