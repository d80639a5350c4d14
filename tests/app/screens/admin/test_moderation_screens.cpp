// The community and message moderation lists: query building, page replies, counters, the
// suspend and delete calls (bodies, second base URL, refusals, one call per press), card rules by
// type, work that ends after the screen closed, the views, and a deletion through the real
// administration server.
#include <QtTest>

#include "admin_server.h"
#include "await_task.h"
#include "core/overlay_host.h"
#include "core/shown_text.h"
#include "core/singleton.h"
#include "core/theme.h"
#include "http_fixture_server.h"
#include "log_capture.h"
#include "qml_view_fixture.h"
#include "screen_checks.h"
#include "foundation/scheduler.h"
#include "screens/admin/admin_dashboard_screen.h"
#include "screens/admin/community_management_screen.h"
#include "services/conversation_service.h"
#include "screens/admin/message_moderation_screen.h"
#include "services/admin_service.h"
#include "temp_backend.h"
#include "text_lines.h"
#include "wrapping_texts.h"

using namespace backend;
using Json = ModerationListState::Json;
using test_support::awaitTask;

namespace {

// What the administration calls carry in `admin-token`: the signed-in person's own ID token.
// Whether a header value is an ID token the authentication service accepts as the signed-in person's.
inline bool provesTheSignedInPerson(const QByteArray &header)
{
    // With nobody signed in the answer is false before a token is looked at. Otherwise the id that
    // verifyIdToken gives back must equal the current uid, so an accepted token of another person
    // fails too.
    const std::optional<backend::User> user = backend::Auth::instance().currentUser();
    return user
        && test_support::awaitTask(backend::Auth::instance().verifyIdToken(QString::fromLatin1(header))) == user->uid;
}

// Builds the reply envelope the list calls expect. The three numbers are taken as given and are
// not worked out from the entries, so a test can claim 45 records on 3 pages while sending one
// entry.
QByteArray page(const Json &logs, int total = 1, int totalPages = 1, int number = 1)
{
    const Json body = {{"success", true},
                       {"data", {{"logs", logs}, {"total", total}, {"totalPages", totalPages}, {"page", number}}}};
    return QByteArray::fromStdString(body.dump());
}

// A card as lines of "style:text", "content:text" and "edit:old|new" ("-" for a missing side).
QStringList summary(const QVariantMap &card)
{
    QStringList lines;
    for (const QVariant &item : card.value("blocks").toList()) {
        const QVariantMap block = item.toMap();
        const QString kind = block.value("kind").toString();
        // Kinds other than "line" and "content" fall into the edit branch, so a card with an
        // unexpected block shows up in a comparison as an extra "edit:" entry instead of being
        // skipped.
        if (kind == "line")
            lines << block.value("style").toString() + ":" + block.value("text").toString();
        else if (kind == "content")
            lines << "content:" + block.value("text").toString();
        else
            lines << "edit:" + (block.value("hasOld").toBool() ? block.value("oldText").toString() : "-") + "|"
                    + (block.value("hasNew").toBool() ? block.value("newText").toString() : "-");
    }
    return lines;
}

// Keeps the menu's own order, which the comparisons rely on. An empty list stands for a card that
// offers no actions.
QStringList menuKeys(const QVariantMap &card)
{
    QStringList keys;
    for (const QVariant &item : card.value("menu").toList())
        keys << item.toMap().value("key").toString();
    return keys;
}

// Reads the counters as the text the screen shows, in card order, so a count that was not
// delivered can be compared as "0" and a fraction as "1.5".
QStringList statValues(const ModerationListState &state)
{
    QStringList values;
    for (const QVariant &card : state.statCards())
        values << card.toMap().value("value").toString();
    return values;
}

} // namespace

// QtTest calls init and cleanup around each test function and around each row of a data-driven
// one, so no row sees the requests, snack bars or settings of the row before it.
class TestModerationScreens : public QObject
{
    Q_OBJECT

private:
    // Time stands still until a test moves it. Tests that give a reply a delay advance this clock
    // by the same amount before they await the call.
    std::unique_ptr<core::ScopedManualScheduler> m_clock;
    std::unique_ptr<TempBackend> m_backend;
    // Stands behind the API base: lists, counters and deletions arrive here.
    std::unique_ptr<HttpFixtureServer> m_server;
    // Stands behind the second base URL, for suspensions. Being a separate server, its request
    // count shows whether a call went to the right base.
    std::unique_ptr<HttpFixtureServer> m_suspendServer;
    // The settings as they were before the test. apiSettings() hands out a shared object that the
    // tests write to, so cleanup has to put this copy back.
    AdminService::ApiSettings m_saved;

    // Every snack bar asked for, shown or still waiting for its turn.
    QList<core::SnackBar> allSnacks() const
    {
        // Waiting bars come after the shown ones, so last() in the two helpers below picks a
        // waiting bar before a shown one.
        return core::OverlayHost::instance().shownSnackBars() + core::OverlayHost::instance().queuedSnackBars();
    }
    // With no snack bar this gives an empty string, so a comparison fails with a readable message
    // where last() on an empty list would stop the run.
    QString lastSnack() const { return allSnacks().isEmpty() ? QString() : allSnacks().last().text; }
    QColor lastSnackColour() const { return allSnacks().isEmpty() ? QColor() : allSnacks().last().background; }

    // Needed where the plain respond(path, status, body) form is not enough: for a delayed reply,
    // a reply to DELETE, or one whose connection is dropped after the caller sets that flag.
    HttpFixtureServer::Response reply(int status, const QByteArray &body, qint64 delayMs = 0)
    {
        HttpFixtureServer::Response response;
        response.status = status;
        response.body = body;
        response.delayMs = delayMs;
        return response;
    }

private slots:
    void init()
    {
        // The manual clock comes first, so that the backend and the servers are built while it is
        // in place, and cleanup takes it away last.
        m_clock = std::make_unique<core::ScopedManualScheduler>(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
        m_backend = std::make_unique<TempBackend>();
        m_server = std::make_unique<HttpFixtureServer>();
        // The pages open only for an active administrator, whose own credential the calls carry.
        const QString admin = m_backend->signInWithPhone("+905551112233").uid;
        // The record is filed under the uid, which is known only after the sign-in above, so these
        // two steps cannot change places.
        awaitTask(m_backend->console().doc("admins/" + admin).set({{"isActive", true}}));
        m_suspendServer = std::make_unique<HttpFixtureServer>();
        // Must be read before the next line overwrites the settings, or cleanup would restore the
        // addresses of servers that are gone.
        m_saved = AdminService::apiSettings();
        // Both bases end in "/api", which is why the paths given to the fixtures begin with it.
        // The two addresses differ so that a call sent to the wrong base is noticed.
        AdminService::apiSettings() = {m_server->baseUrl() + "/api", m_suspendServer->baseUrl() + "/api"};
        // Empty first pages as a default: a test that looks at an action still gets a valid list
        // when the screen loads again, without an error snack bar of its own.
        m_server->respond("/api/admin/communities", 200, page(Json::array(), 0, 1, 1));
        m_server->respond("/api/admin/messages", 200, page(Json::array(), 0, 1, 1));
    }
    void cleanup()
    {
        // A call still waiting for a reply ends at its limit: nothing is left waiting for ever.
        m_clock->advance(AdminService::callTimeoutMs);
        // The singletons go while the backend, the servers and the clock still exist. Those are
        // then released in the reverse order of init.
        core::resetSingletons();
        AdminService::apiSettings() = m_saved;
        m_suspendServer.reset();
        m_server.reset();
        m_backend.reset();
        m_clock.reset();
    }

    // ---- query building

    void queryKeysInOrderAndEncoded_data()
    {
        QTest::addColumn<bool>("messages");
        QTest::addColumn<QStringList>("filters"); // key, value, key, value ...
        QTest::addColumn<QString>("query");
        // The page number and the limit of 20 lead the query even when no filter is set.
        QTest::newRow("community, none") << false << QStringList{} << "page=1&limit=20";
        // The filters are set with type first, yet communityId comes first in the query: the order
        // is fixed and does not follow the calls. The value holds the characters that would change
        // meaning if sent raw: "&" would start a new key, "+" can be read as a space, and "ç"
        // becomes its two UTF-8 bytes, %C3%A7.
        QTest::newRow("community, both") << false << QStringList{"type", "member_joined", "communityId", "a b+c/ç&d=1"}
                                         << "page=1&limit=20&communityId=a%20b%2Bc%2F%C3%A7%26d%3D1&type=member_joined";
        QTest::newRow("message, only channel")
            << true << QStringList{"channelId", "ch1"} << "page=1&limit=20&channelId=ch1";
        // Set in exactly the reverse of the order expected in the query, so a query built in
        // insertion order cannot pass.
        QTest::newRow("message, all four")
            << true << QStringList{"type", "message_edited", "userId", "u+1", "channelId", "c", "communityId", "k"}
            << "page=1&limit=20&communityId=k&channelId=c&userId=u%2B1&type=message_edited";
        // A key the message list does not know leaves the query as it is without filters.
        QTest::newRow("message, unknown key ignored") << true << QStringList{"ownerId", "x"} << "page=1&limit=20";
    }
    void queryKeysInOrderAndEncoded()
    {
        QFETCH(bool, messages);
        QFETCH(QStringList, filters);
        QFETCH(QString, query);
        // Both screens are driven through their common base, so the same steps check the shared
        // query and paging code. What differs is the path and the filter keys in use.
        std::unique_ptr<ModerationListState> state;
        if (messages)
            state = std::make_unique<MessageModerationScreenState>();
        else
            state = std::make_unique<CommunityManagementScreenState>();
        // Walks the flat list in pairs. The bound i + 1 < size keeps a last key without a value
        // from reading past the end.
        for (qsizetype i = 0; i + 1 < filters.size(); i += 2)
            state->setFilter(filters[i], filters[i + 1]);
        // The text of the query is checked before anything is sent; the rest of the test checks
        // the same filters as the server receives them.
        QCOMPARE(state->pageQuery(), query);

        awaitTask(state->_loadLogs());
        const HttpFixtureServer::Request sent = m_server->requests().last();
        QCOMPARE(sent.path, messages ? QString("/api/admin/messages") : QString("/api/admin/communities"));
        QVERIFY(provesTheSignedInPerson(sent.header("admin-token")));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
        // The server reads back exactly what was set, in order.
        QStringList received;
        // Decoded fully, so the values must match what was set character by character. A value
        // encoded twice would still carry percent signs here and fail.
        for (const auto &[key, value] : sent.query.queryItems(QUrl::FullyDecoded))
            received << key << value;
        // The expected list is built on its own from the filters and not from pageQuery(), so both
        // sides cannot share one mistake.
        QStringList expected{"page", "1", "limit", "20"};
        // This array is the fixed key order. An even index means the match is a key: in {"type",
        // "member_joined", "communityId", ...} communityId sits at 2 and its value at 3. A value
        // that happens to read like a key name sits at an odd index and is passed over.
        for (const QString key : {"communityId", "channelId", "userId", "type"})
            if (qsizetype at = filters.indexOf(key); at >= 0 && at % 2 == 0)
                expected << key << filters[at + 1];
        QCOMPARE(received, expected);
    }

    void pagingFollowsTheServerAndFiltersClear()
    {
        CommunityManagementScreenState state;
        // The screen asks for page 1 and this reply says page 2 of 3. The same reply serves the
        // later loads too, which the steps below depend on.
        m_server->respond("/api/admin/communities", 200, page(Json::array({{{"type", "member_left"}}}), 45, 3, 2));
        state.setFilter("communityId", " k1 ");
        awaitTask(state._loadLogs());
        // The server's page number replaces the one that was asked for.
        QCOMPARE(state.currentPage(), 2);
        QCOMPARE(state.totalPages(), 3);
        QCOMPARE(state.totalCount(), 45);
        QCOMPARE(m_server->requests().last().query.queryItemValue("communityId"), QString(" k1 ")); // untrimmed

        // From page 2 the next one is 3. The call gives nothing to await, so the test polls for
        // the request and then for the end of the load.
        state.nextPage();
        QTRY_COMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests().last().query.queryItemValue("page"), QString("3"));
        QTRY_VERIFY(!state.isLoading());
        // The reply to the request for page 3 said page 2 again, so one step back asks for 1. Had
        // the screen kept the number it asked for, this would ask for 2.
        state.previousPage();
        QTRY_COMPARE(m_server->requests().size(), 3);
        QCOMPARE(m_server->requests().last().query.queryItemValue("page"), QString("1"));
        QTRY_VERIFY(!state.isLoading());

        // Clearing goes back to page 1 as well as dropping the filter: page 2 of the filtered list
        // means nothing in the unfiltered one.
        awaitTask(state._clearFilters());
        QCOMPARE(m_server->requests().last().query.toString(), QString("page=1&limit=20"));
        QCOMPARE(state.filter("communityId"), QString());
    }

    // A reload that changes one entry redraws that card alone, and signals only what changed.
    void aReloadChangesOnlyTheChangedCard()
    {
        MessageModerationScreenState state;
        // Entries get a fixed timestamp and sender, so an entry with the same id and content gives
        // an identical card in both loads and any update comes from the content.
        const auto sent = [](const char *id, const char *content) {
            return Json{{"id", id},
                        {"type", "message_sent"},
                        {"timestamp", "2024-03-05T10:00:00"},
                        {"userInfo", {{"username", "ayse"}}},
                        {"content", content}};
        };
        m_server->respond("/api/admin/messages", 200, page(Json::array({sent("m1", "selam"), sent("m2", "naber")}), 2));
        awaitTask(state._loadLogs());
        QCOMPARE(state.cardList()->count(), 2);
        // The spies are attached after the first load, so the rows inserted by it are not counted.
        QSignalSpy updated(state.cardList(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(state.cardList(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(state.cardList(), &QAbstractItemModel::modelReset);
        QSignalSpy pageChanged(&state, &ModerationListState::currentPageChanged);
        QSignalSpy totalChanged(&state, &ModerationListState::totalCountChanged);
        // Against the first reply the content of m2 and the total (2 to 3) change; m1 and the page
        // number stay the same.
        m_server->respond("/api/admin/messages", 200,
                          page(Json::array({sent("m1", "selam"), sent("m2", "düzeltildi")}), 3));
        awaitTask(state._loadLogs());
        // One update, for row 1. A second one would mean that the unchanged card for m1 is redrawn
        // too.
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.first().first().toModelIndex().row(), 1);
        // Rows must be updated in place. Removing them or resetting the model would also end with
        // the right cards, but the view would have to build its items again.
        QCOMPARE(removed.size() + reset.size(), 0);
        // The model behind the view and the plain list from cards() have to agree after a partial
        // update, since the tests and the view read different ones.
        QCOMPARE(state.cardList()->at(1).value("blocks"), state.cards().at(1).toMap().value("blocks"));
        // The total went from 2 to 3 and signals once; the page went from 1 to 1 and stays silent.
        QCOMPARE(totalChanged.size(), 1);
        QCOMPARE(pageChanged.size(), 0);
    }

    // ---- page replies

    void pageReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("failure"); // empty: success; ends with "*": a prefix
        // Longer than the part of an error body that is shown: the "HTTP error" row expects 200 of
        // these 1000 characters followed by an ellipsis.
        const QByteArray longBody(1000, 'x');
        // All three numbers differ from the earlier page that pageReplies loads first (7 records,
        // 2 pages, page 1), so each check shows that the value was replaced.
        QTest::newRow("ok") << 200 << page(Json::array({{{"type", "member_joined"}}, {{"id", "2"}}}), 41, 3, 2) << false
                            << "";
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"error":"boom"})") << false
                                       << "Exception: API returned error: boom";
        // A refusal without a reason still gives a message, with the word null in the place of the
        // text.
        QTest::newRow("success false, no error")
            << 200 << QByteArray(R"({"success":false})") << false << "Exception: API returned error: null";
        // A missing success flag is an invalid reply and is not taken as false, so the message
        // differs from that of a refusal.
        QTest::newRow("missing success") << 200
                                         << QByteArray(R"({"data":{"logs":[],"total":0,"totalPages":1,"page":1}})")
                                         << false << "Exception: Invalid API reply: success is not a boolean";
        // Only the beginning is compared, because the rest of the message comes from the parser.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>") << false << "FormatException: *";
        // A page without its page count is refused as a whole: the screen does not fall back to a
        // default number.
        QTest::newRow("no totalPages") << 200 << QByteArray(R"({"success":true,"data":{"logs":[],"total":0,"page":1}})")
                                       << false << "Exception: Invalid API reply: data.totalPages is not an integer";
        // One bad entry refuses the whole page, where skipping it would show a list that does not
        // match its total.
        QTest::newRow("entry not an object")
            << 200 << QByteArray(R"({"success":true,"data":{"logs":[1],"total":1,"totalPages":1,"page":1}})") << false
            << "Exception: Invalid API reply: a log entry is not an object";
        // The body is cut so that a long error page cannot fill the snack bar and the error view:
        // 200 characters, then an ellipsis.
        QTest::newRow("HTTP error, body capped")
            << 500 << longBody << false << "Exception: HTTP 500: " + QString(200, 'x') + QChar(0x2026);
        // The connection closes without a reply, so the status and the body in this row are not
        // used by the checks.
        QTest::newRow("no reply") << 200 << QByteArray() << true << "Exception: ClientException: *";
    }
    void pageReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, dropped);
        QFETCH(QString, failure);
        CommunityManagementScreenState state;
        // An earlier page that a failure must leave in place.
        m_server->respond("/api/admin/communities", 200, page(Json::array({{{"type", "community_created"}}}), 7, 2, 1));
        awaitTask(state._loadLogs());
        QCOMPARE(state.cards().size(), 1);

        // Registered for the same path as the page above, this takes its place for the next load.
        HttpFixtureServer::Response response = reply(status, body);
        response.dropConnection = dropped;
        m_server->respond("/api/admin/communities", response);
        awaitTask(state._loadLogs());
        QVERIFY(!state.isLoading());
        // An empty failure marks the row that must succeed. It returns here, because everything
        // after this block expects an error.
        if (failure.isEmpty()) {
            QVERIFY(!state.hasError());
            QCOMPARE(state.cards().size(), 2);
            QCOMPARE(state.totalCount(), 41);
            QCOMPARE(state.totalPages(), 3);
            QCOMPARE(state.currentPage(), 2);
            QVERIFY(allSnacks().isEmpty());
            return;
        }
        QVERIFY(state.hasError());
        // The "*" is a mark of the table and not part of the message, so chopped(1) takes it off
        // before the beginnings are compared.
        if (failure.endsWith('*'))
            QVERIFY2(state.errorMessage().startsWith(failure.chopped(1)), qPrintable(state.errorMessage()));
        else
            QCOMPARE(state.errorMessage(), failure);
        // The snack bar and the error shown in the list carry the same message; the snack bar adds
        // what was being loaded.
        QCOMPARE(lastSnack(), "Topluluk kayıtları yüklenirken hata: " + state.errorMessage());
        QCOMPARE(lastSnackColour(), core::Theme::instance().red());
        // One card, 7 records and 2 pages are the values of the earlier page: a failed load must
        // leave all of them alone, so the list and its paging row stay in step.
        QCOMPARE(state.cards().size(), 1);
        QCOMPARE(state.totalCount(), 7);
        QCOMPARE(state.totalPages(), 2);

        // A retry that succeeds clears the error.
        m_server->respond("/api/admin/communities", 200, page(Json::array(), 0, 1, 1));
        awaitTask(state._loadLogs());
        QVERIFY(!state.hasError());
        QVERIFY(state.cards().isEmpty());
    }

    void countersComeFromTheirSectionOnlyOnSuccess()
    {
        // Created before the first load, so that it sees each debug line the counters write during
        // the test.
        LogCapture log;
        CommunityManagementScreenState communities;
        MessageModerationScreenState messages;
        // Before any reply the counters stand at zero and are not left blank.
        QCOMPARE(statValues(communities), (QStringList{"0", "0", "0", "0"}));
        // One reply for both screens, each reading its own section. The communities section has
        // three of its four counters, and one of them is a fraction.
        m_server->respond(
            "/api/admin/stats", 200,
            R"({"success":true,"data":{"messages":{"totalMessages":9,"messagesLast24h":3,"totalEdits":2,"totalDeletes":1},)"
            R"("communities":{"totalCommunities":5,"joinsLast24h":4,"totalLeaves":1.5}}})");
        awaitTask(communities._loadStats());
        awaitTask(messages._loadStats());
        // The third counter is missing from the reply and reads 0; totalLeaves is shown as 1.5 and
        // is not rounded to a whole number.
        QCOMPARE(statValues(communities), (QStringList{"5", "4", "0", "1.5"}));
        QCOMPARE(statValues(messages), (QStringList{"9", "3", "2", "1"}));

        // Not successful: nothing changes, nothing is reported.
        m_server->respond("/api/admin/stats", 500, "{}");
        awaitTask(communities._loadStats());
        m_server->respond("/api/admin/stats", 200, R"({"success":false})");
        awaitTask(communities._loadStats());
        QVERIFY(log.startingWith("Error loading stats: ").isEmpty());
        // A failure of the call only writes the debug line.
        m_server->respond("/api/admin/stats", 200, R"({"data":{}})");
        awaitTask(communities._loadStats());
        // Exactly one line: the two replies before this one were unsuccessful but readable and
        // wrote none, while a reply without the success flag counts as a failure of the call.
        QCOMPARE(log.startingWith("Error loading stats: "),
                 QStringList{"Error loading stats: Exception: Invalid API reply: success is not a boolean"});
        // After three bad replies in a row the numbers of the last good one are still there.
        QCOMPARE(statValues(communities), (QStringList{"5", "4", "0", "1.5"}));
        QVERIFY(allSnacks().isEmpty());
        // A successful reply without the section empties the counters.
        m_server->respond("/api/admin/stats", 200, R"({"success":true,"data":{}})");
        awaitTask(communities._loadStats());
        QCOMPARE(statValues(communities), (QStringList{"0", "0", "0", "0"}));
    }

    // ---- actions

    void suspendBodiesGoToTheSuspendBase_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QByteArray>("body");
        // The reason is trimmed, line break included, and the hours go as a string and not as a
        // JSON number.
        QTest::newRow("reason and hours") << "  kural ihlali \n"
                                          << "48" << QByteArray(R"({"reason":"kural ihlali","duration":"48"})");
        // An empty reason is replaced by the standard text, and an empty duration leaves its key
        // out of the body altogether.
        QTest::newRow("empty") << ""
                               << "" << QByteArray(R"({"reason":"Admin tarafından askıya alındı"})");
        // A reason of spaces is empty once trimmed and gets the standard text as well. Letters are
        // no number of hours, so the duration is left out.
        QTest::newRow("spaces, letters") << "   "
                                         << "abc" << QByteArray(R"({"reason":"Admin tarafından askıya alındı"})");
        // A fraction is dropped, not rounded: the body has no duration at all instead of 2 or 3
        // hours.
        QTest::newRow("fraction") << "x"
                                  << "2.5" << QByteArray(R"({"reason":"x"})");
        // The text is read as a number and written back, so " 007 " goes out as "7".
        QTest::newRow("padded, leading zeros") << "x"
                                               << " 007 " << QByteArray(R"({"reason":"x","duration":"7"})");
        // Twenty digits are more than a 64-bit integer can hold, and the value is left out like
        // any other text that cannot be read as a whole number.
        QTest::newRow("too large") << "x"
                                   << "99999999999999999999" << QByteArray(R"({"reason":"x"})");
    }
    void suspendBodiesGoToTheSuspendBase()
    {
        QFETCH(QString, reason);
        QFETCH(QString, duration);
        QFETCH(QByteArray, body);
        CommunityManagementScreenState state;
        // The fixture compares decoded paths, so an id with a space and a plus sign must come out
        // of the encoding exactly as it went in.
        m_suspendServer->respond("/api/admin/communities/k 1+/suspend", 200, R"({"success":true})");
        awaitTask(state._suspendCommunity("k 1+", reason, duration));
        QCOMPARE(m_suspendServer->requests().size(), 1);
        const HttpFixtureServer::Request sent = m_suspendServer->requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, body);
        QVERIFY(provesTheSignedInPerson(sent.header("admin-token")));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
        QCOMPARE(lastSnack(), QString("Topluluk başarıyla askıya alındı"));
        // A suspension is announced in orange, where actionReplies expects green for a successful
        // deletion.
        QCOMPARE(lastSnackColour(), core::Theme::instance().orange());
        // Only the page loads again, on the API base.
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().path, QString("/api/admin/communities"));
    }

    void actionReplies_data()
    {
        QTest::addColumn<bool>("community");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("snack");
        // Says whether the action counts as done. The test takes the snack bar's colour and the
        // number of requests from it as well.
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("message 200") << false << 200 << QByteArray(R"({"success":true})") << "Mesaj başarıyla silindi"
                                     << true;
        // A 200 with no body is a success: it takes an explicit "success": false to turn a 200
        // into a refusal.
        QTest::newRow("message 200, empty body") << false << 200 << QByteArray() << "Mesaj başarıyla silindi" << true;
        // With an error status the server's own text is not shown; the general message takes its
        // place, unlike in the next row.
        QTest::newRow("message 404") << false << 404 << QByteArray(R"({"success":false,"error":"Mesaj bulunamadı"})")
                                     << "Mesaj silinirken hata: Exception: Failed to delete message" << false;
        // A 200 that says success is false shows the server's reason, and the list is not loaded
        // again.
        QTest::newRow("message 200, success false")
            << false << 200 << QByteArray(R"({"success":false,"error":"Kilitli"})")
            << "Mesaj silinirken hata: Exception: Kilitli" << false;
        // Without a reason from the server the general message is used, the same one as for an
        // error status.
        QTest::newRow("message 200, success false, no error")
            << false << 200 << QByteArray(R"({"success":false})")
            << "Mesaj silinirken hata: Exception: Failed to delete message" << false;
        QTest::newRow("community 200") << true << 200 << QByteArray(R"({"success":true})")
                                       << "Topluluk başarıyla silindi" << true;
        // The body is not JSON here. The status alone decides, so no complaint about the format
        // may appear.
        QTest::newRow("community 500") << true << 500 << QByteArray("x")
                                       << "Topluluk silinirken hata: Exception: Failed to delete community" << false;
        QTest::newRow("community 200, success false")
            << true << 200 << QByteArray(R"({"success":false,"error":"Topluluk bulunamadı"})")
            << "Topluluk silinirken hata: Exception: Topluluk bulunamadı" << false;
    }
    void actionReplies()
    {
        QFETCH(bool, community);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, snack);
        QFETCH(bool, reloaded);
        CommunityManagementScreenState communities;
        MessageModerationScreenState messages;
        // (The fixture reads paths decoded; the real server's test shows the id's "/" stays inside
        // its one segment.)
        const QString path = community ? "/api/admin/communities/k1" : "/api/admin/messages/chat_a/m1";
        // The reply is tied to DELETE, so the page load that follows a success is answered by the
        // empty page from init.
        m_server->respond("DELETE", path, reply(status, answer));
        if (community)
            awaitTask(communities._deleteCommunity("k1", "  spam  "));
        else
            awaitTask(messages._deleteMessage("chat_a/m1", ""));
        // A copy of the list taken after the task has ended. The deletion comes first and the new
        // page load, if there is one, second.
        const QList<HttpFixtureServer::Request> sent = m_server->requests();
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.first().method, QByteArray("DELETE"));
        QCOMPARE(sent.first().path, path);
        // The community's reason is trimmed from "  spam  "; the message's empty reason is
        // replaced by the standard text for deletions.
        QCOMPARE(sent.first().body,
                 community ? QByteArray(R"({"reason":"spam"})")
                           : QByteArray(R"({"reason":"Admin tarafından silindi"})"));
        QVERIFY(provesTheSignedInPerson(sent.first().header("admin-token")));
        QCOMPARE(lastSnack(), snack);
        QCOMPARE(lastSnackColour(), reloaded ? core::Theme::instance().green() : core::Theme::instance().red());
        // Two requests after a success, the deletion and one page load. After a refusal there is
        // one, since nothing changed that would need a new page.
        QCOMPARE(sent.size(), reloaded ? 2 : 1);
        // Deletions go to the API base even for a community, whose suspension uses the other one.
        QVERIFY(m_suspendServer->requests().isEmpty());
    }

    void anIdThatIsNoSegmentSendsNothing_data()
    {
        QTest::addColumn<int>("action"); // 0 suspend, 1 community delete, 2 message delete
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("snack");
        // An empty id would leave the address without the part that names the community, so the
        // call is refused on the screen's side with a message of its own.
        QTest::newRow("suspend, empty") << 0 << ""
                                        << "Topluluk askıya alınırken hata: Exception: Geçersiz topluluk kimliği";
        QTest::newRow("community delete, empty") << 1 << ""
                                                 << "Topluluk silinirken hata: Exception: Geçersiz topluluk kimliği";
        QTest::newRow("message delete, empty") << 2 << ""
                                               << "Mesaj silinirken hata: Exception: Geçersiz mesaj kimliği";
        // As a path segment ".." means the parent, so the address would no longer point at a
        // message. Percent-encoding does not change dots, which is why such an id is refused and
        // not encoded.
        QTest::newRow("message delete, dot dot") << 2 << ".."
                                                 << "Mesaj silinirken hata: Exception: Geçersiz mesaj kimliği";
    }
    void anIdThatIsNoSegmentSendsNothing()
    {
        QFETCH(int, action);
        QFETCH(QString, id);
        QFETCH(QString, snack);
        CommunityManagementScreenState communities;
        MessageModerationScreenState messages;
        if (action == 0)
            awaitTask(communities._suspendCommunity(id, "r", "1"));
        else if (action == 1)
            awaitTask(communities._deleteCommunity(id, "r"));
        else
            awaitTask(messages._deleteMessage(id, "r"));
        QCOMPARE(lastSnack(), snack);
        QCOMPARE(lastSnackColour(), core::Theme::instance().red());
        // One more call proves the refused one never went out.
        awaitTask(messages._loadLogs());
        // The single request is the GET of the page load, so the refused action reached neither
        // server and did not start a reload.
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
        QVERIFY(m_suspendServer->requests().isEmpty());
    }

    void aSecondPressWhileTheCallRunsSendsNothing()
    {
        MessageModerationScreenState state;
        // The delay holds the first deletion open, so the second press falls while it is still
        // running.
        m_server->respond("DELETE", "/api/admin/messages/m1", reply(200, R"({"success":true})", 1000));
        // The coroutine starts when it is called. Keeping the task without awaiting it lets the
        // test act while the call is on its way.
        QCoro::Task<void> first = state._deleteMessage("m1", "a");
        // Waits until the server has the first request. Before that, a count of one could not tell
        // a refused second press from a slow first one.
        QTRY_COMPARE(m_server->requests().size(), 1);
        QCOMPARE(state.runningIds(), QStringList{"m1"});
        awaitTask(state._deleteMessage("m1", "b")); // ends at once: the first is still on its way
        // Releases the delayed reply; without this step the first task would not finish under the
        // manual clock.
        m_clock->advance(1000);
        awaitTask(std::move(first));
        QVERIFY(state.runningIds().isEmpty());
        // Filtered by the message's own path, which leaves out the page load that follows the
        // successful deletion.
        const QList<HttpFixtureServer::Request> deletes = m_server->requestsTo("/api/admin/messages/m1");
        QCOMPARE(deletes.size(), 1);
        // Reason "a" shows that the first press is the one that was carried out.
        QCOMPARE(deletes.first().body, QByteArray(R"({"reason":"a"})"));
        // The second press is dropped without a word: the one snack bar belongs to the first
        // deletion.
        QCOMPARE(allSnacks().size(), 1);
    }

    void resultsAfterTheScreenClosedChangeNothing()
    {
        // Each of the three replies would have a visible effect on an open screen: a success
        // message with a reload, an error message, and new counters. The common delay of 500 ms
        // keeps all of them out until the screen is gone.
        m_server->respond("DELETE", "/api/admin/messages/m1", reply(200, R"({"success":true})", 500));
        m_server->respond("/api/admin/messages", reply(500, "down", 500));
        m_server->respond("/api/admin/stats", reply(200, R"({"success":true,"data":{}})", 500));
        // A plain pointer, because the test itself decides when the screen ends, in the middle of
        // the running calls.
        auto *state = new MessageModerationScreenState;
        QCoro::Task<void> deleting = state->_deleteMessage("m1", "");
        QCoro::Task<void> loading = state->_loadLogs();
        QCoro::Task<void> counting = state->_loadStats();
        // All three calls must have reached the server before the screen is deleted; otherwise the
        // test would look at calls that had not begun.
        QTRY_COMPARE(m_server->requests().size(), 3);
        // The three coroutines are suspended at this point. After they resume they may not touch
        // the state, which no longer exists.
        delete state;
        m_clock->advance(500);
        // The tasks are still awaited to their end, so a use of the deleted state would happen
        // inside this test and not in a later one.
        awaitTask(std::move(deleting));
        awaitTask(std::move(loading));
        awaitTask(std::move(counting));
        QVERIFY(allSnacks().isEmpty());
        QCOMPARE(m_server->requests().size(), 3); // no reload either
    }

    // ---- cards

    void communityCardsByType()
    {
        // The checks below address the cards by position: 0 and 1 created, 2 and 3 updated, 4 and
        // 5 deleted, 6 joined, 7 and 8 left, 9 without a type, 10 with a type of the message log.
        // The pairs set a full entry beside one with fields missing.
        const Json logs = Json::array({
            {{"type", "community_created"},
             {"timestamp", "2024-03-05T07:08:00Z"},
             {"communityName", "Kod"},
             {"communityId", "k1"},
             {"ownerId", "u1"},
             {"isPrivate", true}},
            {{"type", "community_created"}, {"isPrivate", "true"}},
            {{"type", "community_updated"},
             {"communityName", "Kod"},
             {"communityId", "k1"},
             {"updatedBy", "u2"},
             {"changes", {{"name", "Yeni"}, {"tags", Json::array({"a", 2})}}}},
            {{"type", "community_updated"}},
            {{"type", "community_deleted"},
             {"communityName", "Kod"},
             {"deletedBy", "u3"},
             {"reason", "spam"},
             {"memberCount", 12}},
            {{"type", "community_deleted"}},
            {{"type", "member_joined"},
             {"communityName", "Kod"},
             {"username", "ayse"},
             {"userId", "u4"},
             {"invitedBy", "u1"},
             {"inviteCode", "ABC"}},
            {{"type", "member_left"}, {"reason", "kural"}, {"kickedBy", "u1"}},
            {{"type", "member_left"}, {"username", "<b>x</b>"}},
            {{"timestamp", "not a time"}},
            {{"type", "message_sent"}},
        });
        m_server->respond("/api/admin/communities", 200, page(logs, 11));
        CommunityManagementScreenState state;
        awaitTask(state._loadLogs());
        const QVariantList cards = state.cards();
        QCOMPARE(cards.size(), 11);
        const auto card = [&](int i) { return cards[i].toMap(); };
        const auto badge = [&](int i) { return card(i).value("badge").toMap().value("label").toString(); };

        QCOMPARE(badge(0), QString("Oluşturuldu"));
        // The UTC time is shown as it stands, with no leading zero for day and month but two
        // digits for the hour.
        QCOMPARE(card(0).value("time").toString(), QString("5/3/2024 07:08"));
        QCOMPARE(summary(card(0)),
                 (QStringList{"heading:Topluluk: Kod", "small:ID: k1", "small:Oluşturan: u1", "normal:Özel: Evet"}));
        QCOMPARE(menuKeys(card(0)), (QStringList{"suspend", "delete"}));
        // Missing fields get a placeholder, and isPrivate counts only as a real boolean: the
        // string "true" reads as "Hayır".
        QCOMPARE(summary(card(1)),
                 (QStringList{"heading:Topluluk: Bilinmeyen", "small:ID: N/A", "small:Oluşturan: N/A",
                              "normal:Özel: Hayır"}));
        QCOMPARE(menuKeys(card(1)), (QStringList{"suspend", "delete"})); // offered even without an id

        QCOMPARE(badge(2), QString("Güncellendi"));
        // The changes are written as a plain map, without quotation marks around keys or strings,
        // and nested lists are written the same way.
        QCOMPARE(summary(card(2)),
                 (QStringList{"heading:Topluluk: Kod", "small:ID: k1", "small:Güncelleyen: u2",
                              "normal:Değişiklikler: {name: Yeni, tags: [a, 2]}"}));
        // Without changes the line is left out and does not appear with an empty map.
        QCOMPARE(summary(card(3)),
                 (QStringList{"heading:Topluluk: Bilinmeyen", "small:ID: N/A", "small:Güncelleyen: N/A"}));

        QCOMPARE(badge(4), QString("Silindi"));
        // The entry carries no communityId, so the id line shows N/A even though the name is
        // known.
        QCOMPARE(summary(card(4)),
                 (QStringList{"heading:Topluluk: Kod", "small:ID: N/A", "small:Silen: u3", "red:Sebep: spam",
                              "small:Üye Sayısı: 12"}));
        // The two optional fields behave differently: a missing reason drops its line, while a
        // missing member count is shown as 0.
        QCOMPARE(
            summary(card(5)),
            (QStringList{"heading:Topluluk: Bilinmeyen", "small:ID: N/A", "small:Silen: N/A", "small:Üye Sayısı: 0"}));
        // A community that is already deleted offers neither suspending nor deleting.
        QVERIFY(menuKeys(card(4)).isEmpty());

        QCOMPARE(badge(6), QString("Üye Katıldı"));
        QCOMPARE(summary(card(6)),
                 (QStringList{"heading:Topluluk: Kod", "normal:Kullanıcı: ayse", "small:Kullanıcı ID: u4",
                              "small:Davet Eden: u1", "small:Davet Kodu: ABC"}));
        QCOMPARE(badge(7), QString("Üye Ayrıldı"));
        // The reason and the person who removed the member have lines because the entry has both
        // fields; the name and the user id fall back to their placeholders.
        QCOMPARE(summary(card(7)),
                 (QStringList{"heading:Topluluk: Bilinmeyen", "normal:Kullanıcı: Bilinmeyen", "small:Kullanıcı ID: N/A",
                              "orange:Sebep: kural", "red:Atan: u1"}));
        // A name that looks like markup stays text, letter for letter. Entry 1 is the user's line,
        // after the heading.
        QCOMPARE(summary(card(8)).value(1), QString("normal:Kullanıcı: <b>x</b>"));
        QVERIFY(menuKeys(card(7)).isEmpty());

        // No type, or one of another log: the unknown badge and one grey line; an unreadable time
        // shows the current time.
        QCOMPARE(badge(9), QString("Bilinmeyen"));
        QCOMPARE(card(9).value("badge").toMap().value("colour").toString(), QString("grey"));
        // With no type at all the line ends after the colon and its space, where the next card
        // shows the type it did not know.
        QCOMPARE(summary(card(9)), QStringList{"grey:Bilinmeyen etkinlik türü: "});
        // The fallback is the clock's current time turned into local time, while a time that was
        // read from an entry is shown in UTC. The manual clock keeps the two sides of this
        // comparison equal.
        QCOMPARE(card(9).value("time").toString(), m_clock->now().toLocalTime().toString("d/M/yyyy HH:mm"));
        QCOMPARE(summary(card(10)), QStringList{"grey:Bilinmeyen etkinlik türü: message_sent"});
        QVERIFY(menuKeys(card(10)).isEmpty());
    }

    void messageCardRules()
    {
        // By position: 0 a complete sent message, 1 an edit without its two sides, 2 an edit with
        // both, 3 and 4 deletions with and without details, 5 an unknown type.
        const Json logs = Json::array({
            {{"type", "message_sent"},
             {"timestamp", "2024-03-05T07:08:00+03:00"},
             {"userInfo", {{"username", "ayse"}}},
             {"communityId", "k1"},
             {"channelId", "c1"},
             {"content", "merhaba"},
             {"messageId", "m1"}},
            {{"type", "message_edited"}, {"username", "top-level"}, {"content", "yeni"}},
            {{"type", "message_edited"}, {"userInfo", {{"id", "u1"}}}, {"oldContent", "eski"}, {"newContent", "yeni"}},
            {{"type", "message_deleted"}, {"reason", "spam"}, {"content", "x"}},
            {{"type", "message_deleted"}},
            {{"type", "voice_note"}, {"content", "?"}},
        });
        m_server->respond("/api/admin/messages", 200, page(logs, 6));
        MessageModerationScreenState state;
        awaitTask(state._loadLogs());
        const QVariantList cards = state.cards();
        QCOMPARE(cards.size(), 6);
        const auto card = [&](int i) { return cards[i].toMap(); };
        const auto badge = [&](int i) { return card(i).value("badge").toMap().value("label").toString(); };

        QCOMPARE(badge(0), QString("Gönderildi"));
        // An offset is read into UTC, which is then shown without a change to local time.
        QCOMPARE(card(0).value("time").toString(), QString("5/3/2024 04:08"));
        // The user, community and channel lines open the card, then the content box. The checks
        // below cut off or count these first three lines.
        QCOMPARE(summary(card(0)),
                 (QStringList{"medium:Kullanıcı: ayse", "small:Topluluk: k1", "small:Kanal: c1", "content:merhaba"}));
        // A top-level username is not this screen's; an edit without either side leaves an empty row.
        QCOMPARE(badge(1), QString("Düzenlendi"));
        QCOMPARE(summary(card(1)),
                 (QStringList{"medium:Kullanıcı: Bilinmeyen", "small:Topluluk: N/A", "small:Kanal: N/A", "content:yeni",
                              "edit:-|-"}));
        // This edit has no content of its own, so there is no content box and the two sides follow
        // the common lines directly.
        QCOMPARE(
            summary(card(2)),
            (QStringList{"medium:Kullanıcı: Bilinmeyen", "small:Topluluk: N/A", "small:Kanal: N/A", "edit:eski|yeni"}));
        QCOMPARE(badge(3), QString("Silindi"));
        // mid(3) skips the user, community and channel lines, leaving the parts that belong to the
        // deletion.
        QCOMPARE(summary(card(3)).mid(3), (QStringList{"content:x", "red:Silme Nedeni: spam"}));
        QCOMPARE(summary(card(4)).size(), 3); // no content box, no reason line
        QCOMPARE(badge(5), QString("Bilinmeyen"));
        QCOMPARE(card(5).value("badge").toMap().value("icon").toString(), QString("chat_bubble"));
        // Three common lines and the content box. Unlike the community list, an unknown type adds
        // no grey line here.
        QCOMPARE(summary(card(5)).size(), 4); // the common body alone
        // Every entry offers "Sil", deleted ones included.
        for (const QVariant &each : cards)
            QCOMPARE(menuKeys(each.toMap()), QStringList{"delete"});
    }

    // ---- views

    void communityViewShowsCardsAndKeepsFiltersAfterCancel()
    {
        m_server->respond("/api/admin/stats", 200, R"({"success":true,"data":{"communities":{"totalCommunities":7}}})");
        // 41 records on 3 pages, so that the paging row is there to be checked; with one page it
        // is not shown.
        m_server->respond(
            "/api/admin/communities", 200,
            page(Json::array({{{"type", "community_created"}, {"communityName", "Kodlama"}, {"communityId", "k1"}}}),
                 41, 3, 1));
        QmlViewFixture view;
        view.loadPage(core::Screen::type("CommunityManagementScreen"));
        QVERIFY(view.waitForText("Topluluk: Kodlama", 8000));
        QVERIFY(view.waitForText("7"));
        QVERIFY(view.findText("Topluluk Yönetimi"));
        QVERIFY(view.findText("1 / 3"));
        QVERIFY(view.findText("Toplam: 41 kayıt"));
        // The page creates its own state. The test looks it up by object name to read values and
        // to open dialogs without going through the menu.
        auto *state = view.find<CommunityManagementScreenState>("communityState");
        QVERIFY(state);

        // Typed in the dialog, then cancelled: the filter stays and the next refresh uses it.
        QVERIFY(view.click("filtersButton"));
        QVERIFY(view.waitForText("Filtreler"));
        QVERIFY(view.typeText("filterField_communityId", "k9"));
        QVERIFY(view.click("cancelButton"));
        // The dialog must be gone before the refresh button is pressed, since until then it lies
        // over the page.
        QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
        QCOMPARE(state->filter("communityId"), QString("k9"));
        // Forgets the first page load, so that first() below is the request of the refresh.
        m_server->clearRequests();
        QVERIFY(view.click("refreshButton"));
        QTRY_VERIFY(!m_server->requestsTo("/api/admin/communities").isEmpty());
        QCOMPARE(m_server->requestsTo("/api/admin/communities").first().query.queryItemValue("communityId"),
                 QString("k9"));

        // The suspend dialog's confirm waits while a call for the same community runs.
        QTRY_VERIFY(!state->isLoading());
        // The delay keeps the call for k1 running while the dialog for the same community opens.
        m_suspendServer->respond("/api/admin/communities/k1/suspend", reply(200, "{}", 1000));
        QCoro::Task<void> running = state->_suspendCommunity("k1", "", "");
        QTRY_COMPARE(m_suspendServer->requests().size(), 1);
        // Row 0 is the card for k1, the same id as the running call.
        state->triggerMenu(0, "suspend");
        QVERIFY(view.waitForText("Topluluğu Askıya Al"));
        auto *confirm = view.find<QQuickItem>("confirmButton");
        QVERIFY(confirm && !confirm->isEnabled());
        // Lets the running call end. The dialog stays open and its button has to come back to life
        // by itself.
        m_clock->advance(1000);
        awaitTask(std::move(running));
        QTRY_VERIFY(confirm->isEnabled());
        QVERIFY(view.typeText("durationField", "12"));
        QVERIFY(view.click("confirmButton"));
        QTRY_COMPARE(m_suspendServer->requests().size(), 2);
        // The reason field was left empty, so the standard text goes out together with the typed
        // hours. This is the second suspension; the first one was the direct call.
        QCOMPARE(m_suspendServer->requests().last().body,
                 QByteArray(R"({"reason":"Admin tarafından askıya alındı","duration":"12"})"));
    }

    // A long reason in the delete dialog grows the field a few lines and then scrolls: the
    // cursor stays inside the field and "Sil" on the dialog of a small window.
    void longDeleteReasonKeepsTheButtonInSight()
    {
        m_server->respond("/api/admin/messages", 200,
                          page(Json::array({{{"type", "message_sent"}, {"content", "selam"}, {"messageId", "m1"}}})));
        // Small enough that a field growing without a limit would push the buttons out of the
        // window.
        QmlViewFixture view(QSize(360, 480));
        view.loadPage(core::Screen::type("MessageModerationScreen"));
        QVERIFY(view.waitForText("selam", 8000));
        auto *state = view.find<MessageModerationScreenState>("messageState");
        QVERIFY(state);
        state->triggerMenu(0, "delete");
        QVERIFY(view.waitForText("Mesajı Sil"));
        QQuickItem *area = view.find("reasonField");
        QVERIFY(area);
        // Focus is set directly, and typeAtCursor then continues at the cursor, so the text grows
        // by one sentence in each round.
        area->forceActiveFocus(Qt::MouseFocusReason);
        // Checked after each sentence and not just at the end, because the cursor could leave the
        // field at the moment it stops growing and starts to scroll. The message names the
        // sentence where that happens.
        for (int sentence = 1; sentence <= 10; ++sentence) {
            view.typeAtCursor(QStringLiteral(" Kanalda üst üste aynı bağlantıyı paylaştı %1.").arg(sentence));
            const QString outside = test_support::cursorOutsideItsLines(area);
            QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("sentence %1: ").arg(sentence) + outside));
        }
        QVERIFY(view.isReachable(view.find("confirmButton")));
    }

    void messageViewShowsCardsErrorAndEmpty()
    {
        m_server->respond("/api/admin/messages", 200,
                          page(Json::array({{{"type", "message_sent"},
                                             {"userInfo", {{"username", "ayse"}}},
                                             {"content", "selam"},
                                             {"messageId", "m1"}}})));
        QmlViewFixture view(QSize(360, 640));
        view.loadPage(core::Screen::type("MessageModerationScreen"));
        QVERIFY(view.waitForText("Kullanıcı: ayse", 8000));
        QVERIFY(view.findText("selam"));
        QVERIFY(view.findText("Mesaj Moderasyonu"));
        QVERIFY(!view.findText("Toplam: 1 mesaj")); // one page: no paging row
        auto *state = view.find<MessageModerationScreenState>("messageState");
        QVERIFY(state);

        state->triggerMenu(0, "delete");
        QVERIFY(view.waitForText("Mesajı Sil"));
        QVERIFY(view.findText("Bu mesajı silmek istediğinizden emin misiniz?"));
        // From here the deletion succeeds but the page load after it fails, so the success message
        // and the error view both appear.
        m_server->respond("DELETE", "/api/admin/messages/m1", reply(200, R"({"success":true})"));
        m_server->respond("/api/admin/messages", 502, "Bad Gateway");
        QVERIFY(view.typeText("reasonField", " reklam "));
        QVERIFY(view.click("confirmButton"));
        QVERIFY(view.waitForText("Hata Oluştu"));
        QVERIFY(view.findText("Exception: HTTP 502: Bad Gateway"));
        // Typed as " reklam " and sent trimmed.
        QCOMPARE(m_server->requestsTo("/api/admin/messages/m1").first().body, QByteArray(R"({"reason":"reklam"})"));
        // The success message comes first in the list; the failed page load adds its own after it.
        QCOMPARE(allSnacks().first().text, QString("Mesaj başarıyla silindi"));

        // Zero records is a different state from a failed load: the retry replaces the error with
        // the text for an empty list.
        m_server->respond("/api/admin/messages", 200, page(Json::array(), 0));
        QVERIFY(view.click("retryButton"));
        QVERIFY(view.waitForText("Mesaj kaydı bulunamadı"));
    }

    // An edit shows both sides under their headings, and the entry's menu its labels.
    void anEditedMessageShowsBothSidesAndItsMenu()
    {
        m_server->respond("/api/admin/messages", 200,
                          page(Json::array({{{"type", "message_edited"},
                                             {"userInfo", {{"username", "ali"}}},
                                             {"oldContent", "eski hâli"},
                                             {"newContent", "yeni hâli"},
                                             {"messageId", "m2"}}})));
        QmlViewFixture view;
        view.loadPage(core::Screen::type("MessageModerationScreen"));
        QVERIFY(view.waitForText("Kullanıcı: ali", 8000));
        // The literals are UTF-8 and are converted as such for the search; the raw pointer doubles
        // as the failure message.
        for (const char *text : {"Düzenlendi", "Eski İçerik:", "eski hâli", "Yeni İçerik:", "yeni hâli"})
            QVERIFY2(view.findText(QString::fromUtf8(text)), text);
        // Opens the menu with a click on the card, where the other tests call triggerMenu, so the
        // label itself can be seen.
        QVERIFY(view.click("entryMenuButton"));
        QVERIFY(view.waitForText("Sil"));
    }

    // A sender's name of 1,000,000 characters and contents of 900 KB: the cards and the delete
    // dialog show them cut, so they lay out as fast as short ones.
    void longTextsAreShownBounded()
    {
        const std::string name(1000000, 'n');
        std::string content;
        // Adds 11 bytes a round and stops at the first length that reaches 900,000: 81,819 rounds,
        // 900,009 bytes.
        while (content.size() < 900000)
            content += "uzun metin ";
        // The long text is in each field a card can show: the content, both sides of an edit and
        // the reason of a deletion.
        m_server->respond("/api/admin/messages", 200,
                          page(Json::array({{{"type", "message_edited"},
                                             {"userInfo", {{"username", name}}},
                                             {"content", content},
                                             {"oldContent", content},
                                             {"newContent", content},
                                             {"messageId", "m1"}},
                                            {{"type", "message_deleted"},
                                             {"userInfo", {{"username", "ayse"}}},
                                             {"reason", content},
                                             {"messageId", "m2"}}}),
                               2));
        QmlViewFixture view(QSize(1100, 860));
        view.loadPage(core::Screen::type("MessageModerationScreen"));
        // The label "Kullanıcı: " is 11 characters and counts towards the limit, so maxLineLength
        // - 11 letters of the name remain before the ellipsis.
        QVERIFY(view.waitForText("Kullanıcı: " + QString(core::maxLineLength - 11, 'n') + "…", 8000));
        // Measures the text that the visible items hold, not what is painted: a long text that is
        // merely clipped on the screen would still cost its full layout.
        const auto longest = [&] {
            qsizetype length = 0;
            for (const QString &text : view.visibleTexts())
                length = std::max(length, text.size());
            return length;
        };
        // The one extra character is the ellipsis that follows the cut.
        QVERIFY(longest() <= core::maxBubbleLength + 1);

        QVERIFY(view.click("entryMenuButton"));
        QVERIFY(view.waitForText("Sil"));
        QVERIFY(view.click("menu_delete"));
        QVERIFY(view.waitForText("Mesajı Sil"));
        // Measured again with the dialog open, so the texts it shows are held to the same limit as
        // the cards.
        QVERIFY(longest() <= core::maxBubbleLength + 1);
    }

    // A message card lays its content out as the chat's bubbles do: whole words on each line, a
    // word split only where it is longer than the box, nothing past the card or the window.
    void messageContentsWrapLikeText_data()
    {
        // The width of the box decides where lines break, so the same texts are laid out in a
        // narrow, a wide and a very wide window.
        QTest::addColumn<QSize>("size");
        QTest::newRow("360 x 640") << QSize(360, 640);
        QTest::newRow("1100 x 860") << QSize(1100, 860);
        QTest::newRow("1440 x 1000") << QSize(1440, 1000);
    }
    void messageContentsWrapLikeText()
    {
        QFETCH(QSize, size);
        const auto texts = test_support::wrappingTexts();
        // One message for each sample text, in the same order, so that a row of the list and an
        // index into the texts mean the same thing. The sample's name serves as the message id.
        Json logs = Json::array();
        for (const auto &[name, text] : texts)
            logs.push_back({{"type", "message_sent"},
                            {"userInfo", {{"username", "ayse"}}},
                            {"content", text.toStdString()},
                            {"messageId", name}});
        m_server->respond("/api/admin/messages", 200, page(logs, int(logs.size())));
        QmlViewFixture view(size);
        view.loadPage(core::Screen::type("MessageModerationScreen"));
        QVERIFY(view.waitForText("Kullanıcı: ayse", 8000));
        QQuickItem *list = view.find("logList");
        QVERIFY(list);
        // Faults are collected over all rows, so one run reports each text that wraps badly and
        // not just the first.
        QStringList faults;
        for (int row = 0; row < texts.size(); ++row) {
            QQuickItem *text = nullptr;
            QRectF card;
            // Tried again for up to three seconds, because the list creates its items and lays
            // them out some time after it has been scrolled.
            const bool shown = QTest::qWaitFor(
                [&] {
                    // A list view keeps items only for rows near its visible part, so each row is
                    // scrolled into view before its item is asked for.
                    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row),
                                              Q_ARG(int, 1 /* ListView.Contain */));
                    view.settle();
                    // Stays null when the list has no item for the row yet. The steps below then
                    // pass null along, and the round counts as not shown.
                    QQuickItem *item = nullptr;
                    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
                    // Loaders and repeaters place their items visually only: look through the item tree.
                    std::function<QQuickItem *(QQuickItem *)> contentBox = [&](QQuickItem *node) -> QQuickItem * {
                        if (node->objectName() == QLatin1String("contentBox"))
                            return node;
                        for (QQuickItem *child : node->childItems())
                            if (QQuickItem *found = contentBox(child))
                                return found;
                        return nullptr;
                    };
                    QQuickItem *box = item ? contentBox(item) : nullptr;
                    // The text is taken to be the first child of the content box. An empty box
                    // gives null, and the wait goes on.
                    const QList<QQuickItem *> inside = box ? box->childItems() : QList<QQuickItem *>();
                    text = inside.isEmpty() ? nullptr : inside.first();
                    // The card's rectangle is turned into scene coordinates so that it can be cut
                    // with the window's rectangle further down.
                    card = item ? item->mapRectToScene(item->boundingRect()) : QRectF();
                    return text && view.isShown(text);
                },
                3000);
            // A row that does not appear counts as a fault and is skipped, since text and card may
            // be null or empty here.
            if (!shown) {
                faults << QString::fromLatin1(texts[row].first) + ": no content box";
                continue;
            }
            test_support::LineCheck check;
            // The lines must stay within both the card and the window's width. Height is limited
            // by the card alone: a long message may be taller than the window, and that is no
            // fault.
            check.within = card.intersected(QRectF(0, card.top(), size.width(), card.height()));
            check.fillWidth = text->width();
            for (const QString &fault : test_support::lineFaults(text, check))
                faults << QString::fromLatin1(texts[row].first) + ": " + fault;
        }
        for (const QString &fault : faults)
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + " faults"));
    }

    // ---- against the administration server

    // A duration typed in the dialog goes as it stands; the server refuses one that is no whole
    // number of hours in range, and the dialog shows the failure instead of a success.
    void aSuspensionOfNegativeHoursTypedInTheDialogFails()
    {
        // Declared before the server and therefore destroyed after it, so the data folder outlives
        // the server that uses it.
        QTemporaryDir data;
        AdminServer::Options options;
        // Port 0 lets the system choose a free one, so runs side by side do not collide. The
        // number is known after start() and read with port().
        options.port = 0;
        options.suspendPort = 0;
        options.dataFolder = data.path();
        AdminServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // The list from a page as a log would give it (the server keeps no community log), the
        // suspension to the server itself.
        m_server->respond(
            "/api/admin/communities", 200,
            page(Json::array({{{"type", "community_created"}, {"communityName", "Kodlama"}, {"communityId", "k1"}}})));
        // Only the suspension goes to the real server; the list stays on the fixture. cleanup
        // restores the address.
        AdminService::apiSettings().suspendBaseUrl = QString("http://127.0.0.1:%1/api").arg(server.port());
        // The community exists in the store, so the refusal comes from the duration and not from
        // an unknown id.
        awaitTask(m_backend->console().doc("communities/k1").set({{"name", "Kodlama"}}));

        QmlViewFixture view;
        view.loadPage(core::Screen::type("CommunityManagementScreen"));
        QVERIFY(view.waitForText("Topluluk: Kodlama", 8000));
        auto *state = view.find<CommunityManagementScreenState>("communityState");
        QVERIFY(state);
        QTRY_VERIFY(!state->isLoading());
        state->triggerMenu(0, "suspend");
        QVERIFY(view.waitForText("Topluluğu Askıya Al"));
        // -5 can be read as a whole number and is sent, unlike "2.5" or letters, which the screen
        // leaves out. The range is for the server to judge.
        QVERIFY(view.typeText("durationField", "-5"));
        QVERIFY(view.click("confirmButton"));
        QTRY_COMPARE(lastSnack(), QString("Topluluk askıya alınırken hata: Exception: Failed to suspend community"));
        QVERIFY(view.waitForText("Topluluk askıya alınırken hata: Exception: Failed to suspend community"));
        QVERIFY(!view.findText("Topluluk başarıyla askıya alındı"));
        // Checked in the store as well: a refused suspension must not leave a mark on the
        // community, not even a false one.
        QVERIFY(!awaitTask(m_backend->console().doc("communities/k1").get()).get("isSuspended").isValid());
    }

    void aStoredChatMessageIsDeletedThroughTheServer()
    {
        QTemporaryDir data;
        AdminServer::Options options;
        options.port = 0;
        options.suspendPort = 0;
        options.dataFolder = data.path();
        AdminServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const QString base = QString("http://127.0.0.1:%1/api").arg(server.port());
        // One server answers for both bases here, since the suspension base plays no part in this
        // test.
        AdminService::apiSettings() = {base, base};

        Firestore &console = m_backend->console();
        awaitTask(console.doc("users/u1").set({{"uid", "u1"}, {"username", "ayse"}}));
        // The message holds just the sender's id. The reference is kept to look at the same
        // document after the deletion.
        const DocumentReference message =
            awaitTask(console.collection("chats/chat_a_u1/messages").add({{"text", "silinecek"}, {"senderId", "u1"}}));

        MessageModerationScreenState state;
        awaitTask(state._loadLogs());
        QCOMPARE(state.cards().size(), 1);
        // The name is not in the message: it comes from the record users/u1 that was stored above.
        QCOMPARE(summary(state.cards().first().toMap()).first(), QString("medium:Kullanıcı: ayse"));
        const QString messageId = QString::fromStdString(state.logs().front()["messageId"].get<std::string>());
        // The id contains a slash, so this test covers what the fixture cannot: the slash has to
        // travel encoded inside one path segment for the server to find the message.
        QVERIFY(messageId.contains('/'));

        awaitTask(state._deleteMessage(messageId, "spam"));
        QCOMPARE(lastSnack(), QString("Mesaj başarıyla silindi"));
        // The document itself is gone from the store, not just from the list.
        QVERIFY(!awaitTask(message.get()).exists());
        QVERIFY(state.cards().isEmpty()); // the page loaded again
        // Sent past the screen to see the bare status, which the screen turns into a general
        // message. The segment may be dereferenced because this id was accepted by the deletion
        // above.
        const AdminService::HttpReply again = awaitTask(AdminService::instance().send(
            "DELETE", AdminService::apiUrl("/admin/messages/" + *AdminService::pathSegment(messageId)),
            R"({"reason":"x"})"));
        QCOMPARE(again.status, 404);
        // The same 404 through the screen: it ends in the general failure text and not in a second
        // success.
        awaitTask(state._deleteMessage(messageId, "spam"));
        QCOMPARE(lastSnack(), QString("Mesaj silinirken hata: Exception: Failed to delete message"));
    }

    // Two messages sent in a chat and one deleted by a moderator: every count of the dashboard
    // counts the two sent, the deleted one among them ("Toplam Mesaj", "Günlük Mesaj", "haftalık"
    // and the quiet day's alert agree), and the deletion share is half; also for messages stored
    // without a sending time of their own (seeded ones): the store's time of a message counts.
    void everyDashboardCountCountsTheMessagesSent_data()
    {
        QTest::addColumn<bool>("asTheChatSaves");
        QTest::newRow("as the chat saves them") << true;
        QTest::newRow("stored without createdAt") << false;
    }
    void everyDashboardCountCountsTheMessagesSent()
    {
        QFETCH(bool, asTheChatSaves);
        QTemporaryDir data;
        AdminServer::Options options;
        options.port = 0;
        options.suspendPort = 0;
        options.dataFolder = data.path();
        AdminServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const QString base = QString("http://127.0.0.1:%1/api").arg(server.port());
        AdminService::apiSettings() = {base, base};

        // The sender is the administrator signed in by init, who is also the one allowed to open
        // the dashboard.
        const QString me = Auth::instance().currentUser()->uid;
        const QString chatId = conversations::chatIdOf(me, "u2");
        for (const char *text : {"birinci", "ikinci"}) {
            conversations::MessageDocument message;
            message.text = QString::fromUtf8(text);
            message.senderId = me;
            message.receiverId = QStringLiteral("u2");
            if (asTheChatSaves) {
                // An empty result of save would mean that the message was not stored, and the
                // counts below would fail for the wrong reason.
                QVERIFY(!awaitTask(conversations::save(chatId, message)).isEmpty());
            } else {
                // Takes the same document the chat would write and leaves out the sending time
                // alone, so the two rows differ in nothing else.
                QVariantMap document = message.toDocument();
                document.remove("createdAt");
                awaitTask(m_backend->console().collection(conversations::messagesPath(chatId)).add(document));
            }
            // One minute after each message gives them different times. With the minute after the
            // deletion the dashboard is read three minutes after the start, well inside both the
            // day and the week.
            m_clock->advance(60'000);
        }
        MessageModerationScreenState moderation;
        awaitTask(moderation._loadLogs());
        QCOMPARE(moderation.cards().size(), 2);
        // Which of the two messages comes first does not matter: the counts are the same whichever
        // one is deleted.
        const QString messageId = QString::fromStdString(moderation.logs().front()["messageId"].get<std::string>());
        awaitTask(moderation._deleteMessage(messageId, "spam"));
        QCOMPARE(lastSnack(), QString("Mesaj başarıyla silindi"));
        m_clock->advance(60'000);

        AdminDashboardScreenState dashboard;
        awaitTask(dashboard._loadDashboardData());
        // Looked up by title, so the test does not depend on the order of the dashboard's cards.
        QMap<QString, QVariantMap> cards;
        for (const QVariant &card : dashboard.statisticCards())
            cards.insert(card.toMap().value("title").toString(), card.toMap());
        // Two were sent and one is left in the chat. A count of the stored messages alone would
        // give 1.
        QCOMPARE(cards.value("Toplam Mesaj").value("value").toString(), QString("2"));
        QCOMPARE(cards.value("Günlük Mesaj").value("value").toString(), QString("2"));
        QCOMPARE(cards.value("Günlük Mesaj").value("badge").toString(), QString("2 haftalık"));
        QStringList alerts;
        for (const QVariant &alert : dashboard.systemAlerts())
            alerts << alert.toMap().value("description").toString();
        QVERIFY2(alerts.contains("Son 24 saatte sadece 2 mesaj gönderildi"), qPrintable(alerts.join(" | ")));
        // One deleted out of two sent is 50%. Dividing by the one message that is left would give
        // 100%.
        QVERIFY2(alerts.contains("Mesajların %50'i silindi"), qPrintable(alerts.join(" | ")));
    }
};

// Provides main() and runs the private slots as tests. The include after it is needed because the
// class with Q_OBJECT is declared in a source file, so its generated code has to be compiled here.
QTEST_MAIN(TestModerationScreens)
#include "test_moderation_screens.moc"
