// The wallet administration screen: how amounts, statuses, types and times are shown, decisions
// against the administration server (what each reloads), refused decisions, a double press, results
// that come after the screen closed, and the three tabs in a window.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "admin_server.h"
#include "await_task.h"
#include "core/overlay_host.h"
#include "core/shown_text.h"
#include "core/singleton.h"
#include "core/theme.h"
#include "http_fixture_server.h"
#include "qml_view_fixture.h"
#include "text_lines.h"
#include "foundation/scheduler.h"
#include "screens/admin/wallet_admin_screen.h"
#include "services/admin_service.h"
#include "temp_backend.h"

using nlohmann::ordered_json;
using test_support::awaitTask;

namespace {

const QByteArray token = "wallet-test-token";

// The pointer range carries the byte count, so the text is read to its stated size. Malformed JSON
// throws out of the test instead of giving an empty value, which makes a typing mistake in a data
// row show at once.
ordered_json parse(const QByteArray &text)
{
    return ordered_json::parse(text.constData(), text.constData() + text.size());
}

// The data goes in unquoted, so it must already be valid JSON: "[]" becomes
// {"success":true,"data":[]}. A plain word passed here would make the whole answer unreadable.
QByteArray envelope(const QByteArray &data)
{
    return R"({"success":true,"data":)" + data + "}";
}

// Returns the texts of all bars on show, so comparing the result with a one-element list checks
// both the wording and that no second message appeared beside it.
QStringList snackBarTexts()
{
    QStringList texts;
    for (const core::SnackBar &bar : core::OverlayHost::instance().shownSnackBars())
        texts << bar.text;
    return texts;
}

} // namespace

// Each test runs between init() and cleanup() with a fresh clock, backend and fixture server. Card
// tests turn JSON into a card without any server; decision tests drive WalletAdminScreenState
// directly; view tests load the page and work through its visible items. Calls go to the fixture
// server unless startAdminServerWithOneRequest() points them at the project's own server. Timed
// steps follow the manual clock, while network answers are awaited with the QTRY macros.
class TestWalletAdminScreen : public QObject
{
    Q_OBJECT

private:
    // Made first and released last, because the backend and the servers are built and torn down
    // while the manual clock is in force.
    std::unique_ptr<core::ScopedManualScheduler> m_clock;
    std::unique_ptr<TempBackend> m_backend;
    std::unique_ptr<HttpFixtureServer> m_fixture;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<AdminServer> m_server;
    // The settings are shared by the whole process, so the values from before init() are kept here
    // and put back by cleanup(); otherwise a later test would call a server that is gone.
    AdminService::ApiSettings m_saved;

    void pointAt(const QString &base) { AdminService::apiSettings() = {base + "/api", base + "/api"}; }

    // The project's administration server with one pending request of 150, posted as the profile
    // posts it.
    void startAdminServerWithOneRequest()
    {
        // The folder has to exist before its path goes into the options and must outlast the
        // server that was given it, which is why cleanup() resets m_server before m_data.
        m_data = std::make_unique<QTemporaryDir>();
        AdminServer::Options options;
        // Port 0 lets the system choose a free port, so runs side by side do not collide. The
        // number is known only after start(), when port() is read below.
        options.port = 0;
        options.suspendPort = 0;
        options.dataFolder = m_data->path();
        m_server = std::make_unique<AdminServer>(options);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // init() has already pointed the service at the fixture server; this replaces that, and it
        // must come before the payment request so that the request lands in this server's records.
        pointAt(QString("http://127.0.0.1:%1").arg(m_server->port()));
        // As the profile posts it: the signed-in person's own request.
        awaitTask(AdminService::requestPayment("+905551112233", 150.0, "+905551112233"));
    }

    // The fixture server with the given requests and empty transactions and statistics.
    void serveRequests(const QByteArray &requests)
    {
        // The answer is fixed: a reload returns the same list again, so a request approved through
        // the fixture still comes back with its first status. Tests that need a status to change
        // use the project's server or their own handler.
        m_fixture->respond("/api/admin/payment-requests", 200, envelope(requests));
        m_fixture->respond("/api/admin/wallet-transactions", 200, envelope("[]"));
        // These figures do not follow the given requests. One pending request is reported even
        // when the list is empty or holds three.
        m_fixture->respond(
            "/api/admin/wallet-stats", 200,
            envelope(R"({"totalBalance":10,"pendingRequests":1,"completedTransactions":0,"dailyVolume":0})"));
    }

    // Before loading begins both flags may be down already, so the list must also have something
    // in it to count as loaded. For that reason this cannot be used with an empty list. The
    // statistics are not waited for.
    static void waitLoaded(WalletAdminScreenState &state)
    {
        QTRY_VERIFY(!state.isLoadingRequests() && !state.isLoadingTransactions() && !state.paymentRequests().isEmpty());
    }
    // An index outside the list gives an empty map, not a crash, so a QTRY comparison can go on
    // polling while a reload replaces the list. In an empty map each text reads as "" and each
    // flag as false.
    static QVariantMap card(const WalletAdminScreenState &state, int index)
    {
        return state.paymentRequests().value(index).toMap();
    }

private slots:
    void init()
    {
        m_clock = std::make_unique<core::ScopedManualScheduler>();
        m_backend = std::make_unique<TempBackend>();
        m_fixture = std::make_unique<HttpFixtureServer>();
        // The pages open only for an active administrator, whose own credential the calls carry.
        const QString admin = m_backend->signInWithPhone("+905551112233").uid;
        // Awaited, so the record is stored before a test body opens the screen. The key is the uid
        // that signing in returned, which ties the record to the person whose credential is used.
        awaitTask(m_backend->console().doc("admins/" + admin).set({{"isActive", true}}));
        // Has to be read before pointAt() below, or cleanup() would put back the fixture's address
        // instead of the earlier settings.
        m_saved = AdminService::apiSettings();
        pointAt(m_fixture->baseUrl());
    }
    void cleanup()
    {
        // Teardown runs against the order of setup: the singletons go while the servers and the
        // clock still exist, then the settings return, then the server before its data folder, and
        // the clock last.
        core::resetSingletons();
        AdminService::apiSettings() = m_saved;
        m_server.reset();
        m_data.reset();
        m_fixture.reset();
        m_backend.reset();
        m_clock.reset();
    }

    // ---- presentation ----

    void requestCards_data()
    {
        // The rows fix two separate rules. Approving needs both a readable amount and a status
        // that is "pending" or missing; refusing needs only that status. So an unreadable sum
        // blocks approval but leaves refusal open, and a decided request offers neither.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("canApprove");
        QTest::addColumn<bool>("canReject");

        // An amount may arrive as text. "1234.5" is read as a number, then shown with a comma for
        // thousands and two decimals.
        QTest::newRow("text amount") << QByteArray(R"({"id":"a","amount":"1234.5","status":"pending"})") << "₺1,234.50"
                                     << "Bekliyor"
                                     << "orange"
                                     << "pending" << true << true;
        // Blanks around the digits are dropped before reading. This row has no status either, and
        // a missing status counts as waiting with both buttons on.
        QTest::newRow("number, blanks around a text") << QByteArray(R"({"id":"a","amount":" 99 "})") << "₺99.00"
                                                      << "Bekliyor"
                                                      << "orange"
                                                      << "pending" << true << true;
        // The minus stands after the currency sign, and a negative sum is still a known one, so it
        // can be approved.
        QTest::newRow("negative") << QByteArray(R"({"id":"a","amount":-50.25})") << "₺-50.25"
                                  << "Bekliyor"
                                  << "orange"
                                  << "pending" << true << true;
        // Grouping repeats every three digits, and the third decimal is rounded, not cut: .126
        // becomes .13.
        QTest::newRow("large") << QByteArray(R"({"id":"a","amount":1234567890.126})") << "₺1,234,567,890.13"
                               << "Bekliyor"
                               << "orange"
                               << "pending" << true << true;
        // Exponent notation in a text counts as a number, so "1e3" is one thousand and not
        // unreadable text like "12abc".
        QTest::newRow("exponent text") << QByteArray(R"({"id":"a","amount":"1e3"})") << "₺1,000.00"
                                       << "Bekliyor"
                                       << "orange"
                                       << "pending" << true << true;
        // An unknown sum is never shown as ₺0.00 and can only be refused.
        QTest::newRow("missing amount") << QByteArray(R"({"id":"a"})") << "—"
                                        << "Bekliyor"
                                        << "orange"
                                        << "pending" << false << true;
        QTest::newRow("null amount") << QByteArray(R"({"id":"a","amount":null})") << "—"
                                     << "Bekliyor"
                                     << "orange"
                                     << "pending" << false << true;
        QTest::newRow("unreadable text") << QByteArray(R"({"id":"a","amount":"12abc"})") << "—"
                                         << "Bekliyor"
                                         << "orange"
                                         << "pending" << false << true;
        // A comma is not taken as a decimal mark. Reading "1,5" as 1.5 or as 15 would be a guess
        // about money, so the sum counts as unknown.
        QTest::newRow("comma decimal") << QByteArray(R"({"id":"a","amount":"1,5"})") << "—"
                                       << "Bekliyor"
                                       << "orange"
                                       << "pending" << false << true;
        // Some number parsers accept this text as infinity. A sum that is not finite is treated
        // like a missing one.
        QTest::newRow("not finite") << QByteArray(R"({"id":"a","amount":"inf"})") << "—"
                                    << "Bekliyor"
                                    << "orange"
                                    << "pending" << false << true;
        // A JSON true is not turned into 1; only numbers and readable texts count as sums.
        QTest::newRow("boolean") << QByteArray(R"({"id":"a","amount":true})") << "—"
                                 << "Bekliyor"
                                 << "orange"
                                 << "pending" << false << true;
        // The sum is known here, so it is the status alone that turns both buttons off.
        QTest::newRow("approved") << QByteArray(R"({"id":"a","amount":5,"status":"approved"})") << "₺5.00"
                                  << "Onaylandı"
                                  << "green"
                                  << "check_circle" << false << false;
        QTest::newRow("rejected") << QByteArray(R"({"id":"a","amount":5,"status":"rejected"})") << "₺5.00"
                                  << "Reddedildi"
                                  << "red"
                                  << "cancel" << false << false;
        // An unfamiliar status borrows the waiting look, but neither decision is offered. Look and
        // permission are decided apart: the same label with a missing status has both buttons.
        QTest::newRow("other status") << QByteArray(R"({"id":"a","amount":5,"status":"completed"})") << "₺5.00"
                                      << "Bekliyor"
                                      << "orange"
                                      << "pending" << false << false;
        // A status of the wrong type behaves like an unfamiliar one, not like a missing one, so
        // the card cannot be decided.
        QTest::newRow("status not a text") << QByteArray(R"({"id":"a","amount":5,"status":1})") << "₺5.00"
                                           << "Bekliyor"
                                           << "orange"
                                           << "pending" << false << false;
    }
    void requestCards()
    {
        QFETCH(QByteArray, request);
        // The state is never started, so no list is loaded and the card comes from the JSON of the
        // row alone.
        WalletAdminScreenState state;
        const QVariantMap card = state.requestCard(parse(request));
        QTEST(card.value("amount").toString(), "amount");
        QTEST(card.value("statusText").toString(), "status");
        QTEST(card.value("colour").toString(), "colour");
        QTEST(card.value("icon").toString(), "icon");
        QTEST(card.value("canApprove").toBool(), "canApprove");
        QTEST(card.value("canReject").toBool(), "canReject");
    }

    void transactionCards_data()
    {
        QTest::addColumn<QByteArray>("transaction");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("time");

        // A fragment without braces or a closing comma. Rows that add a time put the comma before
        // "createdAt" themselves, and one row wraps the fragment alone in braces.
        const QByteArray phones = R"("fromPhone":"+90501","toPhone":"+90502")";
        // A deposit names only the sending phone, although both are in the data. The time is shown
        // day first, with seconds dropped and hours padded to two digits.
        QTest::newRow("deposit") << (R"({"type":"deposit",)" + phones + R"(,"createdAt":"2025-01-15T09:05:00.000"})")
                                 << "green"
                                 << "add_circle"
                                 << "Bakiye Yükleme"
                                 << "Kullanıcı: +90501"
                                 << "15/01/2025 09:05";
        // The closing Z does not move the time to the local zone. With a shift of three hours
        // 23:30 on 5 March would turn into 02:30 on 6 March; the row expects the written hour.
        QTest::newRow("transfer, UTC time as written")
            << (R"({"type":"transfer",)" + phones + R"(,"createdAt":"2024-03-05T23:30:00Z"})") << "blue"
            << "swap_horiz"
            << "Para Transferi"
            << "+90501 → +90502"
            << "05/03/2024 23:30";
        // A missing type is shown as a transfer, with its colour, icon and arrow between the
        // phones.
        QTest::newRow("missing type, missing time") << ("{" + phones + "}") << "blue"
                                                    << "swap_horiz"
                                                    << "Para Transferi"
                                                    << "+90501 → +90502"
                                                    << "Bilinmiyor";
        // An unfamiliar type shares the transfer's title but not its layout: it has a grey colour,
        // its own icon and one phone like a deposit. A text that is no date gives the same wording
        // as a missing time.
        QTest::newRow("withdrawal, unreadable time")
            << (R"({"type":"withdrawal",)" + phones + R"(,"createdAt":"dün"})") << "grey"
            << "account_balance_wallet"
            << "Para Transferi"
            << "Kullanıcı: +90501"
            << "Bilinmiyor";
        // A blank instead of the T and a time without seconds are both readable. Missing phones
        // leave empty text on each side of the arrow and do not hide the line.
        QTest::newRow("no phones") << QByteArray(R"({"type":"transfer","createdAt":"2025-12-31 08:00"})") << "blue"
                                   << "swap_horiz"
                                   << "Para Transferi"
                                   << " → "
                                   << "31/12/2025 08:00";
    }
    void transactionCards()
    {
        QFETCH(QByteArray, transaction);
        // transactionCard() is static and needs no screen state, so the card depends on nothing
        // but the transaction passed in.
        const QVariantMap card = WalletAdminScreenState::transactionCard(parse(transaction));
        QTEST(card.value("colour").toString(), "colour");
        QTEST(card.value("icon").toString(), "icon");
        QTEST(card.value("title").toString(), "title");
        QTEST(card.value("subtitle").toString(), "subtitle");
        QTEST(card.value("time").toString(), "time");
        QCOMPARE(card.value("description").toString(), QString()); // no description line
    }

    // ---- decisions ----

    void approveReloadsRequestsAndStatistics()
    {
        startAdminServerWithOneRequest();
        WalletAdminScreenState state;
        state.start();
        waitLoaded(state);
        // The statistics come in a call of their own, which may answer after the lists.
        QTRY_COMPARE(state.pendingRequestsText(), QString("1"));
        QCOMPARE(state.dailyVolumeText(), QString("₺0.00"));
        QCOMPARE(card(state, 0).value("amount").toString(), QString("₺150.00"));
        QVERIFY(state.transactions().isEmpty());

        // The argument is a position in the list on show, not a request id. The decision, the
        // reload of the list and the statistics each come back later, hence the waiting
        // comparisons that follow.
        state.approvePaymentRequest(0);
        QTRY_COMPARE(card(state, 0).value("statusText").toString(), QString("Onaylandı"));
        QTRY_COMPARE(state.pendingRequestsText(), QString("0"));
        // The volume goes from ₺0.00 to the full 150 because the only request was approved just
        // now on the test clock.
        QTRY_COMPARE(state.dailyVolumeText(), QString("₺150.00"));
        QCOMPARE(snackBarTexts(), QStringList{"Ödeme isteği onaylandı"});
        QCOMPARE(core::OverlayHost::instance().shownSnackBars().first().background, core::Theme::green());
        // The transactions list is reloaded only by its own button.
        QVERIFY(state.transactions().isEmpty());
        state.refreshTransactions();
        // The approval left exactly one transaction on the server. Its title is the one used for a
        // deposit.
        QTRY_COMPARE(state.transactions().size(), 1);
        QCOMPARE(state.transactions().first().toMap().value("title").toString(), QString("Bakiye Yükleme"));
    }

    void rejectReloadsRequestsOnly()
    {
        startAdminServerWithOneRequest();
        WalletAdminScreenState state;
        state.start();
        waitLoaded(state);

        state.rejectPaymentRequest(0);
        QTRY_COMPARE(card(state, 0).value("statusText").toString(), QString("Reddedildi"));
        // The new status can be seen before the loading flag drops, so the test lets the reload
        // finish before it looks at what else changed.
        QTRY_VERIFY(!state.isLoadingRequests());
        QCOMPARE(snackBarTexts(), QStringList{"Ödeme isteği reddedildi"});
        // The server now counts no pending request; the card keeps what it showed.
        QCOMPARE(awaitTask(AdminService::instance().getWalletStats())["pendingRequests"], 0);
        QCOMPARE(state.pendingRequestsText(), QString("1"));
        QVERIFY(!card(state, 0).value("canReject").toBool());
    }

    void refusedDecisionShowsRedFailure_data()
    {
        // A decision counts only when both the HTTP status and the body's success flag agree. The
        // rows break one at a time: status 200 without success true, and status 404 with success
        // true, are refusals alike.
        QTest::addColumn<bool>("approve");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("approve, 200 success false") << true << 200 << QByteArray(R"({"success":false,"error":"x"})")
                                                    << "Onaylama başarısız: sunucu isteği onaylamadı";
        // A body with no success flag is a refusal too; silence is not read as consent.
        QTest::newRow("approve, 200 empty object")
            << true << 200 << QByteArray("{}") << "Onaylama başarısız: sunucu isteği onaylamadı";
        QTest::newRow("reject, 200 success false")
            << false << 200 << QByteArray(R"({"success":false})") << "Reddetme başarısız: sunucu isteği reddetmedi";
        QTest::newRow("reject, 404") << false << 404 << QByteArray(R"({"success":true})")
                                     << "Reddetme başarısız: sunucu isteği reddetmedi";
    }
    void refusedDecisionShowsRedFailure()
    {
        QFETCH(bool, approve);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        serveRequests(R"([{"id":"r1","amount":10,"status":"pending"}])");
        // The id "r1" from the list is part of the address, so the prepared answer is met only if
        // the screen sends the id of the card at position 0.
        const QString path = QString("/api/admin/payment-requests/r1/") + (approve ? "approve" : "reject");
        m_fixture->respond(path, status, body);
        WalletAdminScreenState state;
        state.start();
        waitLoaded(state);

        approve ? state.approvePaymentRequest(0) : state.rejectPaymentRequest(0);
        QTRY_COMPARE(snackBarTexts().size(), 1);
        QTEST(snackBarTexts().first(), "text");
        QCOMPARE(core::OverlayHost::instance().shownSnackBars().first().background, core::Theme::red());
        QVERIFY(!card(state, 0).value("deciding").toBool()); // the buttons are back
        // Nothing was reloaded: a later call reaches the server, the failed decision added no load.
        state.refreshTransactions();
        // Two calls: the first load and the refresh just made. Waiting for the second also gives a
        // wrongly started reload of the requests time to appear before they are counted below.
        QTRY_COMPARE(m_fixture->requestsTo("/api/admin/wallet-transactions").size(), 2);
        QCOMPARE(m_fixture->requestsTo("/api/admin/payment-requests").size(), 1);
        QCOMPARE(card(state, 0).value("statusText").toString(), QString("Bekliyor"));
    }

    void doublePressDecidesOnce()
    {
        // None of the three has a status, so their cards count as waiting. They differ in the id:
        // a text, a number and none at all.
        serveRequests(R"([{"id":"r1","amount":10},{"id":7,"amount":10},{"amount":10}])");
        HttpFixtureServer::Response held;
        held.body = R"({"success":true})";
        held.delayMs = 1000; // answered when the test moves the clock
        m_fixture->respond("/api/admin/payment-requests/r1/approve", held);
        WalletAdminScreenState state;
        state.start();
        waitLoaded(state);

        state.approvePaymentRequest(0);
        // Checked without waiting: the card is marked within the call itself, before any answer,
        // and this mark is what stops the second press.
        QVERIFY(card(state, 0).value("deciding").toBool());
        // The delay runs from the moment the request arrives, so the clock may be moved only after
        // the server has it. Moved earlier, the 1000 ms would be spent and the answer would stay
        // held.
        QTRY_COMPARE(m_fixture->requestsTo("/api/admin/payment-requests/r1/approve").size(), 1);
        state.approvePaymentRequest(0);
        state.rejectPaymentRequest(0);
        // Ids that are not texts, or missing, send nothing and show nothing.
        for (int index : {1, 2}) {
            state.approvePaymentRequest(index);
            state.rejectPaymentRequest(index);
            QVERIFY(!card(state, index).value("deciding").toBool());
        }

        m_clock->advance(1000);
        // One call from start() and one after the approval. The ignored presses must not add a
        // third.
        QTRY_COMPARE(m_fixture->requestsTo("/api/admin/payment-requests").size(), 2); // the reload
        QTRY_VERIFY(!card(state, 0).value("deciding").toBool());
        QCOMPARE(snackBarTexts(), QStringList{"Ödeme isteği onaylandı"});
        int decisions = 0;
        // Counts over all addresses, so a refusal of r1 or a decision sent for the id 7 would
        // raise the number above one, not just a repeated approval.
        for (const HttpFixtureServer::Request &request : m_fixture->requests())
            decisions += request.method == "POST";
        QCOMPARE(decisions, 1);
    }

    void resultsAfterCloseChangeNothing()
    {
        serveRequests(R"([{"id":"r1","amount":10}])");
        // Created on the heap so that the test can end its life while calls are still under way.
        WalletAdminScreenState *state = new WalletAdminScreenState;
        state->start();
        waitLoaded(*state);

        HttpFixtureServer::Response held;
        held.body = R"({"success":true})";
        held.delayMs = 1000;
        // Held answers are set only now, after the first load. Set earlier, the transactions would
        // never arrive on the standing clock and waitLoaded() would time out.
        m_fixture->respond("/api/admin/payment-requests/r1/approve", held);
        // The delay stays at 1000, so the single step of the clock below releases the decision and
        // the load together.
        held.body = envelope("[]");
        m_fixture->respond("/api/admin/wallet-transactions", held);
        state->approvePaymentRequest(0);
        state->refreshTransactions();
        QTRY_COMPARE(m_fixture->requestsTo("/api/admin/payment-requests/r1/approve").size(), 1);
        // The first call came from start(), the second from the refresh. Both held calls must have
        // reached the server before the state is deleted, or there would be no late answer to
        // test.
        QTRY_COMPARE(m_fixture->requestsTo("/api/admin/wallet-transactions").size(), 2);
        delete state; // the screen closes with a decision and a load on their way

        m_clock->advance(1000);
        // Both held answers went out before this one; once it is back they have been handled.
        m_fixture->respond("/api/admin/wallet-stats", 200, envelope("{}"));
        awaitTask(AdminService::instance().getWalletStats());
        // One call belongs to start() and one to the line above. A third would mean that the late
        // approval had still reloaded the statistics.
        QTRY_VERIFY(m_fixture->requestsTo("/api/admin/wallet-stats").size() == 2);
        QVERIFY(snackBarTexts().isEmpty());
        QCOMPARE(m_fixture->requestsTo("/api/admin/payment-requests").size(), 1); // no reload
    }

    // ---- the view ----

    // Hostile texts from the server: a 1,000,000-character phone number, a name that turns the
    // direction, 200 combining marks. Each card line is one bounded line in its box, the
    // direction does not leak, and the page still opens.
    void hostileTextsStayInTheirCards()
    {
        const QByteArray huge(1000000, '5');
        // One letter followed by 200 combining acute accents, which is 201 characters and 401
        // bytes in UTF-8. Drawn without a limit, the accents would pile up far outside the line.
        const QByteArray marks = QString("a" + QString(200, QChar(0x0301))).toUtf8();
        serveRequests("[{\"id\":\"r1\",\"amount\":5,\"phoneNumber\":\"" + huge
                      + "\",\"description\":\"\u202egnp.exe\"},"
                        "{\"id\":\"r2\",\"amount\":6,\"phoneNumber\":\""
                      + marks + "\",\"description\":\"" + marks + "\"}]");
        m_fixture->respond("/api/admin/wallet-transactions", 200,
                           envelope("[{\"type\":\"transfer\",\"amount\":7,\"fromPhone\":\"" + huge
                                    + "\",\"toPhone\":\"\u202e1\",\"description\":\"" + huge + "\"}]"));
        // Each size gets a view of its own, so the page is also opened and laid out afresh with
        // these texts, not merely resized.
        for (const QSize size : {QSize(1100, 860), QSize(360, 480)}) {
            QmlViewFixture view(size);
            QVERIFY(view.loadPage(core::Screen::type("WalletAdminScreen")));
            QVERIFY(view.waitForText("₺5.00", 8000));
            const auto checkShown = [&](const QString &tab) {
                // Looks at all visible texts, not just the known fields, so a label added later is
                // held to the same limits. The tab name goes into the message to tell the two
                // passes apart.
                for (const QString &text : view.visibleTexts()) {
                    // At most two cut lines on one label ("from → to").
                    QVERIFY2(text.size() <= 2 * (core::maxLineLength + 1) + 8, qPrintable(tab + ": " + text.left(40)));
                    QVERIFY2(!text.contains(QChar(0x202E)), qPrintable(tab));
                    QVERIFY2(text.count(QChar(0x0301)) <= core::maxCombiningMarks, qPrintable(tab));
                }
            };
            checkShown("requests");
            // Goes through the whole object tree below the window and picks the two labels that
            // carry server text, by name. Each must cut off its own drawing and be no wider than
            // the window.
            for (QObject *object : view.window()->contentItem()->findChildren<QObject *>()) {
                if (object->objectName() != "requestPhone" && object->objectName() != "requestDescription")
                    continue;
                auto *label = qobject_cast<QQuickItem *>(object);
                QVERIFY(label->clip());
                QVERIFY(label->width() <= size.width());
            }
            QVERIFY(view.click("tabTransactions"));
            // The sum 7 occurs only among the transactions, so seeing it proves that this tab's
            // data is on show before the texts are checked.
            QVERIFY(view.waitForText("₺7.00"));
            checkShown("transactions");
        }
    }

    // A long description (what the transfer was for, the phone number, a note) is read whole on
    // its card: wrapped between words, inside the card, and the list scrolls to the card's end.
    void aLongDescriptionIsReadWhole()
    {
        QString description = QStringLiteral("Telefon: +905551112233. ");
        // Whole sentences are added until the text has at least 600 characters, enough to need
        // more than two lines even in the wide window.
        while (description.size() < 600)
            description +=
                QStringLiteral("Havale açıklaması: kira ve aidat ödemesi, Şubat ayı için yapılan transfer. ");
        // The repeated sentence ends in a blank. Without trimming, the exact comparison with the
        // label would also depend on how a closing blank is treated.
        description = description.trimmed();
        // The text is pasted into the JSON without escaping. That works because it holds no
        // quotation marks, backslashes or line breaks; a new sentence must keep to this.
        serveRequests(R"([{"id":"r1","amount":150,"phoneNumber":"+905551112233","description":")" + description.toUtf8()
                      + R"("}])");
        for (const QSize size : {QSize(1100, 860), QSize(360, 480)}) {
            QmlViewFixture view(size);
            QVERIFY(view.loadPage(core::Screen::type("WalletAdminScreen")));
            QVERIFY(view.waitForText("₺150.00", 8000));
            QQuickItem *label = view.find("requestDescription");
            QVERIFY(label);
            QCOMPARE(label->property("text").toString(), description);
            QVERIFY(label->property("lineCount").toInt() > 2);
            QVERIFY(view.scrollIntoView("requestDescription"));
            test_support::LineCheck check;
            check.wordRoom = size.width();
            const QStringList faults = test_support::lineFaults(label, check);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            // Climbs from the label to the card around it, since a page may hold several cards and
            // a search by name would not say which one belongs to this label. It ends at nullptr
            // if there is none.
            QQuickItem *card = label;
            while (card && card->objectName() != QLatin1String("requestCard"))
                card = card->parentItem();
            QVERIFY(card);
            // Label, card and list have different parents, so their boxes can be compared only
            // after all are mapped to scene coordinates.
            const auto box = [](QQuickItem *item) {
                return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            };
            QVERIFY2(box(card).contains(box(label)), qPrintable(QString::number(size.width())));
            // The card's end, under its description, can be scrolled to.
            auto *list = view.find("requestList");
            // The end of the list is its content height less its own height: 900 of content in a
            // list of 300 gives 600. A list that fits gives a negative number, which is raised to
            // 0.
            list->setProperty("contentY", std::max(0.0, list->property("contentHeight").toReal() - list->height()));
            view.settle();
            // Half a pixel is allowed because positions in the layout may be fractions.
            QVERIFY(box(label).bottom() <= box(list).bottom() + 0.5);
        }
    }

    // The four counters show the figures of the server's own records: requests posted as the
    // profile posts them, some approved (one of them more than a day ago), one refused. The expected
    // figures are worked out here from what was posted, not read from the screen.
    void theCountersShowTheFiguresOfTheServersRecords()
    {
        startAdminServerWithOneRequest(); // 150, pending
        struct Posted
        {
            double amount;
            // An empty text leaves the request pending; the code tests this by looking at the
            // first character. Otherwise it is "approve" or "reject", and it must never be null.
            const char *decision;
            // Chooses the round in which the decision is made: true means before the clock jumps
            // 25 hours, false means after it.
            bool yesterday;
        };
        // The first entry repeats the request that the helper has already posted, so the posting
        // loop starts at 1. Each amount must be different, because the amount is later used to
        // find the request's id.
        const QList<Posted> posted{{150, "", false},         {20.5, "approve", true}, {300, "approve", false},
                                   {42.25, "reject", false}, {7.75, "", false},       {64, "approve", false}};
        for (qsizetype i = 1; i < posted.size(); ++i) {
            // The waits are spread evenly over a minute to stay within the server's limit for one
            // person. A limit of 6, for example, would give steps of 10,000 ms.
            m_clock->advance(60'000 / AdminServer::maxPaymentRequestsPerMinute); // as often as one person may
            awaitTask(AdminService::requestPayment("+905551112233", posted[i].amount, "havale"));
        }
        // The server lists the newest first: map each request to what was posted by its amount.
        const QList<WalletRecord> requests = awaitTask(AdminService::instance().getPaymentRequests());
        QCOMPARE(requests.size(), posted.size());
        // Amounts are compared with a tiny tolerance because they have been through JSON as
        // doubles. The first match wins, and an amount that is not found gives an empty id.
        auto idOf = [&](double amount) {
            for (const WalletRecord &request : requests)
                if (std::abs(request["amount"].get<double>() - amount) < 1e-9)
                    return QString::fromStdString(request["id"].get<std::string>());
            return QString();
        };
        // Approvals a day and an hour old first, then today's.
        for (bool yesterday : {true, false}) {
            // The outer loop makes two passes over the same table: decisions marked yesterday,
            // then the rest. Entries without a decision are skipped in both.
            for (const Posted &p : posted)
                if (p.yesterday == yesterday && *p.decision)
                    QVERIFY(qstrcmp(p.decision, "approve") == 0
                                ? awaitTask(AdminService::instance().approvePaymentRequest(idOf(p.amount)))
                                : awaitTask(AdminService::instance().rejectPaymentRequest(idOf(p.amount))));
            if (yesterday)
                m_clock->advance(25 * 3600 * 1000);
        }

        int pending = 0, completed = 0;
        double balance = 0, daily = 0;
        // Worked through: the approvals 20.5, 300 and 64 give 3 completed and a balance of 384.5.
        // The 20.5 was approved before the jump, so the daily volume is 364. The refused 42.25
        // counts nowhere.
        for (const Posted &p : posted) {
            pending += !*p.decision;
            if (qstrcmp(p.decision, "approve") == 0) {
                ++completed;
                balance += p.amount;
                daily += p.yesterday ? 0 : p.amount;
            }
        }
        QCOMPARE(pending, 2); // the fixture as meant: 150 and 7.75
        // The English locale is named so that the expected text does not change with the machine's
        // language: 384.5 becomes ₺384.50.
        const auto lira = [](double amount) {
            return QString("₺") + QLocale(QLocale::English).toString(amount, 'f', 2);
        };

        QmlViewFixture view(QSize(1100, 860));
        QVERIFY(view.loadPage(core::Screen::type("WalletAdminScreen")));
        QVERIFY(view.waitForText("Bekleyen İstekler", 8000));
        // A missing label gives a text such as "(no dailyVolumeValue)", so the comparison fails
        // with a readable message instead of reading through a null pointer.
        auto shown = [&](const char *name) {
            QQuickItem *value = view.find(name);
            return value ? value->property("text").toString() : QString("(no %1)").arg(name);
        };
        // The statistics arrive in their own call, so this waits. The volume is part of the same
        // answer and needs no wait of its own on the next line.
        QTRY_COMPARE(shown("pendingRequestsValue"), QString::number(pending));
        QCOMPARE(shown("dailyVolumeValue"), lira(daily));
        QVERIFY(view.click("tabStatistics"));
        QVERIFY(view.waitForText("Toplam Bakiye"));
        QCOMPARE(shown("totalBalanceValue"), lira(balance));
        QCOMPARE(shown("completedTransactionsValue"), QString::number(completed));
    }

    void anEmptyRequestListSaysSo()
    {
        // The statistics still report one pending request here. The message must follow the empty
        // list, not that counter.
        serveRequests("[]");
        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type("WalletAdminScreen")));
        QVERIFY(view.waitForText("Bekleyen ödeme isteği bulunmuyor", 8000));
        QVERIFY(view.findText("Yeni istekler geldiğinde burada görünecek"));
    }

    void requestsArePagedThroughTheView()
    {
        // 21 requests on the project's server: the newest 20 (amounts 20 down to 1) on the first
        // page, the first one of 150 alone on the second.
        startAdminServerWithOneRequest();
        for (int i = 1; i <= 20; ++i) {
            m_clock->advance(60'000 / AdminServer::maxPaymentRequestsPerMinute); // as often as one person may
            awaitTask(AdminService::requestPayment("+905551112233", i, "havale"));
        }
        QmlViewFixture view(QSize(360, 720));
        QQuickItem *page = view.loadPage(core::Screen::type("WalletAdminScreen"));
        QVERIFY(page);
        // Finds the state that the page itself made, by type, so the test can read page numbers
        // and cards while it presses the real buttons.
        WalletAdminScreenState *state = page->findChild<WalletAdminScreenState *>();
        QVERIFY(state);
        QTRY_COMPARE(state->paymentRequests().size(), AdminService::paymentRequestPageSize);
        QCOMPARE(card(*state, 0)["amount"], QVariant("₺20.00"));
        // 21 requests at 20 to a page need a second page for the one left over.
        QCOMPARE(state->requestPageCount(), 2);
        QVERIFY(view.findText("1 / 2"));

        QQuickItem *list = view.find("requestList");
        QVERIFY(list);
        // The button for the next page is at the end of the list, outside the small window at
        // first, so the list is scrolled before the button is looked for.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // The list may destroy its items when it changes. A QPointer turns null in that case, so
        // the checks below fail cleanly instead of touching a deleted button.
        QPointer<QQuickItem> next = view.find("nextRequestPageButton");
        QTRY_VERIFY(next && view.isShown(next));
        QVERIFY(view.click(next));
        QTRY_COMPARE(state->requestPage(), 2);
        // The page number can change before the new requests are in, so the cards are read only
        // after the loading flag has dropped.
        QTRY_VERIFY(!state->isLoadingRequests());
        QCOMPARE(state->paymentRequests().size(), 1);
        QCOMPARE(card(*state, 0)["amount"], QVariant("₺150.00"));
        QVERIFY(view.waitForText("₺150.00"));
        QVERIFY(view.waitForText("2 / 2"));

        // Deciding reloads the page on show, not the first one.
        QVERIFY(view.click("approveButton"));
        QVERIFY(view.waitForText("Ödeme isteği onaylandı"));
        QTRY_COMPARE(card(*state, 0)["statusText"], QVariant("Onaylandı"));
        QCOMPARE(state->requestPage(), 2);
    }

    // Decided elsewhere, the requests may no longer fill the page on show: the last page there is
    // is shown, not the first.
    void aPageThatNoLongerExistsShowsTheLastOne()
    {
        // The handler below captures this by reference, so changing it in the middle of the test
        // changes the answers from then on.
        int pages = 3;
        m_fixture->handle("/api/admin/payment-requests", [&pages](const HttpFixtureServer::Request &request) {
            const int page = request.query.queryItemValue("page").toInt();
            QJsonArray items;
            // A page past the end gets an empty list, but the answer still names the true number
            // of pages. Asked for page 3 when there are 2, it says totalPages 2, which lets the
            // screen find the last one.
            if (page <= pages)
                items.append(QJsonObject{{"id", QString("p%1").arg(page)},
                                         {"amount", page * 100},
                                         {"status", "pending"},
                                         {"phoneNumber", "+905551112233"},
                                         {"description", QString("sayfa %1").arg(page)},
                                         {"createdAt", "2024-06-01T12:00:00.000Z"}});
            const QJsonObject body{
                {"success", true}, {"data", items}, {"page", page}, {"total", pages * 20}, {"totalPages", pages}};
            HttpFixtureServer::Response response;
            response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
            return response;
        });
        // Only the request on page 3 has an answer prepared for its approval, so the success
        // message also proves that the button acted on the page on show.
        m_fixture->respond("/api/admin/payment-requests/p3/approve", 200, R"({"success":true})");
        m_fixture->respond("/api/admin/wallet-transactions", 200, envelope("[]"));
        m_fixture->respond(
            "/api/admin/wallet-stats", 200,
            envelope(R"({"totalBalance":0,"pendingRequests":60,"completedTransactions":0,"dailyVolume":0})"));
        QmlViewFixture view(QSize(360, 720));
        QQuickItem *page = view.loadPage(core::Screen::type("WalletAdminScreen"));
        QVERIFY(page);
        WalletAdminScreenState *state = page->findChild<WalletAdminScreenState *>();
        QVERIFY(state);
        QVERIFY(view.waitForText("1 / 3"));
        // One page at a time, with each load finished before the next step, so that no press falls
        // into a load that is still running.
        for (int next = 2; next <= 3; ++next) {
            state->nextRequestPage();
            QTRY_COMPARE(state->requestPage(), next);
            QTRY_VERIFY(!state->isLoadingRequests());
        }
        QVERIFY(view.waitForText("3 / 3"));
        QCOMPARE(card(*state, 0)["description"], QVariant("sayfa 3"));

        // Must change before the click: the reload after the approval asks for page 3 again and
        // has to meet the shorter list.
        pages = 2; // decided elsewhere meanwhile
        QVERIFY(view.click("approveButton"));
        QVERIFY(view.waitForText("Ödeme isteği onaylandı"));
        QVERIFY(view.waitForText("2 / 2"));
        QCOMPARE(state->requestPage(), 2);
        QCOMPARE(state->requestPageCount(), 2);
        // The page number alone could be corrected without new data. The description shows that
        // the requests of page 2 were really fetched.
        QCOMPARE(card(*state, 0)["description"], QVariant("sayfa 2"));
    }

    void tabsShowCards()
    {
        // The first request has its amount as text and no status, the second is already approved.
        // So both status labels are on show, while only r1 can be decided.
        serveRequests(R"([{"id":"r1","amount":"1234.5","phoneNumber":"+905551112233","description":"havale"},
                          {"id":"r2","amount":20,"status":"approved","phoneNumber":"+905550000000"}])");
        m_fixture->respond("/api/admin/wallet-transactions", 200,
                           envelope(R"([{"type":"deposit","amount":75,"fromPhone":"+905557776655"}])"));
        // Four different figures, so that one shown in another's place shows.
        m_fixture->respond(
            "/api/admin/wallet-stats", 200,
            envelope(R"({"totalBalance":4321.5,"pendingRequests":3,"completedTransactions":17,"dailyVolume":250})"));
        QmlViewFixture view(QSize(360, 720));
        QVERIFY(view.loadPage(core::Screen::type("WalletAdminScreen")));
        QVERIFY(view.waitForText("₺1,234.50", 8000));
        QVERIFY(view.findText("Bekliyor") && view.findText("Onaylandı") && view.findText("havale"));
        // The list's header: both counters with their values.
        auto *wallet = view.find<WalletAdminScreenState>("walletState");
        QVERIFY(wallet && view.findText("Bekleyen İstekler") && view.findText("Günlük Hacim"));
        QTRY_COMPARE(view.find("pendingRequestsValue")->property("text").toString(), QString("3"));
        QCOMPARE(view.find("dailyVolumeValue")->property("text").toString(), QString("₺250.00"));
        QVERIFY(view.findText("Onayla") && view.findText("Reddet"));

        QVERIFY(view.click("tabTransactions"));
        QVERIFY(view.waitForText("Kullanıcı: +905557776655"));
        QVERIFY(view.findText("Bakiye Yükleme") && view.findText("₺75.00"));
        // The search field keeps its whole placeholder in the narrow window, the button below it.
        QQuickItem *placeholder = view.findText("Telefon numarası ile ara...");
        QVERIFY(placeholder);
        QVERIFY(!placeholder->property("truncated").toBool());
        QQuickItem *refresh = view.find("refreshTransactions");
        QVERIFY(refresh);
        QTRY_VERIFY(view.isReachable(refresh)); // once the tab has slid in

        QVERIFY(view.click("tabStatistics"));
        QVERIFY(view.waitForText("Hesap Bilgileri"));
        // The expected number is taken from the screen's own function, so the test checks that it
        // is shown without keeping a second copy of it.
        QVERIFY(view.findText(WalletAdminScreenState::payeeIban()));
        QVERIFY(view.findText("Alıcı Adı Soyadı:") && view.findText("Toplam Bakiye"));
        QCOMPARE(view.find("totalBalanceValue")->property("text").toString(), QString("₺4,321.50"));
        QCOMPARE(view.find("completedTransactionsValue")->property("text").toString(), QString("17"));

        // The first tab's "Onayla" turns off while its decision is on its way.
        HttpFixtureServer::Response held;
        held.body = R"({"success":true})";
        held.delayMs = 1000;
        m_fixture->respond("/api/admin/payment-requests/r1/approve", held);
        QVERIFY(view.click("tabRequests"));
        QVERIFY(view.waitForText("Onayla"));
        // The pointer turns null if the card is built anew. The check after the click asks for the
        // pointer as well as the disabled state, so a replaced button would fail it.
        QPointer<QQuickItem> approve = view.find("approveButton");
        QTRY_VERIFY(view.isShown(approve));
        QVERIFY(view.click(approve));
        // The same button turns off: its card is updated in place, not built again.
        QTRY_VERIFY(approve && !approve->isEnabled());
        // The held answer is timed from the request's arrival.
        QTRY_COMPARE(m_fixture->requestsTo("/api/admin/payment-requests/r1/approve").size(), 1);
        m_clock->advance(1000);
        QVERIFY(view.waitForText("Ödeme isteği onaylandı"));
    }

    // The keyboard: the request list is one stop of Tab (its current request, then that request's
    // buttons), Up and Down go from request to request and bring it into sight with its focus mark
    // on it, and the pages swiped away are never reached.
    void theKeyboardGoesThroughTheRequestsOneAtATime()
    {
        QByteArray requests = "[";
        // The first marker is the comma, left out before the first entry; the second fills both
        // the id and the last digit of the phone. For i = 3 this gives id r3, amount 13 and
        // +905550000003. Beyond 9 the phone would grow a digit longer.
        for (int i = 0; i < 8; ++i)
            requests += QStringLiteral(R"(%1{"id":"r%2","amount":%3,"phoneNumber":"+90555000000%2"})")
                            .arg(i ? "," : "")
                            .arg(i)
                            .arg(10 + i)
                            .toUtf8();
        serveRequests(requests + "]");
        QmlViewFixture view(QSize(360, 480));
        QVERIFY(view.loadPage(core::Screen::type("WalletAdminScreen")));
        QVERIFY(view.waitForText("₺10.00", 8000));
        QQuickWindow *window = view.window();
        // No focus at all gives an empty name, which then shows up as a gap in the list of stops.
        const auto focusedName = [&] {
            QQuickItem *item = window->activeFocusItem();
            return item ? item->objectName() : QString();
        };
        // The card the keyboard is in, or nullptr.
        const auto focusedCard = [&]() -> QQuickItem * {
            // Climbs from the focused item through its parents, so the card is found whether the
            // focus is on the card itself or on one of its buttons.
            for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem())
                if (item->objectName() == QLatin1String("requestCard"))
                    return item;
            return nullptr;
        };
        // Starts on the named item and presses Tab until the focus is back there. The start is not
        // recorded, the return is, so a full round ends with that name. Twelve presses are the
        // limit, so a focus that gets stuck ends in a failed comparison, not an endless loop.
        const auto tabRound = [&](const QString &from) {
            view.find(from)->forceActiveFocus(Qt::TabFocusReason);
            QStringList names;
            for (int i = 0; i < 12 && (names.isEmpty() || names.last() != from); ++i) {
                view.pressKey(Qt::Key_Tab);
                names << focusedName();
            }
            return names;
        };
        // Eight requests are loaded, yet the card and its two buttons appear once each. Were each
        // request a stop of its own, the round would not be closed within twelve presses.
        const QStringList round{"tabRequests",   "tabTransactions", "tabStatistics", "requestCard",
                                "approveButton", "rejectButton",    "walletBack"};
        QCOMPARE(tabRound("walletBack"), round);

        // The current request has the mark a person sees, and the arrow keys move it.
        view.find("tabStatistics")->forceActiveFocus(Qt::TabFocusReason);
        view.pressKey(Qt::Key_Tab);
        QQuickItem *card = focusedCard();
        // Coming in by Tab, the focus must be on the card itself and not already on one of its
        // buttons.
        QVERIFY(card && card == window->activeFocusItem());
        QCOMPARE(card->property("index").toInt(), 0);
        // There is one mark for the list, and it moves to the current card. The same pointer is
        // therefore checked again on the last card below.
        QQuickItem *mark = view.find("roamingFocusMark");
        QVERIFY(mark && mark->parentItem() == card && mark->isVisible());
        // Seven presses lead from position 0 to position 7, the last of the eight.
        for (int i = 0; i < 7; ++i)
            view.pressKey(Qt::Key_Down);
        card = focusedCard();
        QVERIFY(card && card == window->activeFocusItem());
        QCOMPARE(card->property("index").toInt(), 7);
        QVERIFY(mark->parentItem() == card && mark->isVisible());
        QQuickItem *list = view.find("requestList");
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        // The list's own box stays where it is and is measured once. The card's box is measured
        // again at each try, because the list may still be scrolling.
        QTRY_VERIFY(shown.contains(card->mapRectToScene(QRectF(0, 0, card->width(), card->height()))));
        view.pressKey(Qt::Key_Up);
        QCOMPARE(focusedCard()->property("index").toInt(), 6);
        // Tab goes into that request's buttons, then out of the list.
        view.pressKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), QString("approveButton"));
        QCOMPARE(focusedCard()->property("index").toInt(), 6);
        view.pressKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), QString("rejectButton"));
        // Leaving the last button of request 6 goes out of the list, although request 7 comes
        // after it. Moving between requests is left to the arrow keys.
        view.pressKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), QString("walletBack"));

        // On the transactions tab Tab goes round that page and leaves the requests alone.
        QVERIFY(view.click("tabTransactions"));
        // The tab slides in, so the round starts only when its button can be reached; during the
        // slide the order of stops might not be settled.
        QTRY_VERIFY(view.isReachable(view.find("refreshTransactions")));
        QCOMPARE(tabRound("walletBack"),
                 (QStringList{"tabRequests", "tabTransactions", "tabStatistics", "transactionSearch",
                              "refreshTransactions", "walletBack"}));
    }
};

// Supplies main() and runs the private slots as tests. Because the class with Q_OBJECT stands in
// this source and not in a header, the generated .moc file has to be included after it.
QTEST_MAIN(TestWalletAdminScreen)
#include "test_wallet_admin_screen.moc"
