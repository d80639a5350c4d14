// The administration service: the administrator check, the administration API client against a
// loopback server (statistics with the store fallback, alerts and the root probe, activities,
// wallet decisions) and the moderation and maintenance actions on the real store.
#include <QtTest>

#include "await_task.h"
#include "core/singleton.h"
#include "core/http_client.h"
#include "http_fixture_server.h"
#include "log_capture.h"
#include "foundation/scheduler.h"
#include "services/admin_service.h"
#include "backend_test_fixture.h"

using namespace backend;
using nlohmann::ordered_json;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

// What the administration calls carry in `admin-token`: the signed-in person's current ID token
// (none when signed out).
inline QByteArray credential()
{
    // Asked before the token so that `getIdToken()` is not called with nobody signed in; the
    // caller then compares the header with an empty array.
    if (!backend::Auth::instance().currentUser())
        return QByteArray();
    // The token is fetched at the moment of the comparison, not remembered from the call under
    // test. A test that signs out or signs someone else in between the call and the check would
    // therefore compare with the wrong value. Latin-1 because the recorded headers are bytes.
    return test_support::awaitTask(backend::Auth::instance().getIdToken()).toLatin1();
}

// The full text is compared, not a part of it, so a change of wording in the store's refusal shows
// up in the moderation test that uses it.
const QString denied =
    "[cloud_firestore/permission-denied] The caller does not have permission to execute the specified operation.";

// Builds the envelope the service expects around a payload: `{{"logs", []}}` becomes
// `{"success":true,"data":{"logs":[]}}`. It serves the message and community replies as well as
// the statistics. Replies that must break the envelope are written out as raw text instead.
QByteArray statsBody(const ordered_json &data)
{
    return QByteArray::fromStdString(ordered_json{{"success", true}, {"data", data}}.dump());
}

// Keeps the order of the alerts, so a comparison with a list checks both which alerts were raised
// and in what sequence. An alert without an id shows up as an empty string and is not dropped.
QStringList alertIds(const QList<SystemAlert> &alerts)
{
    QStringList ids;
    for (const SystemAlert &alert : alerts)
        ids << alert.value("id").toString();
    return ids;
}

} // namespace

// Qt Test calls the private slots: `init` and `cleanup` run around each case, and around each row
// of a case that has a `_data` slot, so no row sees the documents or requests of another. Cases
// seed the store through `console()`, call the service, then look at the returned value, the
// requests the server recorded, the stored documents or the captured log. Deadlines run on the
// manual clock, so a case that waits for one has to advance it.
class TestAdminService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // This and `m_backend` are borrowed from `m_fixture`: `init` sets them, and they dangle once
    // `cleanup` resets the fixture. Don't delete them or use them outside a case.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    // Held apart from the fixture so that a case can take the server away early, as the refused
    // connection case does; resetting the empty pointer again in `cleanup` does no harm.
    std::unique_ptr<HttpFixtureServer> m_server;
    // `apiSettings()` hands out a reference to settings that outlive a case, so the values found
    // at the start are kept here and written back at the end.
    AdminService::ApiSettings m_savedSettings;

    // Looked up at each use and not stored, because `cleanup` resets the singletons between cases.
    AdminService &service() { return AdminService::instance(); }

    // Signs a person in and then writes their `admins/<uid>` document with `isActive` true, which
    // is what the administrator check reads. The write goes through `console()`, since
    // `firestore()` acts as the signed-in person and is held to the store's rules. Returns the
    // uid, which the moderation actions put into their records.
    QString signInAsAdmin()
    {
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        awaitTask(m_backend->console().doc("admins/" + uid).set({{"isActive", true}}));
        return uid;
    }

    // Runs an action while moving the manual clock a second at a time until it ends.
    void runAdvancing(QCoro::Task<void> task)
    {
        // `done` and `error` live in this frame and are written by the coroutine below through
        // references, so they are declared before it starts.
        bool done = false;
        std::exception_ptr error;
        // The lambda captures nothing and takes what it needs as parameters: a coroutine's
        // parameters are kept in its own frame, while captures would stay in the lambda object.
        // The task is moved in, so the coroutine owns the action it waits for.
        auto watch = [](QCoro::Task<void> task, bool &done, std::exception_ptr &error) -> QCoro::Task<void> {
            try {
                co_await task;
            } catch (...) {
                // The exception is stored and not let out here, so that `done` is set on both
                // endings and the loop below stops for a failed action too.
                error = std::current_exception();
            }
            done = true;
        };
        // A QCoro task starts running at once, so the action has already gone as far as its first
        // real wait when this line returns. The handle is kept to the end of the function.
        QCoro::Task<void> watching = watch(std::move(task), done, error);
        // A second of the clock is moved only once the action waits on it; between its waits it
        // works against the store, which takes what it takes on a loaded machine.
        for (int i = 0; i < 500 && !done; ++i) {
            // Runs the event loop until the action has ended or something is waiting on the clock.
            // If neither happens in 30 s of real time, the loop is left and the check on `done`
            // below reports it.
            if (!QTest::qWaitFor([&] { return done || m_clock->pendingCount() > 0; }, 30000))
                break;
            // The wait also returns when the action has just ended, and then the clock must stay
            // where it is. An action with a 3 s delay takes three turns; the 500 turns allow for
            // 500 s of clock time.
            if (!done)
                m_clock->advance(1000);
        }
        QVERIFY(done);
        // Thrown on only after the check on `done`, so an action that failed does not look like
        // one that ended normally.
        if (error)
            std::rethrow_exception(error);
    }

private slots:
    // The order matters: the clock and the backend come out of the fixture, the server must exist
    // before its address can go into the settings, and the old settings must be saved before they
    // are overwritten.
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        m_server = std::make_unique<HttpFixtureServer>();
        m_savedSettings = AdminService::apiSettings();
        // Both addresses lead to the same loopback server but differ in their path prefix, so a
        // call sent to the second one would not be met by the replies registered under `/api`.
        AdminService::apiSettings() = {m_server->baseUrl() + "/api", m_server->baseUrl() + "/suspend/api"};
    }
    void cleanup()
    {
        // The singletons go first, while the clock, the backend and the server they were working
        // with still exist; the fixture that owns the first two goes last.
        core::resetSingletons();
        AdminService::apiSettings() = m_savedSettings;
        m_server.reset();
        m_fixture.reset();
    }

    // ---- the administrator check ----

    void isAdminReadsTheActiveFlag_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariantMap>("document"); // empty: none
        QTest::addColumn<bool>("expected");
        // The document is active in this row, so the expected false comes from being signed out
        // and from nothing else.
        QTest::newRow("signed out") << false << QVariantMap{{"isActive", true}} << false;
        QTest::newRow("no document") << true << QVariantMap() << false;
        QTest::newRow("isActive true") << true << QVariantMap{{"isActive", true}} << true;
        QTest::newRow("isActive false") << true << QVariantMap{{"isActive", false}} << false;
        // Only the boolean counts: the text "true" is not converted, and in the next row a `role`
        // does not stand in for the missing flag.
        QTest::newRow("isActive the text true") << true << QVariantMap{{"isActive", "true"}} << false;
        QTest::newRow("no isActive") << true << QVariantMap{{"role", "admin"}} << false;
    }
    void isAdminReadsTheActiveFlag()
    {
        QFETCH(bool, signedIn);
        QFETCH(QVariantMap, document);
        QFETCH(bool, expected);
        // Signs in for the signed-out row as well, since the document's path needs a uid.
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        if (!document.isEmpty())
            awaitTask(m_backend->console().doc("admins/" + uid).set(document));
        // Signing out comes after the document is written, so the account has its active document
        // and only the session is missing.
        if (!signedIn)
            awaitTask(m_backend->auth().signOut());
        QCOMPARE(awaitTask(service().isAdmin()), expected);
    }

    // ---- statistics ----

    void statisticsComeFromTheApi()
    {
        signInAsAdmin();
        LogCapture log;
        // Most counters are left out on purpose: the result must still hold its full set of keys,
        // with 0 for what the reply does not name.
        m_server->respond("/api/admin/stats", 200,
                          statsBody({{"database", {{"totalUsers", 7}, {"totalCommunities", 2}, {"totalMessages", 40}}},
                                     {"messages", {{"messagesLast24h", 5}, {"totalDeletes", 3}}},
                                     {"communities", {{"totalJoins", 9}, {"leavesLast24h", 1}}}}));
        const DashboardStatistics stats = awaitTask(service().getDashboardStatistics());
        // The list is compared in order, so the statistics must keep the order in which they were
        // filled in. The log line checked further down prints them in that same order.
        QCOMPARE(stats.keys(),
                 (QStringList{"totalUsers", "totalCommunities", "totalChannels", "totalMembers", "totalMessages",
                              "dailyMessages", "weeklyMessages", "totalEdits", "totalDeletes", "totalJoins",
                              "totalLeaves", "joinsToday", "leavesToday"}));
        QCOMPARE(stats.value("totalUsers").toLongLong(), 7);
        QCOMPARE(stats.value("totalMessages").toLongLong(), 40);
        // The names change on the way: `messagesLast24h` in the reply becomes `dailyMessages`, and
        // `leavesLast24h` becomes `leavesToday`.
        QCOMPARE(stats.value("dailyMessages").toLongLong(), 5);
        QCOMPARE(stats.value("weeklyMessages").toLongLong(), 0); // missing counts 0
        QCOMPARE(stats.value("leavesToday").toLongLong(), 1);
        QCOMPARE(
            log.startingWith("📊 Dashboard statistics loaded from API: {totalUsers: 7, totalCommunities: 2,").size(), 1);
        const HttpFixtureServer::Request request = m_server->requestsTo("/api/admin/stats").first();
        QCOMPARE(request.header("admin-token"), credential());
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    }

    void statisticsFallBackToTheStore_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLead");
        // A refused status and an unusable body both end in the fallback but are logged
        // differently, hence the lead text in each row.
        QTest::newRow("500") << 500 << QByteArray("{}") << "⚠️ API failed, falling back to Firebase";
        // `12.0` is written into the JSON as a floating-point number, and the service takes only
        // whole-number counters. The whole reply is then given up, not just this one counter.
        QTest::newRow("a counter of 12.0") << 200 << statsBody({{"database", {{"totalUsers", 12.0}}}})
                                           << "❌ Failed to load dashboard statistics from API: ";
        QTest::newRow("no data") << 200 << QByteArray(R"({"success":true})")
                                 << "❌ Failed to load dashboard statistics from API: ";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "❌ Failed to load dashboard statistics from API: ";
    }
    void statisticsFallBackToTheStore()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLead);
        signInAsAdmin(); // the dashboard, and so its fallback, is an administrator's
        LogCapture log;
        for (const char *id : {"u1", "u2", "u3"})
            awaitTask(m_backend->console().collection("users").doc(id).set({{"uid", id}}));
        awaitTask(m_backend->console().doc("communities/c1").set({{"name", "Kod"}}));
        // Taken from the manual clock, so the ages below are exact. 3600000 ms is 1 h and lies
        // inside the last day; 90000000 ms is 25 h and lies outside it, so one of the two messages
        // counts as daily.
        const qint64 now = m_clock->nowMs();
        awaitTask(m_backend->console()
                      .doc("messages/recent")
                      .set({{"timestamp", QVariant::fromValue(Timestamp(now - 3600000))}}));
        awaitTask(m_backend->console()
                      .doc("messages/old")
                      .set({{"timestamp", QVariant::fromValue(Timestamp(now - 90000000))}}));
        m_server->respond("/api/admin/stats", status, body);

        const DashboardStatistics stats = awaitTask(service().getDashboardStatistics());
        // The three figures the fallback counts come first. The remaining keys are still there,
        // which makes 13 as with the API, so the dashboard gets the same set from either source.
        QCOMPARE(stats.keys().mid(0, 3), (QStringList{"totalUsers", "totalCommunities", "dailyMessages"}));
        QCOMPARE(stats.size(), 13);
        QCOMPARE(stats.value("totalUsers").toLongLong(), 3);
        QCOMPARE(stats.value("totalCommunities").toLongLong(), 1);
        QCOMPARE(stats.value("dailyMessages").toLongLong(), 1);
        // Two messages are stored, yet the total is 0: the fallback counts only those of the last
        // day and leaves this figure at zero.
        QCOMPARE(stats.value("totalMessages").toLongLong(), 0);
        QCOMPARE(log.startingWith(logLead).size(), 1);
        QCOMPARE(
            log.startingWith("📊 Fallback statistics loaded: {totalUsers: 3, totalCommunities: 1, dailyMessages: 1,")
                .size(),
            1);
    }

    // ---- alerts and the root probe ----

    void alertRules_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("firstDescription");
        // Ten messages in the last day keep `low_activity` from being raised, so each row that
        // adds this shows its own rule alone. The last row leaves it out: a missing count is 0 and
        // raises that alert.
        const QString busy = R"("messagesLast24h":10)";
        QTest::newRow("29 of 100 deleted") << R"({"messages":{"totalMessages":100,"totalDeletes":29,)" + busy + "}}"
                                           << QStringList{"high_deletion_rate"} << "Mesajların %29'i silindi";
        // The limit itself does not count: 10 of 100 is exactly a tenth and raises nothing.
        QTest::newRow("exactly a tenth") << R"({"messages":{"totalMessages":100,"totalDeletes":10,)" + busy + "}}"
                                         << QStringList{} << "";
        // 25 of 200 is 12.5 %, over the limit, and the text shows 12 and not 13.
        QTest::newRow("25 of 200") << R"({"messages":{"totalMessages":200,"totalDeletes":25,)" + busy + "}}"
                                   << QStringList{"high_deletion_rate"} << "Mesajların %12'i silindi";
        // With no messages there is no share to work out, so the deletions raise nothing and
        // nothing is divided by zero.
        QTest::newRow("deletes of no messages")
            << R"({"messages":{"totalMessages":0,"totalDeletes":5,)" + busy + "}}" << QStringList{} << "";
        QTest::newRow("51 joins") << R"({"communities":{"joinsLast24h":51},"messages":{)" + busy + "}}"
                                  << QStringList{"rapid_growth"} << "Son 24 saatte 51 yeni üye katıldı";
        QTest::newRow("50 joins") << R"({"communities":{"joinsLast24h":50},"messages":{)" + busy + "}}" << QStringList{}
                                  << "";
        // Unlike deletions without messages, leaves without joins do raise the alert. In the next
        // row the same 11 leaves are 5 % of 220 joins and raise none.
        QTest::newRow("11 leaves of 0 joins")
            << R"({"communities":{"leavesLast24h":11,"totalJoins":0},"messages":{)" + busy + "}}"
            << QStringList{"high_leave_rate"} << "Son 24 saatte 11 üye ayrıldı";
        QTest::newRow("11 leaves of 220 joins")
            << R"({"communities":{"leavesLast24h":11,"totalJoins":220},"messages":{)" + busy + "}}" << QStringList{}
            << "";
        QTest::newRow("nothing at all") << "{}" << QStringList{"low_activity"}
                                        << "Son 24 saatte sadece 0 mesaj gönderildi";
    }
    void alertRules()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, ids);
        QFETCH(QString, firstDescription);
        // The payload is joined in as raw text, so a row can leave out whole sections. The root
        // answers 200 here, which keeps the probe from adding an alert of its own.
        m_server->respond("/api/admin/stats", 200, R"({"success":true,"data":)" + data.toUtf8() + "}");
        m_server->respond("/", 200, "{}");
        const QList<SystemAlert> alerts = awaitTask(service().getSystemAlerts());
        QCOMPARE(alertIds(alerts), ids);
        // `first()` needs a non-empty list, and the rows without alerts have no description to
        // compare.
        if (!ids.isEmpty())
            QCOMPARE(alerts.first().value("description").toString(), firstDescription);
        // The probe asks the server's root, without the token.
        const QList<HttpFixtureServer::Request> probes = m_server->requestsTo("/");
        QCOMPARE(probes.size(), 1);
        QVERIFY(!probes.first().headers.contains("admin-token"));
    }

    void probeOutcomes()
    {
        // A hundred messages in the last day and no other counter raise no rule, so whatever alert
        // appears in the first two parts comes from the probe.
        const QByteArray quiet = statsBody({{"messages", {{"messagesLast24h", 100}}}});
        m_server->respond("/api/admin/stats", 200, quiet);

        m_server->respond("/", 404, "{}");
        QCOMPARE(alertIds(awaitTask(service().getSystemAlerts())), QStringList{"api_connectivity"});

        // A probe answered after 6 s: the 5 s deadline on the scheduler gives up first.
        m_server->respond("/", 200, "{}", 6000);
        // Started but not awaited: the deadline runs on the manual clock, and awaiting here would
        // leave nobody to move it.
        QCoro::Task<QList<SystemAlert>> slow = service().getSystemAlerts();
        // Two, because the 404 case above has already sent one probe. Waiting for the request
        // makes sure the call is under way before the clock moves.
        QTRY_COMPARE(m_server->requestsTo("/").size(), 2);
        m_clock->advance(5000);
        QCOMPARE(alertIds(awaitTask(std::move(slow))), QStringList{"api_timeout"});

        // A statistics reply of 500: no rule alerts, the probe alone decides.
        m_server->respond("/api/admin/stats", 500, "{}");
        m_server->respond("/", 200, "{}");
        QCOMPARE(alertIds(awaitTask(service().getSystemAlerts())), QStringList{});
    }

    // A server that takes the call and never answers: every administration call ends after 30 s
    // on the scheduler with the neutral result, and nothing is left waiting.
    void everyCallHasTheThirtySecondLimit()
    {
        LogCapture log;
        // The replies are held back for 3600000 ms, an hour, far beyond the limit, so each call
        // can only end by its deadline.
        for (const char *path : {"/api/admin/stats", "/api/admin/payment-requests", "/api/admin/wallet-stats",
                                 "/api/admin/payment-requests/p1/approve"})
            m_server->respond(path, 200, R"({"success":true,"data":[]})", 3'600'000);
        QCoro::Task<QList<WalletRecord>> listing = service().getPaymentRequests();
        QCoro::Task<WalletRecord> stats = service().getWalletStats();
        QCoro::Task<bool> approving = service().approvePaymentRequest("p1");
        QCoro::Task<AdminService::HttpReply> raw = service().send("GET", AdminService::apiUrl("/admin/stats"));
        // The four calls run side by side. They must have reached the server before the clock is
        // moved, or a deadline set later would count from the later time.
        QTRY_COMPARE(m_server->requests().size(), 4);
        // One millisecond short of the limit nothing may have ended; the single millisecond after
        // that ends the four calls together.
        m_clock->advance(AdminService::callTimeoutMs - 1);
        QVERIFY(!listing.isReady() && !stats.isReady() && !approving.isReady() && !raw.isReady());
        m_clock->advance(1);
        // Each public call turns the timeout into its neutral value: an empty list, zero figures,
        // false. Only the raw `send` passes the exception on to its caller.
        QVERIFY(awaitTask(std::move(listing)).isEmpty());
        QCOMPARE(awaitTask(std::move(stats))["totalBalance"], 0.0);
        QVERIFY(!awaitTask(std::move(approving)));
        QCOMPARE(failureOf(std::move(raw)),
                 QString("Exception: TimeoutException after 0:00:30.000000: Future not completed"));
        QCOMPARE(
            log.startingWith("❌ Failed to fetch payment requests: Exception: TimeoutException after 0:00:30").size(),
            1);
    }

    // One address rule with the profile's payment request: https anywhere, plain http only here.
    void addressesFollowTheOneRule_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https elsewhere") << "https://admin.example.com/api" << true;
        QTest::newRow("http elsewhere") << "http://admin.example.com/api" << false;
        QTest::newRow("ftp here") << "ftp://127.0.0.1/api" << false;
        QTest::newRow("no host") << "http:///api" << false;
        // Plain http is accepted for the three spellings of the local machine, and a port makes no
        // difference.
        QTest::newRow("http to localhost") << "http://localhost:3001/api" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:3001/api" << true;
        QTest::newRow("http to ::1") << "http://[::1]:3001/api" << true;
    }
    void addressesFollowTheOneRule()
    {
        QFETCH(QString, base);
        QFETCH(bool, allowed);
        // `checkAddress` returns nothing and reports a refusal by throwing, so passing means that
        // no `CallFailure` arrived.
        bool passes = true;
        try {
            core::http::checkAddress(QUrl(base));
        } catch (const core::http::CallFailure &) {
            passes = false;
        }
        QCOMPARE(passes, allowed);
        if (!allowed) {
            // A refused address is also tried through the service, whose message differs. Allowed
            // addresses are not sent to, as nothing here answers for them. `cleanup` puts the
            // changed setting back.
            AdminService::apiSettings().baseUrl = base;
            QCOMPARE(failureOf(service().send("GET", AdminService::apiUrl("/admin/stats"))),
                     QString("Exception: Invalid administration address"));
        }
    }

    void refusedConnectionGivesOnlyTheServiceError()
    {
        LogCapture log;
        m_server.reset(); // nothing listens on that port any more
        // A server that cannot be reached gives the one service alert, without `low_activity` or a
        // probe alert beside it. That differs from a server answering 500, which raises no alert
        // by itself.
        const QList<SystemAlert> alerts = awaitTask(service().getSystemAlerts());
        QCOMPARE(alertIds(alerts), QStringList{"service_error"});
        QCOMPARE(alerts.first().value("severity").toString(), QString("high"));
        QCOMPARE(alerts.first().value("title").toString(), QString("Servis Hatası"));
        QVERIFY(alerts.first().value("description").toString().startsWith("Admin servisi çalışmıyor: Exception: "));
        QCOMPARE(log.startingWith("❌ Failed to load system alerts: ").size(), 1);
        // The log must not show the token. The empty case is let through first because any text
        // contains the empty string, and the second half would then fail for someone signed out.
        QVERIFY(credential().isEmpty() || !log.lines().join('\n').contains(QString::fromLatin1(credential())));
    }

    // ---- recent activity ----

    void activitiesAreOrderedNewestFirstAndCapped()
    {
        ordered_json messages = ordered_json::array();
        // The times run from 09:00 to 09:06 by index. The cut to five comes before the sorting, so
        // m5 and m6 are dropped although they are newer than m3 and m4.
        for (int i = 0; i < 7; ++i) // only the first 5 count
            messages.push_back({{"id", "m" + std::to_string(i)},
                                {"type", "message_sent"},
                                {"username", "ali"},
                                {"messageId", "mid" + std::to_string(i)},
                                {"timestamp", "2025-01-15T09:0" + std::to_string(i) + ":00"}});
        messages[1]["timestamp"] = "2025-01-15T11:00:00"; // the newest
        messages[2].erase("timestamp");                   // counts as the epoch start
        ordered_json communities = ordered_json::array();
        communities.push_back({{"id", "c0"},
                               {"type", "member_joined"},
                               {"username", "veli"},
                               {"timestamp", "2025-01-15T10:00:00"},
                               {"communityId", "k1"}});
        communities.push_back({{"id", "c1"},
                               {"type", "community_created"},
                               {"communityName", "Kod"},
                               {"timestamp", "2025-01-15T09:00:00"}}); // ties with m0: message first
        m_server->respond("/api/admin/messages", 200, statsBody({{"logs", messages}}));
        m_server->respond("/api/admin/communities", 200, statsBody({{"logs", communities}}));

        const QList<ActivityItem> items = awaitTask(service().getRecentActivities());
        QStringList ids;
        for (const ActivityItem &item : items)
            ids << item.value("id").toString();
        // By time: m1 at 11:00, c0 at 10:00, m4 at 09:04, m3 at 09:03, then m0 and c1 both at
        // 09:00 in the order they were added, and m2 without a time at the end.
        QCOMPARE(ids, (QStringList{"m1", "c0", "m4", "m3", "m0", "c1", "m2"}));
        QCOMPARE(items[0].keys(), (QStringList{"id", "type", "description", "time", "messageId"}));
        QCOMPARE(items[1].keys(), (QStringList{"id", "type", "description", "time", "communityId"}));
        // The two spaces are expected: c0 carries no `communityName`, and the empty name leaves
        // its surrounding blanks in the sentence.
        QCOMPARE(items[1].value("description").toString(), QString("veli  topluluğuna katıldı"));
        // Holds only while the service's present time lies from 12:00 to just before 13:00 on that
        // day, as whole hours are counted.
        QCOMPARE(items[0].value("time").toString(), QString("1 saat önce"));
        // A missing time sorts as the oldest but is shown as unknown, not as a date in 1970.
        QCOMPARE(items[6].value("time").toString(), QString("Bilinmiyor"));
        // Ten entries are asked for although only five are used.
        QCOMPARE(m_server->requestsTo("/api/admin/messages").first().query.queryItemValue("limit"), QString("10"));
    }

    void oneBadTimestampEmptiesTheActivities()
    {
        LogCapture log;
        m_server->respond("/api/admin/messages", 200,
                          statsBody({{"logs", {{{"id", "m0"}, {"timestamp", "gestern"}}}}}));
        // A good reply is registered for the second call too, so its absence from the requests
        // shows that the service stopped, not that the server had no answer.
        m_server->respond("/api/admin/communities", 200, statsBody({{"logs", ordered_json::array()}}));
        QVERIFY(awaitTask(service().getRecentActivities()).isEmpty());
        QCOMPARE(log.startingWith("❌ Failed to load recent activities from API: ").size(), 1);
        QVERIFY(m_server->requestsTo("/api/admin/communities").isEmpty()); // a failure skips the second call
    }

    void activityDescriptions()
    {
        // Both names are given to show which one wins: the one inside `userInfo` goes before the
        // plain `username`.
        QCOMPARE(AdminService::_getActivityDescription(
                     {{"type", "message_edited"}, {"userInfo", {{"username", "ayşe"}}}, {"username", "x"}}),
                 QString("ayşe mesajını düzenledi"));
        QCOMPARE(AdminService::_getActivityDescription({{"type", "member_left"}, {"communityName", "Kod"}}),
                 QString("Bilinmeyen Kod topluluğundan ayrıldı"));
        // An entry without a type still gets a text, with nothing after the colon where the type
        // would stand.
        QCOMPARE(AdminService::_getActivityDescription(ordered_json::object()), QString("Bilinmeyen aktivite: "));
    }

    void formatTimestampBoundaries_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59 s") << qint64(59) << "Az önce";
        QTest::newRow("60 s") << qint64(60) << "1 dakika önce";
        // Units are cut off, not rounded: one minute short of a full day still reads as 23 hours,
        // and 6 days 23 hours as 6 days.
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23 saat önce";
        QTest::newRow("6 d 23 h") << qint64(6 * 86400 + 23 * 3600) << "6 gün önce";
        // From seven days on the date itself is shown: 15 January less 7 days is 8/1/2025, day
        // before month and without leading zeros.
        QTest::newRow("7 d") << qint64(7 * 86400) << "8/1/2025";
        // A time ahead of the present counts as just now and gives no negative age.
        QTest::newRow("10 min ahead") << qint64(-600) << "Az önce";
    }
    void formatTimestampBoundaries()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2025, 1, 15), QTime(12, 0));
        // The present is passed in, so the result depends on neither the manual clock nor the
        // machine's clock.
        QCOMPARE(AdminService::_formatTimestamp(isoLocalText(now.addSecs(-ageSeconds)), now), expected);
    }
    void formatTimestampKinds()
    {
        const QDateTime now(QDate(2025, 1, 15), QTime(12, 0));
        QCOMPARE(AdminService::_formatTimestamp(QVariant(), now), QString("Bilinmiyor"));
        // A value that is neither text nor a timestamp reads as unknown, as a missing one does.
        // Text that cannot be parsed throws instead, at the end of this case, and that is what
        // empties the activity list above.
        QCOMPARE(AdminService::_formatTimestamp(42, now), QString("Bilinmiyor"));
        QCOMPARE(AdminService::_formatTimestamp(QVariant::fromValue(Timestamp::fromDateTime(now.addSecs(-7200))), now),
                 QString("2 saat önce"));
        QCOMPARE(AdminService::_formatTimestamp("2024-03-05T10:00:00", now), QString("5/3/2024"));
        QVERIFY_THROWS_EXCEPTION(Failure, AdminService::_formatTimestamp("yesterday", now));
    }

    // ---- wallet ----

    void decisionReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expected");
        QTest::newRow("success true") << 200 << QByteArray(R"({"success":true})") << true;
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false})") << false;
        QTest::newRow("empty object") << 200 << QByteArray("{}") << false;
        // The status goes before the body: the reply claims success, but a 404 still means the
        // decision failed.
        QTest::newRow("404") << 404 << QByteArray(R"({"success":true})") << false;
        QTest::newRow("not JSON") << 200 << QByteArray("ok") << false;
        // As with the administrator flag, the text "true" is not taken for the boolean.
        QTest::newRow("success the text true") << 200 << QByteArray(R"({"success":"true"})") << false;
    }
    void decisionReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, expected);
        // "a/b c+d" travels as one encoded segment (the fixture shows paths decoded).
        QCOMPARE(AdminService::apiUrl("/admin/payment-requests/" + *AdminService::pathSegment("a/b c+d") + "/approve")
                     .toEncoded(),
                 (m_server->baseUrl() + "/api/admin/payment-requests/a%2Fb%20c%2Bd/approve").toUtf8());
        // Registered in decoded form, which cannot tell an encoded slash inside the id from one
        // that separates segments. That is why the encoded address is compared separately above.
        m_server->respond("/api/admin/payment-requests/a/b c+d/approve", status, body);
        m_server->respond("/api/admin/payment-requests/a/b c+d/reject", status, body);
        QCOMPARE(awaitTask(service().approvePaymentRequest("a/b c+d")), expected);
        QCOMPARE(awaitTask(service().rejectPaymentRequest("a/b c+d")), expected);
        // One request for each of the two decisions, so a failed reply is not followed by a second
        // attempt.
        QCOMPARE(m_server->requests().size(), 2);
        for (const HttpFixtureServer::Request &request : m_server->requests()) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.header("admin-token"), credential());
            QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        }
    }

    void emptyAndDotIdsSendNothing()
    {
        LogCapture log;
        // None of these can stand as one path segment: an empty id leaves a gap, and dots are
        // resolved away, so that `payment-requests/../approve` would end up as `admin/approve`.
        // The service has to refuse them before anything is sent.
        for (const QString &id : {QString(), QString("."), QString("..")})
            QVERIFY(!awaitTask(service().approvePaymentRequest(id)));
        QVERIFY(!awaitTask(service().rejectPaymentRequest("..")));
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(log.startingWith("❌ Failed to approve payment request: ").size(), 3);
        QCOMPARE(log.startingWith("❌ Failed to reject payment request: ").size(), 1);
    }

    void walletStatsWithoutAnObjectAreZero()
    {
        // The data is a list where an object is expected, so the zero figures are returned.
        m_server->respond("/api/admin/wallet-stats", 200, R"({"success":true,"data":[1,2]})");
        QCOMPARE(
            awaitTask(service().getWalletStats()),
            (ordered_json{
                {"totalBalance", 0.0}, {"pendingRequests", 0}, {"completedTransactions", 0}, {"dailyVolume", 0.0}}));
        // An object is passed on as it came: the figures it leaves out are not filled in with
        // zeros.
        m_server->respond("/api/admin/wallet-stats", 200, R"({"success":true,"data":{"totalBalance":12.5}})");
        QCOMPARE(awaitTask(service().getWalletStats()), (ordered_json{{"totalBalance", 12.5}}));
        // One entry that is not an object empties the whole list, including the valid entry before
        // it.
        m_server->respond("/api/admin/payment-requests", 200, R"({"success":true,"data":[{"id":"p1"},3]})");
        QVERIFY(awaitTask(service().getPaymentRequests()).isEmpty());
    }

    // ---- moderation on the store ----

    void banAndUnbanWriteTheFieldsAndTheLog()
    {
        const QString admin = signInAsAdmin();
        awaitTask(m_backend->console().doc("users/target").set({{"uid", "target"}, {"firstName", "Can"}}));
        // The manual clock stands still unless advanced, so the expiry can be compared to the
        // millisecond: seven days are 604800000 ms after this value.
        const qint64 now = m_clock->nowMs();
        awaitTask(service().banUser("target", std::chrono::days(7), ""));
        DocumentSnapshot user = awaitTask(m_backend->firestore().doc("users/target").get());
        QCOMPARE(user.get("isBanned"), QVariant(true));
        QCOMPARE(user.get("bannedBy").toString(), admin);
        QCOMPARE(user.get("banReason").toString(), QString(""));
        QCOMPARE(user.get("banDuration").toLongLong(), 7);
        QCOMPARE(user.get("banExpiresAt").value<Timestamp>().toMSecsSinceEpoch(), now + 7 * 86400000LL);
        QVERIFY(user.get("bannedAt").canConvert<Timestamp>());

        // No duration means a ban without an end. Both fields are still written, holding null, so
        // the values of the first ban do not survive.
        awaitTask(service().banUser("target", std::nullopt, "spam"));
        user = awaitTask(m_backend->firestore().doc("users/target").get());
        // `contains` tells a field that holds null from one that is absent; `isNull` alone would
        // not settle it.
        QVERIFY(user.get("banDuration").isNull() && user.contains("banDuration"));
        QVERIFY(user.get("banExpiresAt").isNull());

        awaitTask(service().unbanUser("target"));
        user = awaitTask(m_backend->firestore().doc("users/target").get());
        QCOMPARE(user.get("isBanned"), QVariant(false));
        QCOMPARE(user.get("bannedBy").toString(), admin); // kept
        QVERIFY(user.contains("bannedAt"));
        // Lifting the ban removes the reason, duration and expiry as fields, while who banned and
        // when stay as a record.
        QVERIFY(!user.contains("banReason") && !user.contains("banDuration") && !user.contains("banExpiresAt"));
        QCOMPARE(user.get("unbannedBy").toString(), admin);

        const QuerySnapshot logs = awaitTask(m_backend->console().collection("admin_logs").get());
        QCOMPARE(logs.size(), 3);
        QStringList actions;
        for (const DocumentSnapshot &log : logs.docs()) {
            QCOMPARE(log.get("adminId").toString(), admin);
            QCOMPARE(log.get("ipAddress").toString(), QString("unknown"));
            // A null or missing duration turns into empty text, so the ban without an end reads
            // `ban_user:` and the seven-day one `ban_user:7`.
            actions << log.get("action.action").toString() + ":" + log.get("action.duration").toString();
        }
        // Sorted so that the check does not rest on the order in which the store lists the log
        // entries.
        actions.sort();
        QCOMPARE(actions, (QStringList{"ban_user:", "ban_user:7", "unban_user:"}));
    }

    void nonAdminsAndSelfActionsAreRefused()
    {
        LogCapture log;
        // Signed in but without an `admins` document, so the refusals below come from the missing
        // role and not from a missing session.
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        awaitTask(m_backend->console().doc("users/target").set({{"uid", "target"}}));
        QCOMPARE(failureOf(service().banUser("target", std::nullopt, "x")),
                 QString("Exception: Bu işlem için yönetici yetkisi gerekiyor"));
        QCOMPARE(failureOf(service().createBackup()), QString("Exception: Bu işlem için yönetici yetkisi gerekiyor"));
        // The store refuses the same write on its own.
        QCOMPARE(failureOf(m_backend->firestore().doc("users/target").update({{"isBanned", true}})), denied);
        QVERIFY(!awaitTask(m_backend->console().doc("users/target").get()).contains("isBanned"));

        // The same person now becomes an administrator, so the next two refusals can only come
        // from the rule against acting on one's own account.
        awaitTask(m_backend->console().doc("admins/" + uid).set({{"isActive", true}}));
        QCOMPARE(failureOf(service().deleteUser(uid)), QString("Exception: Bu işlem kendi hesabınıza uygulanamaz"));
        QCOMPARE(failureOf(service().banUser(uid, std::nullopt, "")),
                 QString("Exception: Bu işlem kendi hesabınıza uygulanamaz"));
        // Two entries: the ban tried without the role and the ban of one's own account. The failed
        // backup and deletion do not log under this lead.
        QVERIFY(log.startingWith("❌ Failed to ban user: ").size() == 2);
        // The administrator check passes here, and the store's own error reaches the caller
        // unchanged.
        QCOMPARE(failureOf(service().unbanUser("missing")),
                 QString("[cloud_firestore/not-found] Some requested document was not found."));
    }

    void deleteUserRemovesOnlyThatUsersSessions()
    {
        signInAsAdmin();
        Firestore &console = m_backend->console();
        awaitTask(console.doc("users/target").set({{"uid", "target"}}));
        awaitTask(console.doc("user_sessions/target_d1").set({{"uid", "target"}}));
        awaitTask(console.doc("user_sessions/target_d2").set({{"uid", "target"}}));
        // Its `userId` names the deleted user but its `uid` does not. It has to survive, which
        // shows that the sessions are not chosen by `userId`.
        awaitTask(console.doc("user_sessions/other_d1").set({{"uid", "other"}, {"userId", "target"}}));
        awaitTask(service().deleteUser("target"));
        QVERIFY(!awaitTask(console.doc("users/target").get()).exists());
        QStringList left;
        const QuerySnapshot sessions = awaitTask(console.collection("user_sessions").get());
        for (const DocumentSnapshot &session : sessions.docs())
            left << session.id();
        QCOMPARE(left, QStringList{"other_d1"});
        QCOMPARE(awaitTask(console.collection("admin_logs").get()).docs().first().get("action.action").toString(),
                 QString("delete_user"));
    }

    void cleanupDeletesByAge()
    {
        signInAsAdmin();
        Firestore &console = m_backend->console();
        const qint64 now = m_clock->nowMs();
        // 64 bits wide on purpose: 30 days are 2592000000 ms, more than a 32-bit int holds.
        const qint64 day = 86400000;
        const auto at = [](qint64 ms) { return QVariant::fromValue(Timestamp(ms)); };
        // One millisecond past 30 days is deleted and exactly 30 days is kept; the sessions below
        // are tested the same way around 7 days.
        awaitTask(console.doc("security_logs/old").set({{"timestamp", at(now - 30 * day - 1)}}));
        awaitTask(console.doc("security_logs/edge").set({{"timestamp", at(now - 30 * day)}}));
        awaitTask(console.doc("user_sessions/idle_d").set({{"uid", "idle"}, {"lastActivity", at(now - 7 * day - 1)}}));
        awaitTask(console.doc("user_sessions/edge_d").set({{"uid", "edge"}, {"lastActivity", at(now - 7 * day)}}));
        awaitTask(service().cleanupSystem());
        QStringList left;
        for (const char *collection : {"security_logs", "user_sessions"}) {
            // The snapshot is kept: a range over a temporary's member would dangle.
            const QuerySnapshot snapshot = awaitTask(console.collection(collection).get());
            for (const DocumentSnapshot &doc : snapshot.docs())
                left << doc.id();
        }
        left.sort();
        QCOMPARE(left, (QStringList{"edge", "edge_d"}));
    }

    void getAllUsersOrdersDescendingAndSkipsTheMissingField()
    {
        signInAsAdmin();
        Firestore &console = m_backend->console();
        // Five more than the 100 the service returns. The numbers are padded to three digits so
        // that text order equals number order; unpadded, N99 would sort above N104.
        for (int i = 0; i < 105; ++i)
            awaitTask(console.doc(QString("users/u%1").arg(i, 3, 10, QChar('0')))
                          .set({{"firstName", QString("N%1").arg(i, 3, 10, QChar('0'))}}));
        awaitTask(console.doc("users/nameless").set({{"lastName", "Yılmaz"}}));
        awaitTask(console.doc("users/withId").set({{"firstName", "A"}, {"id", "own"}}));
        const QList<AdminUserEntry> users = awaitTask(service().getAllUsers("firstName"));
        QCOMPARE(users.size(), 100);
        QCOMPARE(users.first().value("id").toString(), QString("u104"));
        // The document's id is put in front of its own fields.
        QCOMPARE(users.first().keys().first(), QString("id"));
        for (const AdminUserEntry &user : users)
            QVERIFY(user.value("id").toString() != "nameless");
        // Sorted by the field it does have, the same document appears, so its absence above was
        // due to the missing `firstName`.
        QCOMPARE(awaitTask(service().getAllUsers("lastName")).first().value("id").toString(), QString("nameless"));
    }

    void backupCompletesAfterItsDelayWithTheCallerGone()
    {
        LogCapture log;
        signInAsAdmin();
        // The backup's document is named after the clock's time in milliseconds. That can be
        // worked out beforehand only because the clock does not move between here and the call.
        const QString id = QString::number(m_clock->nowMs());
        {
            // The dashboard starts it without waiting and may close at once: only the task handle goes.
            QCoro::Task<void> backup = service().createBackup();
            // Waits until the first write is stored, then drops the handle at the closing brace.
            // QCoro lets a suspended coroutine run on without its handle, and the rest of the case
            // relies on that.
            QTRY_VERIFY(awaitTask(m_backend->console().doc("system_backups/" + id).get()).exists());
        }
        DocumentSnapshot doc = awaitTask(m_backend->console().doc("system_backups/" + id).get());
        QCOMPARE(doc.get("status").toString(), QString("in_progress"));
        QCOMPARE(doc.get("type").toString(), QString("full_backup"));
        QTRY_VERIFY(m_clock->pendingCount() > 0); // the 3 s wait has begun
        // 2999 ms leaves the record in progress, and the one millisecond after it completes the 3
        // s.
        m_clock->advance(2999);
        QCOMPARE(awaitTask(m_backend->console().doc("system_backups/" + id).get()).get("status").toString(),
                 QString("in_progress"));
        m_clock->advance(1);
        // Retried, because advancing the clock only wakes the coroutine; its write to the store
        // still needs turns of the event loop.
        QTRY_COMPARE(awaitTask(m_backend->console().doc("system_backups/" + id).get()).get("status").toString(),
                     QString("completed"));
        QTRY_VERIFY(log.contains("💾 Backup created: " + id));
    }

    void scanAndUpdateCheckWriteTheirRecords()
    {
        const QString admin = signInAsAdmin();
        // Both actions wait on the scheduler, so a plain `awaitTask` would wait for a clock that
        // nobody moves.
        runAdvancing(service().runSecurityScan());
        runAdvancing(service().checkForUpdates());
        const DocumentSnapshot scanned =
            awaitTask(m_backend->console().collection("security_scans").get()).docs().first();
        QCOMPARE(scanned.get("threatsFound").toLongLong(), 0);
        QCOMPARE(scanned.get("scannedBy").toString(), admin);
        const DocumentSnapshot checked =
            awaitTask(m_backend->console().collection("system_updates").get()).docs().first();
        QCOMPARE(checked.get("latestVersion").toString(), QString("1.0.0"));
        QCOMPARE(checked.get("updateAvailable"), QVariant(false));
    }
};

// Runs on a `QCoreApplication`, so no display is needed but there is an event loop for the tasks
// and the loopback server. The moc file is included below because the `Q_OBJECT` class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAdminService)
#include "test_admin_service.moc"
