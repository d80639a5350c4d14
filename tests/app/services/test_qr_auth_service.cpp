/*
 * Tests the QR sign-in service from making a request to its end, against a temporary backend and a
 * clock moved by hand. A request is generated, which also makes it the service's current one, then
 * saved to the qr_sessions collection, where it is validated from scanned text, approved,
 * rejected, cancelled or watched. Tests act through the service and check the result by reading
 * the document through the backend's console and by capturing log lines. Time stands still unless
 * a test advances it, so expiry and timestamps can be compared to the millisecond.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "await_task.h"
#include "core/random_source.h"
#include "log_capture.h"
#include "foundation/scheduler.h"
#include "services/qr_auth_service.h"
#include "backend_test_fixture.h"

using test_support::awaitTask;
using test_support::failureOf;

namespace {

// The time at which each case begins. Expected times derive from it: a request made now expires
// 300000 ms later, at 1736942700123, and one made after advance(1) carries 1736942400124 and
// 1736942700124.
constexpr qint64 startMs = 1736942400123;
// SHA-256 of "1736942400123" + Base64 of the bytes 0..15, first 32 hex digits.
const QString expectedSessionId = QStringLiteral("d70fae942d8b81fdb51427539ac6675e");

// Bytes 0, 1, 2, ... on every draw.
class CountingRandom : public core::RandomSource
{
public:
    // Counting starts again at 0 on each call, so two draws of the same size give the same bytes.
    // Ids made under this source therefore differ only through the clock.
    QByteArray secureBytes(int count) override
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes.append(char(i));
        return bytes;
    }
    int plainInt(int) override { return 0; }
    double plainDouble() override { return 0; }
};

// Looks the instance up on each call instead of keeping a reference, because one test calls
// core::resetSingletons() midway and must reach the service made after that.
QRAuthService &qr()
{
    return QRAuthService::instance();
}

// The prefix "Exception: " appears twice: once for the failure that reaches the caller and once
// inside it, from the reason it wraps. validationFailure("X") gives "Exception: QR kod doğrulaması
// başarısız: Exception: X"; validation() cuts the outer part off again to find the reason in the
// log.
QString validationFailure(const QString &reason)
{
    return "Exception: QR kod doğrulaması başarısız: Exception: " + reason;
}

} // namespace

// Qt Test runs the private slots as cases, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. init() and cleanup() run around each row, so no row sees
// documents or clock changes from another.
class QRAuthServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // This pointer and m_backend below point into m_fixture and own nothing. They are set in
    // init() and must not be used once cleanup() has destroyed the fixture.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;

    // Reads through the console and not through the service, so the stored state is checked
    // independently of the code being tested. It also works while nobody is signed in, which
    // several cases rely on.
    backend::DocumentSnapshot stored(const QString &sessionId)
    {
        return awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get());
    }

    // A payload made and stored by the desktop, its text as the QR code shows it.
    QRLoginPayload storedPayload()
    {
        // Generating also makes this request the service's current session, so a later
        // cancelCurrentSession() acts on the last payload made here.
        QRLoginPayload payload = qr().generateQRAuthData();
        awaitTask(qr().saveQRSession(payload));
        return payload;
    }

    QString signIn() { return m_backend->signInWithPhone("+905551112233").uid; }

private slots:
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>(QDateTime::fromMSecsSinceEpoch(startMs));
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
    }

    // Destroys the fixture before the next init(). Otherwise the assignment there would build the
    // new fixture while the old one was still alive.
    void cleanup() { m_fixture.reset(); }

    void payloadTextAndSessionIdRecipe()
    {
        // The source is declared before the scope that installs it, so the scope ends first and
        // the installed source is never a destroyed object.
        CountingRandom random;
        core::ScopedRandomSource scoped(random);
        const QRLoginPayload payload = qr().generateQRAuthData();
        QCOMPARE(qr().currentSessionId().value(), expectedSessionId);
        // Compares the whole text, so the order of the entries counts as well as their values, and
        // times must appear as plain integers.
        QCOMPARE(QRAuthService::payloadText(payload),
                 QStringLiteral(R"({"sessionId":"d70fae942d8b81fdb51427539ac6675e","timestamp":1736942400123,)"
                                R"("expirationTime":1736942700123,"platform":"web_desktop","status":"pending",)"
                                R"("type":"auth_request","version":"1.0"})"));

        // The random bytes are the same as for the first request, so this one millisecond alone
        // has to change the session id.
        m_clock->advance(1);
        const QString text = qr().generateQRString();
        QVERIFY(text.contains(R"("timestamp":1736942400124,"expirationTime":1736942700124)"));
        QVERIFY(qr().currentSessionId() != expectedSessionId);
        QVERIFY(text.contains(*qr().currentSessionId()));
    }

    // The clock is not advanced and no counting source is installed, so the ids can differ only
    // through their random part. A set drops duplicates: a size of 20 means that all twenty were
    // distinct.
    void sameMillisecondStillGivesNewIds()
    {
        QSet<QString> ids;
        for (int i = 0; i < 20; ++i)
            ids.insert(qr().generateQRAuthData().value("sessionId").toString());
        QCOMPARE(ids.size(), 20);
        for (const QString &id : ids)
            QVERIFY(QRAuthService::isWellFormedSessionId(id));
    }

    void savedDocument()
    {
        CountingRandom random;
        core::ScopedRandomSource scoped(random);
        LogCapture log;
        const QRLoginPayload payload = storedPayload();
        QCOMPARE(log.lines(), QStringList{"📱 QR session saved: d70fae94"});

        const QVariantMap data = stored(expectedSessionId).data();
        // Seven of these ten fields come from the payload; createdAt, deviceInfo and secretHash
        // are added on saving. Comparing the whole set makes an extra field fail the test as well
        // as a missing one.
        QCOMPARE(QSet<QString>(data.keyBegin(), data.keyEnd()),
                 (QSet<QString>{"sessionId", "timestamp", "expirationTime", "platform", "status", "type", "version",
                                "createdAt", "deviceInfo", "secretHash"}));
        // Only the hash of the request's secret is stored; the payload (the QR code) holds neither.
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(data.value("secretHash").toString()).hasMatch());
        QVERIFY(!payload.contains("secretHash"));
        for (const QString &key : payload.keys())
            QCOMPARE(data.value(key), payload.value(key));
        QCOMPARE(data.value("createdAt").value<backend::Timestamp>().toMSecsSinceEpoch(), startMs);
        // The expected map names Linux, so this case passes on that platform only.
        QCOMPARE(data.value("deviceInfo").toMap(),
                 (QVariantMap{{"platform", "Linux"},
                              {"isWeb", false},
                              {"userAgent", "mobile_app"},
                              {"timestamp", isoLocalText(QDateTime::fromMSecsSinceEpoch(startMs))}}));
    }

    void saveFailureIsReportedInTurkish()
    {
        // The payload is valid when made and is changed before saving, so it is the store that
        // turns it down. The caller gets one general Turkish message, while the detail goes to the
        // log.
        QRLoginPayload payload = qr().generateQRAuthData();
        payload.insert("status", "approved"); // the rules accept only a pending request
        LogCapture log;
        QCOMPARE(failureOf(qr().saveQRSession(payload)), QStringLiteral("Exception: QR oturumu kaydedilemedi"));
        QCOMPARE(log.startingWith("❌ Failed to save QR session: ").size(), 1);
    }

    // Each row edits the stored request's scanned text ({id} and {exp} stand for its values) or its
    // document, then scans it `late` milliseconds after it was made.
    void validation_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("storedStatus"); // empty: leave it pending; "deleted": by the store
        QTest::addColumn<qint64>("late");
        QTest::addColumn<QString>("failure"); // empty: valid; "...": prefix
        QTest::addColumn<QString>("logLine");

        // The timestamp 1 is not that of the stored request, and the "valid" row passes all the
        // same: validation does not compare the two. The placeholders are filled in by
        // validation(), once the real id and expiry are known.
        const QString good = R"({"sessionId":"{id}","timestamp":1,"expirationTime":{exp},"platform":"web_desktop",)"
                             R"("status":"pending","type":"auth_request","version":"1.0"})";
        QTest::newRow("valid") << good << "" << 0LL << ""
                               << "";
        QTest::newRow("other entries may hold anything")
            << R"({"sessionId":"{id}","timestamp":"x","expirationTime":{exp},"platform":null,"status":7,"type":"auth_request","version":"1.0"})"
            << "" << 0LL << ""
            << "";
        // The expiry is inclusive. At 300000 ms the clock equals expirationTime and the code still
        // passes; the next row, one millisecond later, fails.
        QTest::newRow("at expiration time") << good << "" << 300000LL << ""
                                            << "";
        QTest::newRow("one ms late") << good << "" << 300001LL << validationFailure("QR kod süresi dolmuş") << "";
        // The code's own expiry is judged before its request is looked up: an hour after it, the
        // store no longer keeps the request, and the code still reads as expired.
        QTest::newRow("expired, its request deleted since")
            << good << "deleted" << 3900001LL << validationFailure("QR kod süresi dolmuş") << "";
        // Both reasons to refuse apply here, and the expected message shows which is judged first:
        // expiry wins over the absent document.
        QTest::newRow("expired, never stored") << QString(good).replace("{id}", "0123456789abcdef0123456789abcdef")
                                               << "" << 300001LL << validationFailure("QR kod süresi dolmuş") << "";
        // The replacement keeps the placeholder and only puts quotes around it, so validation()
        // still fills in the right number, now as JSON text. Text is refused, not converted.
        QTest::newRow("expiry as text") << QString(good).replace("{exp}", "\"{exp}\"") << "" << 0LL
                                        << validationFailure("Expected a number for expirationTime, got QString") << "";
        // The expiry in the scanned text lies far ahead, so the refusal has to come from the
        // expirationTime in the stored document.
        QTest::newRow("forged far expiry") << QString(good).replace("{exp}", "99999999999999") << "" << 300001LL
                                           << validationFailure("QR kod süresi dolmuş") << "";
        QTest::newRow("not JSON") << "tolvix://login"
                                  << "" << 0LL << validationFailure("Invalid JSON") + "..."
                                  << "";
        QTest::newRow("a list") << "[1,2]"
                                << "" << 0LL << validationFailure("Expected a JSON object, got array") << "";
        QTest::newRow("a number") << "42"
                                  << "" << 0LL << validationFailure("Expected a JSON object, got number") << "";
        QTest::newRow("a quoted text") << "\"{id}\""
                                       << "" << 0LL << validationFailure("Expected a JSON object, got string") << "";
        // The field must be present, though its value may be anything: the row above with
        // "platform":null is valid.
        QTest::newRow("no platform")
            << R"({"sessionId":"{id}","timestamp":1,"expirationTime":{exp},"status":"pending","type":"auth_request","version":"1.0"})"
            << "" << 0LL << validationFailure("Geçersiz QR kod formatı") << "❌ Missing required field: platform";
        QTest::newRow("version as number")
            << QString(good).replace(R"("1.0")", "1.0") << "" << 0LL << validationFailure("Geçersiz QR kod formatı")
            << "❌ Invalid QR type or version";
        QTest::newRow("other type") << QString(good).replace("auth_request", "pay_request") << "" << 0LL
                                    << validationFailure("Geçersiz QR kod formatı") << "❌ Invalid QR type or version";
        QTest::newRow("upper-case id") << QString(good).replace("{id}", "{ID}") << "" << 0LL
                                       << validationFailure("Geçersiz QR kod formatı") << "❌ Invalid session ID";
        // An id becomes part of a document path, as in stored(), where a slash would lead to a
        // different document. It has to be refused by its form, before any lookup.
        QTest::newRow("id with a slash") << QString(good).replace("{id}", "../users/u1") << "" << 0LL
                                         << validationFailure("Geçersiz QR kod formatı") << "❌ Invalid session ID";
        QTest::newRow("numeric id") << QString(good).replace(R"("{id}")", "12") << "" << 0LL
                                    << validationFailure("Geçersiz QR kod formatı") << "❌ Invalid session ID";
        // The C++ text \\n leaves a JSON escape that decodes to a real newline. This needs its own
        // row because $ in a regular expression also matches just before a final newline.
        QTest::newRow("id with a trailing newline")
            << QString(good).replace("{id}", "{id}\\n") << "" << 0LL << validationFailure("Geçersiz QR kod formatı")
            << "❌ Invalid session ID";
        // A number of 1001 digits is beyond the range of a double, which ends near 1.8e308. The
        // user sees the ordinary format message, and only the log tells the cause.
        QTest::newRow("a 1001-digit number")
            << QString(good).replace(R"("timestamp":1)", R"("timestamp":)" + QString(1001, '9')) << "" << 0LL
            << validationFailure("Geçersiz QR kod formatı")
            << "❌ Unsupported QR payload: Invalid JSON: a value is out of range";
        // The brackets are never closed, yet the expected message names the depth: parsing has to
        // stop at the limit and not go on to the missing ends.
        QTest::newRow("nested 10000 deep")
            << QString(good).replace(R"("timestamp":1)", R"("timestamp":)" + QString("[").repeated(10000)) << "" << 0LL
            << validationFailure("Geçersiz QR kod formatı")
            << "❌ Unsupported QR payload: Invalid JSON: nested more than 32 levels deep";
        QTest::newRow("never stored") << QString(good).replace("{id}", "0123456789abcdef0123456789abcdef") << "" << 0LL
                                      << validationFailure("QR oturumu bulunamadı") << "";
        // In this and the next two rows the scanned text still says "pending"; the status in the
        // stored document decides.
        QTest::newRow("approved") << good << "approved" << 0LL << validationFailure("QR kod zaten kullanılmış") << "";
        QTest::newRow("rejected") << good << "rejected" << 0LL << validationFailure("QR kod zaten kullanılmış") << "";
        QTest::newRow("cancelled") << good << "cancelled" << 0LL << validationFailure("QR kod zaten kullanılmış") << "";
    }

    void validation()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, storedStatus);
        QFETCH(qint64, late);
        QFETCH(QString, failure);
        QFETCH(QString, logLine);

        const QRLoginPayload payload = storedPayload();
        const QString id = payload.value("sessionId").toString();
        if (!storedStatus.isEmpty() && storedStatus != "deleted")
            awaitTask(m_backend->console().doc("qr_sessions/" + id).update({{"status", storedStatus}}));
        // Replacement is case-sensitive, so {id} leaves {ID} alone for the next call. Rows without
        // placeholders pass through unchanged.
        scanned.replace("{id}", id)
            .replace("{ID}", id.toUpper())
            .replace("{exp}", payload.value("expirationTime").toString());
        m_clock->advance(late);
        if (storedStatus == "deleted") {
            // The store's upkeep deletes a long-expired request once two later writes find it so.
            storedPayload();
            storedPayload();
            QVERIFY(!stored(id).exists());
        }

        // Capture starts after the setup, so the lines checked below come from validation and not
        // from saving the request.
        LogCapture log;
        try {
            const QVariantMap result = awaitTask(qr().validateQRCode(scanned));
            QVERIFY2(failure.isEmpty(), "validation passed");
            QCOMPARE(result.value("sessionId").toString(), id);
            QCOMPARE(result.value("isValid"), QVariant(true));
            QCOMPARE(result.value("sessionData").toMap().value("status").toString(), QStringLiteral("pending"));
        } catch (const Failure &caught) {
            QVERIFY2(!failure.isEmpty(), qPrintable(caught.toString()));
            if (failure.endsWith("..."))
                QVERIFY2(caught.toString().startsWith(failure.chopped(3)), qPrintable(caught.toString()));
            else
                QCOMPARE(caught.toString(), failure);
            // Removes the outer prefix and keeps the inner one. For an expired code the reason is
            // "Exception: QR kod süresi dolmuş", and the log must carry it in that form.
            const QString reason = caught.toString().mid(QString("Exception: QR kod doğrulaması başarısız: ").size());
            QVERIFY(log.contains("❌ QR validation failed: " + reason));
        }
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
        // Log lines may show the first eight characters of an id, as the saving message does, but
        // not the whole id, whether validation passed or failed.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(id), qPrintable(line));
    }

    // A stored expiry no clock can reach (NaN compares false with everything) never expires by
    // comparison: it is refused like any other malformed time.
    void storedExpiryMustBeATime_data()
    {
        QTest::addColumn<QVariant>("expirationTime");
        QTest::newRow("NaN") << QVariant(std::nan(""));
        QTest::newRow("1e300") << QVariant(1e300);
        QTest::newRow("largest integer") << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
        // A plain comparison would call -1 long expired. The expected message is the one for a
        // malformed time, so the range has to be checked before the comparison.
        QTest::newRow("negative") << QVariant(-1.0);
    }
    void storedExpiryMustBeATime()
    {
        QFETCH(QVariant, expirationTime);
        const QRLoginPayload payload = storedPayload();
        const QString id = payload.value("sessionId").toString();
        awaitTask(m_backend->console().doc("qr_sessions/" + id).update({{"expirationTime", expirationTime}}));
        const QString failure = failureOf(qr().validateQRCode(QRAuthService::payloadText(payload)));
        QVERIFY2(failure.startsWith(validationFailure("Expected a time in milliseconds for expirationTime")),
                 qPrintable(failure));
    }

    void approvalByTheSignedInUser()
    {
        const QString uid = signIn();
        const QString id = storedPayload().value("sessionId").toString();
        const QVariantMap userData{{"uid", uid},
                                   {"phoneNumber", "+905551112233"},
                                   {"firstName", "Ayşe"},
                                   {"lastName", QVariant()},
                                   {"timestamp", "2025-01-15T12:00:00.000"}};
        // Separates the approval from the creation, so approvedAt must read startMs + 1000 and
        // cannot be a copy of createdAt.
        m_clock->advance(1000);
        LogCapture log;
        awaitTask(qr().approveQRAuth(id, userData));
        QCOMPARE(log.lines(), QStringList{"✅ QR authentication approved for session: " + id.left(8)});

        const QVariantMap data = stored(id).data();
        QCOMPARE(data.value("status").toString(), QStringLiteral("approved"));
        QCOMPARE(data.value("approvedBy").toString(), uid);
        QCOMPARE(data.value("userData").toMap().value("firstName").toString(), QStringLiteral("Ayşe"));
        QCOMPARE(data.value("approvedAt").value<backend::Timestamp>().toMSecsSinceEpoch(), startMs + 1000);

        // Once decided, a request stays decided.
        m_clock->advance(1000);
        // Only 2000 of the 300000 ms have passed, so the refusal comes from the decision already
        // made and not from expiry.
        QCOMPARE(failureOf(qr().approveQRAuth(id, userData)), QStringLiteral("Exception: QR onayı başarısız"));
        QCOMPARE(failureOf(qr().rejectQRAuth(id)), QStringLiteral("Exception: QR reddi başarısız"));
    }

    void refusedApprovals_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("forgedUid");
        QTest::addColumn<qint64>("late");
        QTest::newRow("another user's uid") << true << true << 0LL;
        QTest::newRow("not signed in") << false << false << 0LL;
        QTest::newRow("after expiry by server time") << true << false << 300001LL;
    }

    void refusedApprovals()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, forgedUid);
        QFETCH(qint64, late);
        const QString uid = signedIn ? signIn() : QStringLiteral("u1");
        const QString id = storedPayload().value("sessionId").toString();
        m_clock->advance(late);
        LogCapture log;
        const QVariantMap userData{{"uid", forgedUid ? QStringLiteral("someone-else") : uid}};
        QCOMPARE(failureOf(qr().approveQRAuth(id, userData)), QStringLiteral("Exception: QR onayı başarısız"));
        QCOMPARE(log.startingWith("❌ Failed to approve QR auth: ").size(), 1);
        // The message to the caller is the same in all three rows. The code in the log shows that
        // the store refused the write, and the status read next shows that nothing was changed.
        QVERIFY(log.lines().first().contains("permission-denied"));
        QCOMPARE(stored(id).data().value("status").toString(), QStringLiteral("pending"));
    }

    void rejection()
    {
        const QString id = storedPayload().value("sessionId").toString();
        // This refused attempt must leave the request pending; a decided request could not be
        // rejected again below.
        QCOMPARE(failureOf(qr().rejectQRAuth(id)), QStringLiteral("Exception: QR reddi başarısız")); // signed out
        signIn();
        LogCapture log;
        awaitTask(qr().rejectQRAuth(id));
        QCOMPARE(log.lines(), QStringList{"❌ QR authentication rejected for session: " + id.left(8)});
        const QVariantMap data = stored(id).data();
        QCOMPARE(data.value("status").toString(), QStringLiteral("rejected"));
        QCOMPARE(data.value("rejectionReason").toString(), QStringLiteral("User rejected"));
        QCOMPARE(data.value("rejectedAt").metaType(), QMetaType::fromType<backend::Timestamp>());
    }

    void cancellation()
    {
        LogCapture log;
        // Needs a service with no current session, so no earlier case may leave one behind.
        awaitTask(qr().cancelCurrentSession()); // nothing made yet: nothing written
        QVERIFY(log.lines().isEmpty());

        // A request whose document was never stored stays current.
        const QString unsaved = qr().generateQRAuthData().value("sessionId").toString();
        // Unlike saving, a failed cancellation does not throw: the task ends normally and the
        // failure shows only in the log. The id is kept.
        awaitTask(qr().cancelCurrentSession());
        QCOMPARE(log.startingWith("❌ Failed to cancel QR session: ").size(), 1);
        QCOMPARE(qr().currentSessionId().value(), unsaved);

        // After an approval the next cancellation still marks the document; the approval's time
        // stays, the approver's data goes with the request's use.
        const QString uid = signIn();
        const QString id = storedPayload().value("sessionId").toString();
        awaitTask(qr().approveQRAuth(id, {{"uid", uid}}));
        log.clear();
        awaitTask(qr().cancelCurrentSession());
        QCOMPARE(log.lines(), QStringList{"🚫 QR session cancelled"});
        QVERIFY(!qr().currentSessionId());
        const QVariantMap data = stored(id).data();
        QCOMPARE(data.value("status").toString(), QStringLiteral("cancelled"));
        QVERIFY(data.contains("cancelledAt") && data.contains("approvedAt"));
        QVERIFY(!data.contains("userData") && !data.contains("approvedBy"));
    }

    // An approved request is read only by its desktop and its approver: another device that scans
    // the code is told that it has been used, as for any decided request.
    void anApprovedRequestScannedElsewhereIsUsed()
    {
        const QRLoginPayload payload = storedPayload();
        const QString id = payload.value("sessionId").toString();
        // The reset must come before the work as another installation. A service kept from before
        // would go on acting as the desktop, which is allowed to read the approved request.
        core::resetSingletons(); // the services hold the installation's backend clients
        m_backend->useInstallation("phone");
        awaitTask(qr().approveQRAuth(id, {{"uid", signIn()}}));
        core::resetSingletons();
        m_backend->useInstallation("other");
        // A different number gives a different user. The approver's own number would sign in
        // someone who may read the request.
        m_backend->signInWithPhone("+905559998877");
        QCOMPARE(failureOf(qr().validateQRCode(QRAuthService::payloadText(payload))),
                 validationFailure("QR kod zaten kullanılmış"));
    }

    void approvedUserData_data()
    {
        QTest::addColumn<QVariant>("userData");
        QTest::addColumn<QString>("failure");
        const QString long256(256, 'a');
        QTest::newRow("full") << QVariant(QVariantMap{{"uid", "u"},
                                                      {"firstName", "A"},
                                                      {"lastName", "B"},
                                                      {"username", "ab"},
                                                      {"phoneNumber", "+90"},
                                                      {"email", "a@b.c"}})
                              << QString();
        QTest::newRow("missing and null entries")
            << QVariant(QVariantMap{{"uid", "u"}, {"email", QVariant::fromValue(nullptr)}}) << QString();
        QTest::newRow("256 characters") << QVariant(QVariantMap{{"firstName", long256}}) << QString();
        QTest::newRow("257 characters") << QVariant(QVariantMap{{"firstName", long256 + "a"}})
                                        << "Exception: Geçersiz kullanıcı bilgisi: firstName";
        QTest::newRow("number") << QVariant(QVariantMap{{"phoneNumber", 905551112233LL}})
                                << "Exception: Geçersiz kullanıcı bilgisi: phoneNumber";
        QTest::newRow("map") << QVariant(QVariantMap{{"uid", QVariantMap{{"x", 1}}}})
                             << "Exception: Geçersiz kullanıcı bilgisi: uid";
        QTest::newRow("not a map") << QVariant(QStringLiteral("user")) << "Exception: Onay kullanıcı bilgisi içermiyor";
        QTest::newRow("absent") << QVariant() << "Exception: Onay kullanıcı bilgisi içermiyor";
    }
    void approvedUserData()
    {
        QFETCH(QVariant, userData);
        QFETCH(QString, failure);
        const QDateTime at(QDate(2025, 3, 1), QTime(9, 30));
        try {
            const UserProfileRecord record = QRAuthService::userRecordFromApproval(userData, at);
            QVERIFY2(failure.isEmpty(), "no failure");
            // The record has nine entries whatever was given. Since value() also returns null for
            // an absent key, this count is what shows that missing details are stored as null
            // entries and not left out.
            QCOMPARE(record.size(), 9);
            const QVariantMap given = userData.toMap();
            for (const char *key : {"firstName", "lastName", "username", "phoneNumber", "email", "uid"}) {
                if (given.value(key).typeId() == QMetaType::QString)
                    QCOMPARE(record.value(key), given.value(key));
                else
                    QVERIFY(record.value(key).isNull());
            }
            QCOMPARE(record.value("joinDate").toString(), QStringLiteral("2025-03-01T09:30:00.000"));
        } catch (const Failure &caught) {
            // Rows that should succeed have an empty failure text, so an unexpected exception
            // fails here too.
            QCOMPARE(caught.toString(), failure);
        }
    }

    // Only the four words this application writes are statuses; anything else is left alone.
    void statusWords_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("status");
        QTest::newRow("pending") << QVariant("pending") << int(QRSessionStatus::pending);
        QTest::newRow("approved") << QVariant("approved") << int(QRSessionStatus::approved);
        QTest::newRow("rejected") << QVariant("rejected") << int(QRSessionStatus::rejected);
        QTest::newRow("cancelled") << QVariant("cancelled") << int(QRSessionStatus::cancelled);
        QTest::newRow("capitalised") << QVariant("Approved") << int(QRSessionStatus::unknown);
        QTest::newRow("number") << QVariant(1) << int(QRSessionStatus::unknown);
        QTest::newRow("missing") << QVariant() << int(QRSessionStatus::unknown);
    }
    void statusWords()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, status);
        const QRLoginRequest request = QRLoginRequest::fromDocument("id", {{"status", stored}});
        QCOMPARE(int(request.status), status);
        // Checks the way back from status to word. Many stored values map to unknown, so it has no
        // single word to compare with.
        if (request.status != QRSessionStatus::unknown)
            QCOMPARE(QVariant(backend::qr_sessions::statusWord(request.status)), stored);
    }

    void listeningSeesTheDecision()
    {
        const QString uid = signIn();
        const QString id = storedPayload().value("sessionId").toString();
        QStringList statuses;
        // Locals are destroyed in reverse order: the subscription, this context, then the list,
        // which the callback writes by reference and which therefore outlives both.
        QObject context;
        backend::ListenerRegistration subscription =
            qr().listenToQRSession(id, &context, [&](const QRLoginRequest &request) {
                statuses << backend::qr_sessions::statusWord(request.status);
            });
        // Waits for the first snapshot before approving. Without the wait the listener might first
        // see the request already approved, and "pending" would be missing from the list.
        QTRY_COMPARE(statuses, QStringList{"pending"});
        awaitTask(qr().approveQRAuth(id, {{"uid", uid}}));
        QTRY_COMPARE(statuses, (QStringList{"pending", "approved"}));
    }
};

// Runs the tests with a QCoreApplication, which gives the event loop that the waiting checks need
// without a display. The .moc include below is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(QRAuthServiceTest)
#include "test_qr_auth_service.moc"
