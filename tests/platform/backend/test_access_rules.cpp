// The rules the hosted backend enforces, enforced by the store for every caller: the QR login
// documents, the administration writes and the table of every collection's reads and writes.
#include <QtTest>
#include <cmath>
#include <limits>

#include "await_task.h"
#include "backend/access_rules.h"
#include "backend/qr_session_document.h"
#include "backend/shared_rules.h"
#include "backend/server_clock_seam.h"
#include "foundation/scheduler.h"
#include "backend_test_fixture.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

// Compared as a whole string, code and message alike, so a write that fails for another reason,
// such as an exhausted quota, does not pass for a refusal by the rules.
const QString denied =
    "[cloud_firestore/permission-denied] The caller does not have permission to execute the specified operation.";
// 32 lower-case hex digits, the form of id that creation accepts. It also stands in the document's
// sessionId field, and the two must agree.
const QString sessionId = "0123456789abcdef0123456789abcdef";

} // namespace

// Each case acts as one caller at a time. firestore() is the installation in use and is judged by
// the rules, while console() seeds and inspects documents that this caller may not touch. A
// refusal is checked by its text from failureOf(), where an empty string means success, and often
// by reading the document back to see that nothing changed. useInstallation() and the sign-in
// calls decide who the caller is, so their place among the steps matters.
class TestAccessRules : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Both pointers are borrowed from m_fixture and hold only between init() and cleanup(). The
    // _data functions run before init(), so they must not use them.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    // Built at each call and not kept, so that a step after useInstallation() acts as the
    // installation then in use.
    DocumentReference session() { return m_backend->firestore().collection("qr_sessions").doc(sessionId); }

    // The request the desktop's QR service stores, made by the document's own writer.
    QVariantMap pendingSession(const QString &id = sessionId, std::optional<qint64> madeAt = std::nullopt)
    {
        // The times follow the manual clock unless madeAt is given. A case that moves only the
        // server's time has to pass that time here, or the request is refused for its times before
        // the rule under test is reached.
        const qint64 now = madeAt.value_or(m_clock->nowMs());
        // The expiry lies exactly 300000 ms, five minutes, after the timestamp. The rule leaves no
        // room above that span: an expiry one second later is refused.
        const QVariantMap payload{{"sessionId", id},           {"timestamp", now},    {"expirationTime", now + 300000},
                                  {"platform", "web_desktop"}, {"status", "pending"}, {"type", "auth_request"},
                                  {"version", "1.0"}};
        // 64 times 'a' is a well-formed secret hash: hex digits and the full length. With 'g' in
        // their place, or with a 65th character, creation is refused.
        return qr_sessions::SessionDocument::toDocument(
            payload, {"Linux", false, "mobile_app", "2025-01-15T12:00:00.000"}, QString(64, 'a'));
    }
    // The approver is named twice, in approvedBy and in userData.uid, and both must be the
    // signed-in caller. Taking them as two parameters lets a case falsify one and keep the other
    // right.
    QVariantMap approval(const QString &approvedBy, const QString &userDataUid)
    {
        // These four fields are all an approval may change. approvedAt has to be the server-time
        // marker itself; a ready time, even a plausible one, is refused.
        return {
            {"status", "approved"},
            {"userData",
             QVariantMap{{"uid", userDataUid}, {"phoneNumber", "+905551112233"}, {"timestamp", "2025-01-15T12:00:00"}}},
            {"approvedAt", FieldValue::serverTimestamp()},
            {"approvedBy", approvedBy}};
    }
    // Names no user, so the same map serves for whichever signed-in caller sends it.
    QVariantMap rejection()
    {
        return {{"status", "rejected"},
                {"rejectedAt", FieldValue::serverTimestamp()},
                {"rejectionReason", "User rejected"}};
    }
    // Carries only the new status and its time. That the approver's fields vanish from a cancelled
    // request is therefore the store's doing, not this update's.
    QVariantMap cancellation() { return {{"status", "cancelled"}, {"cancelledAt", FieldValue::serverTimestamp()}}; }
    // Reads as the caller in use. That works signed out as well, because a request can be read by
    // anyone who names its id.
    QString status() { return awaitTask(session().get()).get("status").toString(); }
    // A new request of the installation in use under an id of its own, as its QR screen makes one:
    // the write's failure, empty when it was stored.
    int m_requestsMade = 0;
    QString newRequest(std::optional<qint64> madeAt = std::nullopt)
    {
        // The counter in lower-case hex, padded with zeros to 32 digits, meets the rule for ids:
        // the first request ends in 1, the tenth in a, the seventeenth in 10. Distinct ids make
        // each call a creation and not a write over an earlier request.
        const QString id = QString::number(++m_requestsMade, 16).rightJustified(32, '0');
        // The id goes into the document as well as its path, since a request whose sessionId names
        // another one is refused.
        return failureOf(m_backend->firestore().collection("qr_sessions").doc(id).set(pendingSession(id, madeAt)));
    }
    // Counted from the console because no caller may list qr_sessions, not even an administrator.
    int storedRequests() { return awaitTask(m_backend->console().collection("qr_sessions").get()).size(); }

    // The desktop (signed out) stores a pending session; the phone installation signs in.
    QString desktopCreatesAndPhoneSignsIn()
    {
        // Stored before the switch of installation, so the request belongs to the signed-out
        // desktop. Were the order reversed, the phone would be its creator and could cancel it.
        awaitTask(session().set(pendingSession()));
        // From here on the phone is the caller, and stays so when this returns. A case that needs
        // the desktop again has to call useInstallation("desktop").
        m_backend->useInstallation("phone");
        return m_backend->signInWithPhone("+905551112233").uid;
    }

private slots:
    void init()
    {
        // Qt Test runs all cases on one object, so members outlive a case. The counter starts
        // again here to give each case the same ids whatever ran before it.
        m_requestsMade = 0;
        // A new fixture brings a new clock and a new backend, so no document, sign-in or count of
        // requests carries over from the previous case or row.
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
    }
    // Runs after a failed case too. It leaves m_clock and m_backend dangling until the next init()
    // sets them.
    void cleanup() { m_fixture.reset(); }

    // Pairs one good creation with changes to the status or the id, one at a time, so that a
    // refusal can have only that cause.
    void creationNeedsPendingStatusAndHexId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("allowed");
        // The control row: without it, a rule that refused everything would pass all the others.
        QTest::newRow("pending, 32 hex") << sessionId << "pending" << true;
        QTest::newRow("approved at creation") << sessionId << "approved" << false;
        QTest::newRow("no status") << sessionId << "" << false;
        // The same digits as the good id, which differ only in case: the rule takes lower case
        // only.
        QTest::newRow("upper-case hex") << "0123456789ABCDEF0123456789ABCDEF"
                                        << "pending" << false;
        QTest::newRow("31 hex") << sessionId.left(31) << "pending" << false;
        // 32 characters, the last of them g, so only the check of the digits can refuse it, not
        // the length.
        QTest::newRow("not hex") << "0123456789abcdef0123456789abcdeg"
                                 << "pending" << false;
        // In many pattern languages a closing $ also matches before a final newline. This id of 32
        // good digits and a newline catches a check that relies on it.
        QTest::newRow("trailing newline") << sessionId + "\n"
                                          << "pending" << false;
    }
    void creationNeedsPendingStatusAndHexId()
    {
        QFETCH(QString, id);
        QFETCH(QString, status);
        QFETCH(bool, allowed);
        // The document is made for the row's own id, so path and sessionId agree and a bad id is
        // refused for its form, not for a mismatch.
        QVariantMap data = pendingSession(id);
        // An empty cell stands for a document with no status field, which is a different case from
        // a status holding an empty text.
        if (status.isEmpty())
            data.remove("status");
        else
            data["status"] = status;
        const QString failure = failureOf(m_backend->firestore().collection("qr_sessions").doc(id).set(data));
        QCOMPARE(failure, allowed ? QString() : denied);
        // Reading back shows that a refused creation left nothing behind. A missing document is an
        // ordinary answer here, not a failure.
        QCOMPARE(awaitTask(m_backend->firestore().collection("qr_sessions").doc(id).get()).exists(), allowed);
    }

    // The request's times must be the server's: a request made to live for ever, or never to
    // expire by comparison (NaN), is refused at creation.
    void creationNeedsTimesNearServerTime_data()
    {
        // An invalid timestamp means that the field is left out.
        QTest::addColumn<QVariant>("timestamp");
        QTest::addColumn<QVariant>("expirationTime");
        QTest::addColumn<bool>("allowed");
        // Written out because m_clock does not exist yet when the rows are made. It has to agree
        // with the time at which the fixture's clock starts, or the rows expected to pass would be
        // refused.
        const qint64 now = QDateTime(QDate(2025, 1, 15), QTime(12, 0)).toMSecsSinceEpoch();
        const qint64 fiveMinutes = 300000;
        QTest::newRow("now, now + 5 min") << QVariant(now) << QVariant(now + fiveMinutes) << true;
        // Both times move back by 60000 ms, so the span stays at five minutes. A caller's clock
        // may be a little off, but the span may not grow.
        QTest::newRow("a minute off") << QVariant(now - 60000) << QVariant(now - 60000 + fiveMinutes) << true;
        // The same values as in the first row, held as doubles. They are refused for their type
        // alone, so the times must be integers.
        QTest::newRow("as doubles") << QVariant(double(now)) << QVariant(double(now + fiveMinutes)) << false;
        // 3155760000000 ms is 36525 days, or 100 years of 365.25 days.
        QTest::newRow("100-year expiry") << QVariant(now) << QVariant(now + 3155760000000LL) << false;
        QTest::newRow("expiry NaN") << QVariant(now) << QVariant(std::nan("")) << false;
        QTest::newRow("expiry 1e300") << QVariant(now) << QVariant(1e300) << false;
        // Any sum with this value overflows, so a check that adds a tolerance to the expiry before
        // it compares could wrap round and let it through.
        QTest::newRow("expiry largest integer")
            << QVariant(now) << QVariant(std::numeric_limits<qint64>::max()) << false;
        QTest::newRow("expiry as text") << QVariant(now) << QVariant(QString::number(now + fiveMinutes)) << false;
        // The expiry is fine when judged by the server's time, but the timestamp is not, and the
        // span between them is 65 minutes. An acceptable expiry does not make up for a bad
        // timestamp.
        QTest::newRow("timestamp an hour back") << QVariant(now - 3600000) << QVariant(now + fiveMinutes) << false;
        QTest::newRow("timestamp missing") << QVariant() << QVariant(now + fiveMinutes) << false;
        QTest::newRow("expiry 61 s late") << QVariant(now) << QVariant(now + fiveMinutes + 61000) << false;
        // With the row of 61 s this brackets the limit: the tolerance of about a minute on the
        // timestamp is not granted to the span as well.
        QTest::newRow("expiry a second late") << QVariant(now) << QVariant(now + fiveMinutes + 1000) << false;
    }
    void creationNeedsTimesNearServerTime()
    {
        QFETCH(QVariant, timestamp);
        QFETCH(QVariant, expirationTime);
        QFETCH(bool, allowed);
        QVariantMap data = pendingSession();
        // Only this field can be left out by a row. The expiry is always overwritten, so each row
        // has to give a value for it.
        if (timestamp.isValid())
            data["timestamp"] = timestamp;
        else
            data.remove("timestamp");
        data["expirationTime"] = expirationTime;
        QCOMPARE(failureOf(session().set(data)), allowed ? QString() : denied);
    }

    // A signed-out caller stores exactly what the QR service writes: the probe's 900,000-character
    // agent, a text as deep in maps as a document may hold and every extra or retyped field are refused.
    void creationHasTheServicesShapeOnly_data()
    {
        QTest::addColumn<QString>("path");   // the field changed ("a.b": inside a map)
        QTest::addColumn<QVariant>("value"); // invalid: removed
        QTest::addColumn<bool>("allowed");
        // Eighteen maps around the text, which then goes into deviceInfo. With deviceInfo and the
        // document itself that makes 18 + 1 + 1 = 20 levels.
        QVariant deep = QString(1000, 'x');
        for (int level = 0; level < 18; ++level)
            deep = QVariantMap{{"m", deep}};
        QTest::newRow("as the service writes it") << "" << QVariant() << true;
        QTest::newRow("900,000-character agent") << "deviceInfo.userAgent" << QVariant(QString(900000, 'x')) << false;
        // This row and the next bracket the limit on the texts in deviceInfo: 64 characters pass
        // and 65 do not.
        QTest::newRow("65-character platform") << "deviceInfo.platform" << QVariant(QString(65, 'x')) << false;
        QTest::newRow("64-character agent") << "deviceInfo.userAgent" << QVariant(QString(64, 'x')) << true;
        // deviceInfo takes no unknown field, so this is refused whatever its depth. The depth
        // shows that the refusal also copes with a deeply nested value.
        QTest::newRow("a text 20 maps deep") << "deviceInfo.extra" << deep << false;
        QTest::newRow("an extra field") << "note" << QVariant("merhaba") << false;
        QTest::newRow("deviceInfo without isWeb") << "deviceInfo.isWeb" << QVariant() << false;
        QTest::newRow("isWeb as text") << "deviceInfo.isWeb" << QVariant("false") << false;
        QTest::newRow("deviceInfo a text") << "deviceInfo" << QVariant("Linux") << false;
        // The hash is the one field in these rows that may be absent. When it is there, it must be
        // well formed, as the next two rows show.
        QTest::newRow("no secret hash") << "secretHash" << QVariant() << true;
        QTest::newRow("secret hash not hex") << "secretHash" << QVariant(QString(64, 'g')) << false;
        QTest::newRow("secret hash too long") << "secretHash" << QVariant(QString(65, 'a')) << false;
        QTest::newRow("another platform") << "platform" << QVariant("web") << false;
        QTest::newRow("another type") << "type" << QVariant("login") << false;
        QTest::newRow("version 2.0") << "version" << QVariant("2.0") << false;
        // A well-formed id that is not the document's own: the field is compared with the path,
        // not just checked for its form.
        QTest::newRow("sessionId of another request") << "sessionId" << QVariant(QString(32, 'f')) << false;
        // A time chosen by the caller is refused, and so is leaving the field out in the last row:
        // the creation time has to come from the server.
        QTest::newRow("createdAt of the caller")
            << "createdAt" << QVariant::fromValue(Timestamp(1736942340000)) << false;
        QTest::newRow("no createdAt") << "createdAt" << QVariant() << false;
    }
    // Starts from a document that is accepted and changes the one field named by the path, so a
    // refusal can come only from that change.
    void creationHasTheServicesShapeOnly()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, value);
        QFETCH(bool, allowed);
        QVariantMap data = pendingSession();
        // An empty path splits into one empty part. It then matches neither branch below and
        // leaves the document as the service writes it.
        const QStringList parts = path.split('.');
        if (parts.size() == 2) {
            // toMap() returns a copy, so the changed map has to be stored back under deviceInfo,
            // or the row would test an unchanged document.
            QVariantMap device = data["deviceInfo"].toMap();
            if (value.isValid())
                device[parts[1]] = value;
            else
                device.remove(parts[1]);
            data["deviceInfo"] = device;
        } else if (!path.isEmpty()) {
            if (value.isValid())
                data[path] = value;
            else
                data.remove(path);
        }
        QCOMPARE(failureOf(session().set(data)), allowed ? QString() : denied);
        // Besides showing that a refused request is not stored, this shows that an accepted one
        // is.
        QCOMPARE(awaitTask(session().get()).exists(), allowed);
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
        // Correct in everything but approvedAt: both uids are the caller's and the request is
        // still open. The refusal can come only from the field changed next.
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
        // One millisecond past the expiry by the server's time, while m_clock, the caller's clock,
        // still stands at the moment of creation.
        m_backend->setServerTime(m_clock->nowMs() + 300001);
        QCOMPARE(failureOf(session().update(approval(uid, uid))), denied);
        QCOMPARE(status(), QString("pending"));
        // The server's time is set to exactly the expiry. The same approval now passes, which
        // shows that the refusal above was due to the time and that the last millisecond still
        // counts as open.
        m_backend->setServerTime(m_clock->nowMs() + 300000);
        QCOMPARE(failureOf(session().update(approval(uid, uid))), QString());
        // The two clocks are five minutes apart here, so the stored value tells which of them made
        // the stamp.
        const Timestamp approvedAt = awaitTask(session().get()).get("approvedAt").value<Timestamp>();
        QCOMPARE(approvedAt.toMSecsSinceEpoch(), m_clock->nowMs() + 300000); // stamped by the backend too
    }

    // The QR screen makes a request when it opens and when its five minutes end, and one for each
    // press of its button: a person pressing it eight times in a row every five minutes, for
    // three of the bounds' windows, is never refused.
    void aQrScreenIsNeverHeldBack()
    {
        // Nine requests a round, one for the opening or renewal and eight presses, a second apart.
        // The rest of the round is 300000 - 9000 ms, so each lasts five minutes and six last
        // thirty. No ten minutes hold more than 2 * 9 = 18 requests, under the limit of 20.
        for (int fiveMinutes = 0; fiveMinutes < 6; ++fiveMinutes) {
            for (int request = 0; request < 9; ++request) {
                QCOMPARE(newRequest(), QString());
                m_clock->advance(1000);
            }
            m_clock->advance(300000 - 9000);
        }
    }

    // Signed out, anyone writes requests, under any installation's name: 20 for one installation
    // and 120 for them all in ten minutes, 720 an hour (about 2.3 MiB in the store) however many
    // write. Signed-in callers are not counted; a refused request stores nothing.
    void signedOutRequestsAreBoundedPerInstallationAndInAll()
    {
        // A text of its own, unlike that of a refusal by the rules, so a caller can tell that
        // waiting helps.
        const QString exhausted = "[cloud_firestore/resource-exhausted] Some resource has been exhausted, perhaps a "
                                  "per-user quota, or perhaps the entire file system is out of space.";
        // The clock stands still during the loop, so all twenty fall at one moment of the window
        // and the twenty-first is over the limit.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(newRequest(), QString());
        QCOMPARE(newRequest(), exhausted);
        m_backend->useInstallation("phone");
        m_backend->signInWithPhone("+905551112233");
        // 25 is more than a signed-out installation may make. These must not use up the common
        // limit either, or the loop that follows would be stopped early.
        for (int i = 0; i < 25; ++i)
            QCOMPARE(newRequest(), QString());
        // Five fresh installations make 5 * 20 = 100 requests. With the first twenty that is 120,
        // exactly the limit for them all.
        for (int installation = 1; installation <= 5; ++installation) {
            m_backend->useInstallation("desktop" + QString::number(installation));
            for (int i = 0; i < 20; ++i)
                QCOMPARE(newRequest(), QString());
        }
        // This installation has made no request yet, so only the common limit can refuse it.
        m_backend->useInstallation("desktop6");
        QCOMPARE(newRequest(), exhausted);
        // 20 + 25 + 100 = 145 stored. The two refused requests are not among them.
        QCOMPARE(storedRequests(), 20 + 25 + 5 * 20);

        // The window is measured to the millisecond: a request stops counting when it is exactly
        // ten minutes old, not one millisecond before.
        m_clock->advance(10 * 60 * 1000 - 1);
        QCOMPARE(newRequest(), exhausted);
        m_clock->advance(1);
        QCOMPARE(newRequest(), QString());
        // The first installation, refused earlier for its own limit, is free again as well: both
        // limits ran out together, as all the requests were made at the same moment.
        m_backend->useInstallation("desktop");
        QCOMPARE(newRequest(), QString());
    }

    // Requests made while the server's clock ran ahead count as made once it is set right: they
    // hold the installation back for one window from then, not until the clock's time comes.
    void requestsOfAClockThatRanAheadCountAsMadeNow()
    {
        const qint64 ahead = m_clock->nowMs() + 60 * 60 * 1000;
        m_backend->setServerTime(ahead);
        // The requests carry the server's advanced time, because creation compares their times
        // with it. With the times of m_clock they would be refused as an hour old.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(newRequest(ahead), QString());
        // Back to the fixture's clock, so the twenty stored requests now lie an hour in the
        // future. A count that took only the last ten minutes would miss them and let the next
        // request through.
        m_backend->setServerTime(std::nullopt);
        QVERIFY(!newRequest().isEmpty());
        // Ten minutes on, those requests are still about fifty minutes ahead of the clock. If
        // their own times decided, the installation would stay held back for over an hour.
        m_clock->advance(10 * 60 * 1000);
        QCOMPARE(newRequest(), QString());
    }

    // The first writes, by the user, create and then change the document. The ones that follow
    // take someone else's document through each kind of write.
    void usersDocumentsBelongToTheirUser()
    {
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).set(QVariantMap{{"firstName", "Ada"}})),
                 QString());
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).update(QVariantMap{{"lastName", "Y"}})),
                 QString());
        // Seeded from the console, so that the refusals concern a document that exists. The
        // newcomer's path further down covers one that does not.
        awaitTask(m_backend->console().doc("users/other").set(QVariantMap{{"firstName", "Can"}}));
        QCOMPARE(failureOf(m_backend->firestore().doc("users/other").set(QVariantMap{{"firstName", "X"}})), denied);
        QCOMPARE(failureOf(m_backend->firestore().doc("users/other").update(QVariantMap{{"firstName", "X"}})), denied);
        QCOMPARE(failureOf(m_backend->firestore().doc("users/other").remove()), denied);
        // Creating a document for someone else is refused too, so nobody can fill in a profile
        // before its user first signs in.
        QCOMPARE(failureOf(m_backend->firestore().doc("users/newcomer").set(QVariantMap{{"firstName", "X"}})), denied);
        // A signed-in caller may read it, and its unchanged name shows that the refused set,
        // update and removal had no effect.
        QCOMPARE(awaitTask(m_backend->firestore().doc("users/other").get()).get("firstName").toString(),
                 QString("Can"));

        // An installation where nobody signed in. Knowing the uid and the path is not enough to
        // write the document.
        m_backend->useInstallation("signed-out");
        QCOMPARE(failureOf(m_backend->firestore().doc("users/" + uid).update(QVariantMap{{"lastName", "Z"}})), denied);
    }

    void approvalBySignedInApproverOnce()
    {
        const QString uid = desktopCreatesAndPhoneSignsIn();
        // The caller, approvedBy and userData.uid are one and the same uid, the only combination
        // that passes.
        QCOMPARE(failureOf(session().update(approval(uid, uid))), QString());
        QCOMPARE(status(), QString("approved"));
        QCOMPARE(awaitTask(session().get()).get("userData.uid").toString(), uid);
        // A second approval, or a rejection after it, is refused.
        QCOMPARE(failureOf(session().update(approval(uid, uid))), denied);
        // Approval can be given once: a decided request takes no second decision, whether it
        // repeats the first or contradicts it.
        QCOMPARE(failureOf(session().update(rejection())), denied);
        QCOMPARE(status(), QString("approved"));
    }

    // An empty cell means the caller's own uid, which is not known until the case has signed in.
    // The first two rows each falsify one of the two names, so checking only one of them would not
    // do.
    void forgedApprovalsAreRefused_data()
    {
        QTest::addColumn<QString>("approvedBy");
        QTest::addColumn<QString>("userDataUid");
        QTest::newRow("approvedBy another uid") << "someoneElse0000000000000000"
                                                << "";
        QTest::newRow("userData of another uid") << ""
                                                 << "someoneElse0000000000000000";
        QTest::newRow("both another uid") << "someoneElse0000000000000000"
                                          << "someoneElse0000000000000000";
    }
    void forgedApprovalsAreRefused()
    {
        QFETCH(QString, approvedBy);
        QFETCH(QString, userDataUid);
        const QString uid = desktopCreatesAndPhoneSignsIn();
        QCOMPARE(failureOf(session().update(
                     approval(approvedBy.isEmpty() ? uid : approvedBy, userDataUid.isEmpty() ? uid : userDataUid))),
                 denied);
        QCOMPARE(status(), QString("pending"));
    }

    void approvalChangesOnlyItsOwnFields()
    {
        const QString uid = desktopCreatesAndPhoneSignsIn();
        // A valid approval with one field more, which would keep the request alive for another day
        // (86400000 ms). Good fields do not carry a foreign one through.
        QVariantMap stretched = approval(uid, uid);
        stretched["expirationTime"] = m_clock->nowMs() + 86400000;
        QCOMPARE(failureOf(session().update(stretched)), denied);
        // set() without options replaces the whole document, so the approval alone would wipe out
        // the request's id, times and device. Only an update can approve.
        QCOMPARE(failureOf(session().set(approval(uid, uid))), denied); // a replace drops the request's fields
    }

    void signedOutCallersCannotApproveOrReject()
    {
        awaitTask(session().set(pendingSession()));
        // A signed-out caller has no uid for the names to match, so no choice of uid would make
        // this pass.
        QCOMPARE(failureOf(session().update(approval("u", "u"))), denied);
        QCOMPARE(failureOf(session().update(rejection())), denied);
        QCOMPARE(status(), QString("pending"));
    }

    void expiryIsJudgedByServerTime()
    {
        const QString uid = desktopCreatesAndPhoneSignsIn();
        m_clock->advance(300000); // exactly at expirationTime: still open
        QCOMPARE(failureOf(session().update(rejection())), QString());

        // The first request is already rejected and takes no further decision. The console puts a
        // fresh one in its place, with times taken from the advanced clock.
        awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).set(pendingSession()));
        // One millisecond past the new expiry. Both decisions are refused, and the status stays
        // pending: expiry is judged at each write and is not written into the document.
        m_clock->advance(300001);
        QCOMPARE(failureOf(session().update(approval(uid, uid))), denied);
        QCOMPARE(failureOf(session().update(rejection())), denied);
        QCOMPARE(status(), QString("pending"));
    }

    // Unlike an approval, a rejection names no uid, so being signed in is all it takes while the
    // request is open.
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
        // The right to remove a request lies with its creator as well, and so is not gained by
        // being signed in.
        QCOMPARE(failureOf(session().remove()), denied);
        // Approved first, so that the cancellation below meets a request that already holds the
        // approver's data.
        QCOMPARE(failureOf(session().update(approval(uid, uid))), QString());

        // Back to the installation that stored the request. Nobody is signed in there: for
        // cancelling, the installation counts, not a user.
        m_backend->useInstallation("desktop"); // signed out
        QCOMPARE(failureOf(session().update(cancellation())), QString());
        // Read again after the update, since the fields checked below are changed by the store and
        // not by the caller's map.
        const DocumentSnapshot cancelled = awaitTask(session().get());
        QCOMPARE(cancelled.get("status").toString(), QString("cancelled"));
        // A used request keeps no personal data of its approver; the approval's time stays.
        QVERIFY(!cancelled.contains("approvedBy") && !cancelled.contains("userData"));
        QVERIFY(cancelled.contains("approvedAt") && cancelled.contains("cancelledAt"));
        // A cancelled request is closed for good. Even its creator cannot set it back to pending
        // and have it approved again.
        QCOMPARE(failureOf(session().update(QVariantMap{{"status", "pending"}})), denied);
    }

    void nobodyWritesAdmins()
    {
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        // The document of the caller's own uid: if any administrators' document were open to the
        // caller, it would be this one.
        DocumentReference admin = m_backend->firestore().collection("admins").doc(uid);
        QCOMPARE(failureOf(admin.set(QVariantMap{{"isActive", true}})), denied);
        // Documents below an administrator's are closed too, so the rule does not stop at the
        // collection itself.
        QCOMPARE(failureOf(m_backend->firestore().doc("admins/" + uid + "/notes/n1").set(QVariantMap{{"a", 1}})),
                 denied);
        // Makes the caller an active administrator, which changes nothing for the two writes
        // below: administrators cannot alter or remove even their own entry.
        awaitTask(m_backend->console().collection("admins").doc(uid).set(QVariantMap{{"isActive", true}}));
        QCOMPARE(failureOf(admin.update(QVariantMap{{"isActive", false}})), denied);
        QCOMPARE(failureOf(admin.remove()), denied);
        QCOMPARE(awaitTask(admin.get()).get("isActive"), QVariant(true)); // reading stays open
    }

    // ---- administration writes: only an active administrator ----

    // Every administration write, tried by the caller of the row's admin document.
    void administrationWritesNeedAnActiveAdmin_data()
    {
        // The value of isActive in the caller's admins document. An invalid one means that no
        // document is made, so that absent and inactive are tried apart.
        QTest::addColumn<QVariant>("adminDocument"); // invalid: no document
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no admins document") << QVariant() << false;
        QTest::newRow("isActive false") << QVariant(false) << false;
        // QVariant("true").toBool() is true in Qt, so a check that converts the value would accept
        // this text. Only a real boolean may count.
        QTest::newRow("isActive the text true") << QVariant("true") << false;
        QTest::newRow("isActive true") << QVariant(true) << true;
    }
    // One row runs the whole list of writes with one expected outcome. The updates come before the
    // removals, because an administrator's removals succeed and would leave nothing to update.
    void administrationWritesNeedAnActiveAdmin()
    {
        QFETCH(QVariant, adminDocument);
        QFETCH(bool, allowed);
        // Seeded from another installation, as the other user's own devices would have written them.
        awaitTask(m_backend->console().doc("users/other").set(QVariantMap{{"uid", "other"}, {"firstName", "Ali"}}));
        awaitTask(
            m_backend->console().doc("user_sessions/other_d1").set(QVariantMap{{"uid", "other"}, {"isActive", true}}));
        awaitTask(m_backend->console().doc("security_logs/old").set(QVariantMap{{"timestamp", 1}}));
        m_backend->useInstallation("admin");
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        // Written after the sign-in, as the document's id is the uid that the sign-in returns.
        if (adminDocument.isValid())
            awaitTask(m_backend->console().doc("admins/" + uid).set(QVariantMap{{"isActive", adminDocument}}));
        Firestore &db = m_backend->firestore();
        const QString expected = allowed ? QString() : denied;

        QCOMPARE(failureOf(db.doc("users/other").update(QVariantMap{{"isBanned", true}, {"banReason", "spam"}})),
                 expected);
        QCOMPARE(failureOf(db.doc("users/other").update(QVariantMap{{"unbannedBy", uid}})), expected);
        QCOMPARE(failureOf(db.doc("user_sessions/other_d1").update(QVariantMap{{"isActive", false}})), expected);
        // Five collections that only the administration writes, each tried with a new document.
        for (const char *collection :
             {"admin_logs", "system_backups", "security_scans", "system_updates", "security_logs"})
            QCOMPARE(failureOf(db.collection(collection).add(QVariantMap{{"adminId", uid}})), expected);
        QCOMPARE(failureOf(db.doc("security_logs/old").remove()), expected);
        QCOMPARE(failureOf(db.doc("user_sessions/other_d1").remove()), expected);
        QCOMPARE(failureOf(db.doc("users/other").remove()), expected);
        // The last removal judged by its effect: the document is gone for an administrator and
        // still there for the others. Any signed-in caller may read it, so this read tells the
        // truth in each row.
        QCOMPARE(awaitTask(db.doc("users/other").get()).exists(), !allowed);
    }

    // Every collection's reads, queries and writes, for a signed-out caller, a signed-in one and an
    // administrator. "$me" is the caller's uid; "x" is another person; seeds come from the console.
    void theRulesTable_data()
    {
        QTest::addColumn<QString>("caller");    // "none", "user", "admin"
        QTest::addColumn<QString>("operation"); // "get", "query", "listen", "add", "set", "update", "delete"
        QTest::addColumn<QString>("path");
        // A query looks only at the uid entry; "get", "listen" and "delete" ignore the map.
        QTest::addColumn<QVariantMap>("data"); // written, or the query's uid filter ({"uid": ...})
        QTest::addColumn<bool>("allowed");
        const QVariantMap none;
        // "$chat:<other>" is the chat of the signed-in caller and <other>, made once the caller's
        // uid is known: the id orders the two uids, so it cannot be made from a placeholder.
        const QString chatOfMe = "chats/$chat:zeynep/messages";
        // Matches the caller's chat with zeynep on both ends. The rows below reuse it in chats
        // where it does not belong.
        const QVariantMap message{{"senderId", "$me"}, {"receiverId", "zeynep"}, {"text", "Merhaba"}};
        // Takes the data as a function argument so that a row can give it as a brace list, which
        // cannot stand as an operand of <<.
        auto row = [](const char *name, const char *caller, const char *operation, const QString &path,
                      const QVariantMap &data, bool allowed) {
            QTest::newRow(name) << QString(caller) << QString(operation) << path << data << allowed;
        };
        // users
        row("users: signed out get", "none", "get", "users/x", none, false);
        row("users: signed in get", "user", "get", "users/x", none, true);
        row("users: signed out query", "none", "query", "users", none, false);
        row("users: signed in query", "user", "query", "users", none, true);
        row("users: another's document written", "user", "set", "users/x", {{"uid", "x"}}, false);
        // Being able to read users/x does not extend to what lies below it; only the owner of the
        // upper document gets there.
        row("users: under another's document read", "user", "get", "users/x/private/p", none, false);
        row("users: under another's document written", "user", "set", "users/x/private/p", {{"a", 1}}, false);
        row("users: under one's own document", "user", "set", "users/$me/private/p", {{"a", 1}}, true);
        // user_sessions
        row("sessions: another's read", "user", "get", "user_sessions/x_d1", none, false);
        row("sessions: another's listened to", "user", "listen", "user_sessions/x_d1", none, false);
        row("sessions: another's read by admin", "admin", "get", "user_sessions/x_d1", none, true);
        row("sessions: one's own read", "user", "get", "user_sessions/$me_d1", none, true);
        row("sessions: signed out read", "none", "get", "user_sessions/x_d1", none, false);
        // A query is judged by what it asks for, not by what it would find: without a filter on
        // the caller's own uid it is refused as a whole.
        row("sessions: listed unfiltered", "user", "query", "user_sessions", none, false);
        row("sessions: listed for another", "user", "query", "user_sessions", {{"uid", "x"}}, false);
        row("sessions: listed for oneself", "user", "query", "user_sessions", {{"uid", "$me"}}, true);
        row("sessions: listed by admin", "admin", "query", "user_sessions", none, true);
        row("sessions: under another's written", "user", "set", "user_sessions/x_d1/log/l", {{"a", 1}}, false);
        // A session document is made for oneself only: its id's uid part and its `uid`.
        row("sessions: one's own created", "user", "set", "user_sessions/$me_d2", {{"uid", "$me"}, {"isActive", true}},
            true);
        row("sessions: another's created without a uid", "user", "set", "user_sessions/x_d2", {{"isActive", true}},
            false);
        row("sessions: another's created with one's own uid", "user", "set", "user_sessions/x_d9", {{"uid", "$me"}},
            false);
        // The reverse of the row above: here the id is the caller's and the field is not. Either
        // one naming somebody else is enough to refuse.
        row("sessions: one's own id naming another", "user", "set", "user_sessions/$me_d2", {{"uid", "x"}}, false);
        row("sessions: one's own given away", "user", "update", "user_sessions/$me_d1", {{"uid", "x"}}, false);
        // Seeded from this very installation: signed out, it still writes none of it.
        row("sessions: signed out reactivates", "none", "update", "user_sessions/$me_d1", {{"isActive", true}}, false);
        row("sessions: signed out ends", "none", "update", "user_sessions/$me_d1", {{"isActive", false}}, false);
        row("sessions: signed out renames", "none", "update", "user_sessions/$me_d1", {{"deviceId", "d7"}}, false);
        row("sessions: signed out deletes", "none", "delete", "user_sessions/$me_d1", none, false);
        // admins
        row("admins: one's own read", "user", "get", "admins/$me", none, true);
        row("admins: another's read", "user", "get", "admins/x", none, false);
        // Being an administrator opens the sessions but not the other administrators' documents:
        // these are read only by their own uid.
        row("admins: another's read by admin", "admin", "get", "admins/x", none, false);
        row("admins: listed by admin", "admin", "query", "admins", none, false);
        row("admins: written by admin", "admin", "set", "admins/x", {{"isActive", true}}, false);
        // qr_sessions
        row("qr: read by id signed out", "none", "get", "qr_sessions/" + sessionId, none, true);
        // The id is what gives access to a request. A list would hand out the ids of all of them,
        // so it is refused to everyone, administrators included.
        row("qr: listed signed in", "user", "query", "qr_sessions", none, false);
        row("qr: listed by admin", "admin", "query", "qr_sessions", none, false);
        row("qr: under a request", "user", "set", "qr_sessions/" + sessionId + "/x/y", {{"a", 1}}, false);
        // chats
        row("chats: own chat listed", "user", "query", chatOfMe, none, true);
        row("chats: another chat listed", "user", "query", "chats/chat_x_zeynep/messages", none, false);
        row("chats: another chat read", "user", "get", "chats/chat_x_zeynep/messages/m1", none, false);
        row("chats: signed out listed", "none", "query", "chats/chat_x_zeynep/messages", none, false);
        row("chats: sent as oneself", "user", "add", chatOfMe, message, true);
        row("chats: sent as another", "user", "add", chatOfMe, {{"senderId", "x"}, {"receiverId", "zeynep"}}, false);
        // The chat id matches sender and receiver: only the sender check refuses these.
        row("chats: sent in one's own chat as its other person", "user", "add", chatOfMe,
            {{"senderId", "zeynep"}, {"receiverId", "$me"}}, false);
        row("chats: sent in others' chat as one of them", "user", "add", "chats/chat_x_zeynep/messages",
            {{"senderId", "x"}, {"receiverId", "zeynep"}}, false);
        row("chats: into a chat of others", "user", "add", "chats/chat_x_zeynep/messages", message, false);
        // Sender and receiver are right, but the path is the chat with ali while the message goes
        // to zeynep. The chat id has to be the one that the two names produce.
        row("chats: into the wrong chat", "user", "add", "chats/$chat:ali/messages", message, false);
        // The seeded message m1 was sent by the caller, so even one's own messages cannot be
        // changed or deleted once they are stored.
        row("chats: stored one changed", "user", "update", chatOfMe + "/m1", {{"text", "değişti"}}, false);
        row("chats: stored one deleted", "user", "delete", chatOfMe + "/m1", none, false);
        row("chats: deleted by admin", "admin", "delete", "chats/chat_x_zeynep/messages/m1", none, true);
        // A receiver "<victim>_x" would put the message into the victim's chat with "x_<sender>"
        // (the account 00000 is the victim): a chat id that names more than one pair with an
        // account in it is nobody's.
        row("chats: sent to an id that makes another pair's chat", "user", "add", "chats/$chat:00000_x/messages",
            {{"senderId", "$me"}, {"receiverId", "00000_x"}, {"text", "Merhaba"}}, false);
        // Reads as a chat of "00000" with "x_<me>" and also of "00000_x" with <me>. The account
        // 00000 exists, so the caller's uid at the end is not enough to open it.
        row("chats: another's chat with a contact named after oneself listed", "user", "query",
            "chats/chat_00000_x_$me/messages", none, false);
        // stories
        row("stories: signed out listed", "none", "query", "stories", none, false);
        row("stories: signed in listed", "user", "query", "stories", none, true);
        row("stories: added as oneself", "user", "add", "stories", {{"userId", "$me"}}, true);
        row("stories: added as another", "user", "add", "stories", {{"userId", "x"}}, false);
        row("stories: another's changed", "user", "update", "stories/s1", {{"content", "x"}}, false);
        // The owner is taken from the stored document, not from the new value. Otherwise a caller
        // could make any story their own with this very update.
        row("stories: another's taken over", "user", "update", "stories/s1", {{"userId", "$me"}}, false);
        row("stories: another's deleted", "user", "delete", "stories/s1", none, false);
        row("stories: deleted by admin", "admin", "delete", "stories/s1", none, true);
        row("stories: one's own changed", "user", "update", "stories/mine", {{"viewCount", 2}}, true);
        // invitations, communities, administration collections, the rest
        const QVariantMap invitation{{"fromUserId", "$me"}, {"toPhone", "+905550000000"}, {"status", "sent"}};
        // Only invitedBy differs from the accepted invitation, so fromUserId cannot be the reason
        // for the refusal.
        QVariantMap invitationNamingAnother = invitation;
        invitationNamingAnother["invitedBy"] = "x";
        row("invitations: added signed in", "user", "add", "invitations", invitation, true);
        row("invitations: added in another's name", "user", "add", "invitations",
            {{"fromUserId", "x"}, {"status", "sent"}}, false);
        // A stored null names nobody and is accepted, whereas another person's uid in the same
        // field is refused in the row above.
        row("invitations: added naming no sender", "user", "add", "invitations",
            {{"fromUserId", QVariant::fromValue(nullptr)}, {"toPhone", "+905550000000"}}, true);
        row("invitations: added naming another as inviter", "user", "add", "invitations", invitationNamingAnother,
            false);
        row("invitations: added signed out", "none", "add", "invitations", invitation, false);
        row("invitations: listed signed in", "user", "query", "invitations", none, false);
        row("invitations: listed by admin", "admin", "query", "invitations", none, true);
        row("communities: listed signed in", "user", "query", "communities", none, true);
        row("communities: written signed in", "user", "add", "communities", {{"name", "Kod"}}, false);
        row("communities: written by admin", "admin", "add", "communities", {{"name", "Kod"}}, true);
        // The last name is the top-level collection messages, not the messages of a chat, which
        // have rows of their own above.
        for (const char *collection :
             {"admin_logs", "security_logs", "system_backups", "security_scans", "system_updates", "messages"}) {
            QTest::newRow(qPrintable(QString(collection) + ": listed signed in"))
                << "user"
                << "query" << collection << none << false;
            QTest::newRow(qPrintable(QString(collection) + ": listed by admin"))
                << "admin"
                << "query" << collection << none << true;
            QTest::newRow(qPrintable(QString(collection) + ": listed signed out"))
                << "none"
                << "query" << collection << none << false;
        }
        // A collection that has no rule is closed, to administrators as well: what is not listed
        // is refused.
        row("unknown: read signed in", "user", "get", "things/t1", none, false);
        row("unknown: written by admin", "admin", "set", "things/t1", {{"a", 1}}, false);
    }
    // Signs in the row's caller, seeds one document for each path that the rows name, replaces the
    // placeholders and then does the one operation of the row. The seeds are the same in each row,
    // so the outcome depends only on the caller, the path and the data.
    void theRulesTable()
    {
        QFETCH(QString, caller);
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QVariantMap, data);
        QFETCH(bool, allowed);
        m_backend->useInstallation("caller");
        // A made-up uid for the signed-out rows. It gives their paths and seeds a value to work
        // with but belongs to no account.
        QString me = "nobody000000000000000000000";
        if (caller != "none")
            me = m_backend->signInWithPhone("+905551112233").uid;
        if (caller == "admin")
            awaitTask(m_backend->console().doc("admins/" + me).set({{"isActive", true}}));
        // Replaces the placeholders in a copy of the text. chatIdOf() returns the complete id with
        // its "chat_" prefix, so "$chat:zeynep" stands for a whole path segment.
        const auto resolve = [&](QString text) {
            for (const char *other : {"zeynep", "ali", "00000_x"})
                text.replace(QString("$chat:") + other, rules::chatIdOf(me, other));
            return text.replace("$me", me);
        };
        Firestore &console = m_backend->console();
        // Makes 00000 a real account. The rows with "00000_x" depend on it: a chat id with several
        // splits is judged by which of its parts are uids of accounts.
        awaitTask(m_backend->auth().operatorCreateUser("00000", "+15550000000"));
        awaitTask(console.doc("user_sessions/x_d1").set({{"uid", "x"}}));
        awaitTask(console.doc("user_sessions/" + me + "_d1").set({{"uid", me}}));
        awaitTask(console.doc("chats/chat_x_zeynep/messages/m1").set({{"senderId", "x"}}));
        // In the signed-out rows this goes under the made-up uid, so the seeding needs no branch
        // for them.
        awaitTask(console.doc(resolve("chats/$chat:zeynep/messages/m1")).set({{"senderId", me}}));
        awaitTask(console.doc("stories/s1").set({{"userId", "x"}}));
        awaitTask(console.doc("stories/mine").set({{"userId", me}}));
        QVariantMap written;
        // Only texts can hold placeholders. Booleans, numbers and null go through untouched,
        // because turned into text they would fail or pass the rules for their type.
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            written.insert(it.key(),
                           it.value().typeId() == QMetaType::QString ? QVariant(resolve(it.value().toString()))
                                                                     : it.value());

        Firestore &db = m_backend->firestore();
        const QString target = resolve(path);
        QString failure;
        if (operation == "get") {
            failure = failureOf(db.doc(target).get());
        } else if (operation == "query") {
            Query query = db.collection(target);
            // The filter gets the resolved value, so {"uid", "$me"} asks for the caller's own
            // sessions.
            if (written.contains("uid"))
                query = query.where("uid", Op::Equal, written.value("uid"));
            failure = failureOf(query.get());
        } else if (operation == "listen") {
            // Empty until either callback has run. Afterwards an empty text means that a snapshot
            // arrived, as it means success for the other operations, so one comparison at the end
            // serves them all.
            std::optional<QString> outcome;
            ListenerRegistration sub = db.doc(target).snapshots(
                this, [&](const DocumentSnapshot &) { outcome = QString(); },
                [&](const BackendFailure &refusal) { outcome = refusal.toString(); });
            // Listening answers through callbacks, so the case has to run the event loop until one
            // of them has come.
            QTRY_VERIFY(outcome.has_value());
            failure = *outcome;
        } else if (operation == "add") {
            failure = failureOf(db.collection(target).add(written));
        } else if (operation == "set") {
            failure = failureOf(db.doc(target).set(written));
        } else if (operation == "update") {
            failure = failureOf(db.doc(target).update(written));
        } else {
            // Any operation that none of the branches above names ends up here, so a misspelt one
            // in a row would be run as a delete.
            failure = failureOf(db.doc(target).remove());
        }
        QCOMPARE(failure, allowed ? QString() : denied);
    }

    // A group or broadcast opened as a chat is named by people, "_" and all: its chat id splits more
    // than one way, and the chat is the split that holds an account's uid. Whichever side of the
    // name the uid sorts to, its messages are stored and read back. Where another account's uid
    // completes a second split (its uid ends "chat_<me>_B_<uid>", or starts "chat_<uid>_B_<me>"),
    // that account reads nothing of it and writes nothing into it, and neither does the sender.
    void chatsWithNamesHoldingUnderscores_data()
    {
        QTest::addColumn<QString>("me");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("other"); // another account, or empty
        QTest::addColumn<bool>("allowed");
        // The two callers are there for the order within the chat id: the name comes second for
        // one and first for the other, and the split has to be found either way.
        for (const char *me : {"Ahmet1", "mehmet"}) // sorting before every name, and after most
            for (const char *name : {"Ali_Veli", "Proje_Ekibi", "iş_arkadaşları", "_baş", "a_b_c_d"})
                QTest::addRow("%s with %s", me, name) << QString(me) << QString(name) << QString() << true;
        // The id is chat_Ahmet1_B_victim. It splits into Ahmet1 and B_victim, but also into
        // Ahmet1_B and victim, and both Ahmet1 and victim are accounts, so the chat is closed to
        // both.
        QTest::newRow("another account's uid ends the id") << "Ahmet1"
                                                           << "B_victim"
                                                           << "victim" << false;
        // The same at the front: chat_Ayse_B_mehmet is Ayse_B with mehmet, and also Ayse with
        // B_mehmet.
        QTest::newRow("another account's uid starts the id") << "mehmet"
                                                             << "Ayse_B"
                                                             << "Ayse" << false;
        // The loop above allows this very pair while no account Ali exists. Signing Ali in makes
        // chat_Ali_Veli_mehmet fit a second account, and the chat closes.
        QTest::newRow("a name an account completes once it exists") << "mehmet"
                                                                    << "Ali_Veli"
                                                                    << "Ali" << false;
        // The other account stands in a split that the chat id does not give back.
        QTest::newRow("another account's uid inside the name, out of order") << "mehmet"
                                                                             << "B_victim"
                                                                             << "victim" << true;
    }
    // First the sender's view: the message is stored and read back, or both are refused. Then,
    // when the row names another account, that account's view of the same chat, which is closed to
    // it in every row.
    void chatsWithNamesHoldingUnderscores()
    {
        QFETCH(QString, me);
        QFETCH(QString, receiver);
        QFETCH(QString, other);
        QFETCH(bool, allowed);
        const QString chatId = rules::chatIdOf(me, receiver);
        const QString messages = "chats/" + chatId + "/messages";
        // The other account has to exist before the message is sent, because the verdict on the
        // sender's write depends on which accounts there are.
        if (!other.isEmpty()) {
            m_backend->useInstallation("other");
            m_backend->signInAs(other);
        }
        m_backend->useInstallation("caller");
        m_backend->signInAs(me);
        const QVariantMap message{{"senderId", me}, {"receiverId", receiver}, {"text", "Merhaba"}};
        QCOMPARE(failureOf(m_backend->firestore().collection(messages).add(message)), allowed ? QString() : denied);
        if (allowed) {
            // The caller reads through the same rule that judged the write, so this shows that a
            // message that can be sent can also be found again by its sender.
            const QuerySnapshot stored = awaitTask(m_backend->firestore().collection(messages).get());
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored.docs().first().get("text").toString(), QString("Merhaba"));
        } else {
            // Where writing is refused, reading is too. A chat open on one side only would still
            // show its sender what another account's chat holds.
            QCOMPARE(failureOf(m_backend->firestore().collection(messages).get()), denied);
        }
        if (other.isEmpty())
            return;

        // The other account's own view of the id: its chat with the rest of the id.
        QString rest = chatId.mid(QString("chat_").size());
        // Takes the other uid and its underscore off whichever end they stand at. For victim,
        // Ahmet1_B_victim gives Ahmet1_B; for Ayse, Ayse_B_mehmet gives B_mehmet.
        rest = rest.startsWith(other + "_") ? rest.mid(other.size() + 1) : rest.chopped(other.size() + 1);
        const bool completes = rules::chatIdOf(other, rest) == chatId;
        // Ties the row's expectation to the ids themselves: the sender is refused exactly when the
        // other account and the rest give the same id back. In the last row victim leaves
        // B_victim, and that pair makes chat_B_victim_victim, not chat_B_victim_mehmet, so the
        // sender keeps the chat.
        QCOMPARE(completes, !allowed);
        // Written from the console because the sender may have been refused. Without it the other
        // account's reads would have nothing to reveal, and a mistake in the rule could go
        // unnoticed.
        awaitTask(m_backend->console().doc(messages + "/seeded").set({{"senderId", me}, {"text", "gizli"}}));
        m_backend->useInstallation("other");
        QCOMPARE(failureOf(m_backend->firestore().collection(messages).get()), denied);
        QCOMPARE(failureOf(m_backend->firestore().doc(messages + "/seeded").get()), denied);
        // Names itself as sender and the rest of the id as receiver, the most plausible message
        // that the other account could offer for this chat.
        QCOMPARE(failureOf(m_backend->firestore().collection(messages).add(
                     {{"senderId", other}, {"receiverId", rest}, {"text", "x"}})),
                 denied);
    }

    // A listener is judged at every delivery by its caller's rights at that moment: once they are
    // gone it ends with permission-denied and gets nothing more, while a fresh read is refused too.
    void listenersEndWithTheirCallersRights_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("withdrawn");    // "sign-out", "administration", "" (rights kept)
        // False leaves the listened document alone after the rights are withdrawn, so that only
        // the change of rights can end the listener.
        QTest::addColumn<bool>("listenedChanges"); // the listened document is written after it
        QTest::newRow("another's user document, signed out") << "users/x"
                                                             << "sign-out" << true;
        QTest::newRow("one's own session, signed out") << "user_sessions/$me_d1"
                                                       << "sign-out" << true;
        QTest::newRow("admin log, administration withdrawn") << "admin_logs/l1"
                                                             << "administration" << true;
        QTest::newRow("admin log, still an administrator") << "admin_logs/l1"
                                                           << "" << true;
        // The change of rights alone ends them: nothing else makes the store judge them again.
        QTest::newRow("signed out, the document unchanged") << "users/x"
                                                            << "sign-out" << false;
        QTest::newRow("administration withdrawn, the document unchanged") << "admin_logs/l1"
                                                                          << "administration" << false;
    }
    void listenersEndWithTheirCallersRights()
    {
        QFETCH(QString, path);
        QFETCH(QString, withdrawn);
        QFETCH(bool, listenedChanges);
        // An administrator in each row, because one caller must be able to read all the paths at
        // the start: a user document, the caller's own session and an administration log.
        const QString me = m_backend->signInAsAdministrator("ayse").uid;
        const QString target = QString(path).replace("$me", me);
        Firestore &console = m_backend->console();
        // The uid makes the session document the caller's own; the version numbers tell the
        // deliveries apart.
        awaitTask(console.doc(target).set({{"uid", me}, {"version", 1}}));
        QList<int> versions;
        std::optional<QString> ended;
        ListenerRegistration sub = m_backend->firestore().doc(target).snapshots(
            this, [&](const DocumentSnapshot &snapshot) { versions << snapshot.get("version").toInt(); },
            [&](const BackendFailure &failure) { ended = failure.toString(); });
        // Waits for the first delivery before any right is withdrawn. Otherwise the listener might
        // be refused at its start, and the case would not show that a running one ends.
        QTRY_COMPARE(versions, QList<int>{1});

        if (withdrawn == "sign-out")
            awaitTask(m_backend->auth().signOut());
        else if (withdrawn == "administration")
            awaitTask(console.doc("admins/" + me).update({{"isActive", false}}));
        // Comes after the withdrawal, so version 2 must not reach a listener whose caller has lost
        // the right to it.
        if (listenedChanges)
            awaitTask(console.doc(target).update({{"version", 2}}));
        // The control row: with the rights kept, the same write is delivered and the listener goes
        // on. It shows that version 2 would have arrived in the other rows but for the withdrawal.
        if (withdrawn.isEmpty()) {
            QTRY_COMPARE(versions, (QList<int>{1, 2}));
            QVERIFY(!ended);
            return;
        }
        QTRY_VERIFY(ended.has_value());
        QCOMPARE(*ended, denied);
        // Compares the listener's end with a plain read by the same caller: both meet the same
        // refusal.
        QCOMPARE(failureOf(m_backend->firestore().doc(target).get()), denied);
        // Ended for good: nothing more arrives, whatever changes.
        awaitTask(console.doc(target).update({{"version", 3}}));
        // Awaits one more answer from the store after the write, which gives a wrongly sent
        // snapshot time to arrive before the list is compared.
        awaitTask(console.doc(target).get());
        // Still the first delivery alone: neither version 2 nor version 3 came through.
        QCOMPARE(versions, QList<int>{1});
    }

    void usersKeepTheirOwnWritesButNotTheirBan()
    {
        awaitTask(m_backend->console().doc("user_sessions/other_d2").set(QVariantMap{{"uid", "other"}}));
        m_backend->useInstallation("phone");
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        Firestore &db = m_backend->firestore();
        // The ban is set from the console, as the administration would do it. The user then keeps
        // writing the document that holds it.
        awaitTask(m_backend->console().doc("users/" + uid).set(QVariantMap{{"uid", uid}, {"isBanned", true}}));
        // Other fields of one's own document and one's own sessions stay writable.
        awaitTask(db.doc("users/" + uid).update(QVariantMap{{"bio", "Merhaba"}}));
        awaitTask(db.doc("user_sessions/" + uid + "_d1")
                      .set(QVariantMap{{"uid", uid}, {"isActive", true}}, SetOptions{true}));
        // Ending one's own session is an ordinary write while signed in. The same change is
        // refused further down, once the user has signed out.
        awaitTask(db.doc("user_sessions/" + uid + "_d1").update(QVariantMap{{"isActive", false}}));
        // Nobody lifts their own ban, deletes their user document or takes over another's session.
        QCOMPARE(failureOf(db.doc("users/" + uid).update(QVariantMap{{"isBanned", false}})), denied);
        // Deleting and recreating the document would be another way to lose the ban, so the user
        // may not remove it either.
        QCOMPARE(failureOf(db.doc("users/" + uid).remove()), denied);
        QCOMPARE(failureOf(db.doc("user_sessions/other_d2").set(QVariantMap{{"uid", "other"}})), denied);
        // Ownership of a session stays where it is: the document is the caller's, yet its uid
        // cannot be handed to someone else.
        QCOMPARE(failureOf(db.doc("user_sessions/" + uid + "_d1").update(QVariantMap{{"uid", "other"}})), denied);
        // Not even the installation that wrote a session writes it once its user signed out.
        awaitTask(m_backend->auth().signOut());
        // Whatever has to be written about a session's end must be written before signOut().
        // Afterwards the installation has no claim to the document, even though it made it.
        QCOMPARE(
            failureOf(
                db.doc("user_sessions/" + uid + "_d1").update(QVariantMap{{"isActive", false}, {"loggedOutAt", 1}})),
            denied);
        // A log entry that names no administrator is refused as well, so an empty adminId is no
        // way round the check.
        QCOMPARE(failureOf(db.collection("admin_logs").add(QVariantMap{{"adminId", QVariant()}})), denied);
    }
};

// Creates a core application without a display. The cases need its event loop for awaiting tasks
// and for the listeners, but no window system.
QTEST_GUILESS_MAIN(TestAccessRules)
#include "test_access_rules.moc"
