// The administrator's user list against the real store: local filtering, the server's order,
// ban / unban / delete by document id with their dialogs, one decision per press, filters that
// outlive a reload and results that arrive after the screen is gone.
#include <QtTest>
#include <functional>

#include "store_write_lock.h"
#include "core/theme.h"
#include "await_task.h"
#include "backend_test_fixture.h"
#include "core/overlay_host.h"
#include "core/shown_text.h"
#include "core/screen.h"
#include "backend/firestore.h"
#include "qml_view_fixture.h"
#include "screen_checks.h"
#include "screens/admin/user_management_screen.h"

using namespace backend;
using test_support::awaitTask;

namespace {

// Keeps the order of the entries, so one comparison with an expected list checks both which users
// are shown and how they are sorted.
QStringList ids(const QList<AdminUserEntry> &entries)
{
    QStringList list;
    for (const AdminUserEntry &entry : entries)
        list << entry.value("id").toString();
    return list;
}

// Looks a card up by its document id. The text for a missing card differs from "", so a user who
// dropped out of the list cannot pass for one whose field is empty, as in the checks that expect
// no ban reason.
QString cardText(const QVariantList &cards, const QString &id, const QString &key)
{
    for (const QVariant &card : cards)
        if (card.toMap().value("id") == id)
            return card.toMap().value(key).toString();
    return "<no card>";
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and for a data-driven one
// around each row. Every run therefore starts with a fresh backend, a signed-in administrator and
// the same five users, and no test may count on what another one wrote.
class TestUserManagementScreen : public QObject
{
    Q_OBJECT

private:
    // Declared before the view, so that even without cleanup() the members would be destroyed in
    // the right order: the view first, then the backend its page works with.
    std::unique_ptr<BackendTestFixture> f;
    std::unique_ptr<QmlViewFixture> view;

    core::OverlayHost &overlays() { return core::OverlayHost::instance(); }
    // The tests seed and check documents through this handle, apart from the screen's own calls,
    // so that an expected value is read from the store and not from what the screen believes it
    // wrote.
    Firestore &console() { return f->backend->console(); }

    // The sign-in has to come first because the uid it returns is the id of the document under
    // `admins`.
    void signInAsAdmin()
    {
        const QString uid = f->backend->signInWithPhone("+905559990000").uid;
        awaitTask(console().doc("admins/" + uid).set({{"isActive", true}}));
    }

    // Five users; document ids differ from their `uid` fields. Join dates descending: noname
    // (not a date, but a text that sorts last), zeynep, ayse, ali, mehmet.
    void seedUsers()
    {
        // Waits for each write before the next one starts, so the whole list is in the store when
        // seedUsers() returns and a page opened afterwards loads five users.
        const auto put = [this](const QString &id, const QVariantMap &fields) {
            awaitTask(console().collection("users").doc(id).set(fields));
        };
        put("doc-ali",
            {{"uid", "uid-ali"},
             {"firstName", "Ali"},
             {"lastName", "Yılmaz"},
             {"username", "aliy"},
             {"phoneNumber", "+905551110001"},
             {"joinDate", "2024-03-05T10:00:00.000"}});
        put("doc-ayse",
            {{"uid", "uid-ayse"},
             {"firstName", "Ayşe"},
             {"lastName", "Kalın"},
             {"username", "ayse"},
             {"phoneNumber", "+905552220002"},
             {"joinDate", "2024-06-01T09:00:00.000"},
             {"isBanned", true},
             {"banReason", "spam"}});
        // A text "true" is no ban.
        put("doc-mehmet",
            {{"uid", "uid-mehmet"},
             {"firstName", "MEHMET"},
             {"lastName", "Demir"},
             {"username", "mehmet_ali"},
             {"phoneNumber", "05553330003"},
             {"joinDate", "2024-01-01T08:00:00.000"},
             {"isBanned", "true"}});
        put("doc-noname",
            {{"username", "ghost"},
             {"phoneNumber", "+90 555 444 0004"},
             {"joinDate", "not a date"},
             {"isBanned", false}});
        // A phone number stored as a number takes no part in the search.
        put("doc-zeynep",
            {{"uid", "uid-zeynep"},
             {"firstName", "Zeynep"},
             {"lastName", "Ali Rıza"},
             {"username", "zey"},
             {"phoneNumber", 12345},
             {"joinDate", "2024-09-10T12:00:00.000"},
             {"isBanned", true}});
    }

    // Loads the page, finds its state object by name and waits for the first load to end. The
    // result is null if the page has no such object, which is why callers check it before using
    // it.
    UserManagementScreenState *openScreen()
    {
        view->loadPage(core::Screen::type("UserManagementScreen"));
        auto *state = view->find<UserManagementScreenState>("userManagementState");
        // QTRY_VERIFY leaves its function with a bare `return`, which a function that returns a
        // pointer cannot contain. The lambda gives the macro a void function to leave. After a
        // timeout the failure is recorded, but openScreen() still returns the state and the caller
        // runs on.
        if (state)
            [&] { QTRY_VERIFY(!state->isLoading()); }();
        return state;
    }

    // To be called after a step that has already set isLoading(), such as setSortBy() or reload();
    // with the flag still down it would pass at once and the old list would be compared. A timeout
    // here ends this helper, not the test that called it.
    static void waitLoaded(UserManagementScreenState *state) { QTRY_VERIFY(!state->isLoading()); }

private slots:
    // The backend is created before the view, and the account and the users are in place before
    // any test loads the page.
    void init()
    {
        f = std::make_unique<BackendTestFixture>();
        view = std::make_unique<QmlViewFixture>();
        signInAsAdmin();
        seedUsers();
    }
    // The reverse of init(): the page and its state are torn down while the backend they talk to
    // still exists.
    void cleanup()
    {
        view.reset();
        f.reset();
    }

    void filters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("shown");
        // The order the screen opens with, by join date descending as text: "not a date" comes
        // before the years because "n" sorts after "2". The shorter lists below keep this order,
        // since filtering drops entries without moving them.
        const QStringList all{"doc-noname", "doc-zeynep", "doc-ayse", "doc-ali", "doc-mehmet"};
        QTest::newRow("nothing") << ""
                                 << "all" << all;
        // Each hit comes from a different field: doc-zeynep by the last name "Ali Rıza", doc-ali
        // by the first name, doc-mehmet by the username "mehmet_ali". "Kalın" is no hit, as its
        // dotless ı is a different letter from the i in the query.
        QTest::newRow("four fields") << "ali"
                                     << "all" << QStringList{"doc-zeynep", "doc-ali", "doc-mehmet"};
        // The query has the Turkish dotted capital İ. Unicode's default lower case of it is an i
        // followed by a combining dot, which would not be found in "ali", so the search needs its
        // own folding to give the same three users as the row above.
        QTest::newRow("any case") << "ALİ"
                                  << "all" << QStringList{"doc-zeynep", "doc-ali", "doc-mehmet"};
        // The plus sign is matched as ordinary text. doc-mehmet drops out because his number is
        // stored as 0555..., without the country code.
        QTest::newRow("+90") << "+90"
                             << "all" << QStringList{"doc-noname", "doc-ayse", "doc-ali"};
        // The blank counts as part of the query, so only "Ali Rıza" fits. That "Ali" followed by
        // "Yılmaz" does not match also shows that first and last name are searched one by one and
        // not as a joined text.
        QTest::newRow("trailing blank") << "ali "
                                        << "all" << QStringList{"doc-zeynep"};
        // "123" would be found in 12345 if the number were turned into text; as it is, the list
        // stays empty.
        QTest::newRow("number field") << "123"
                                      << "all" << QStringList{};
        // Both conditions must hold: of the three users found by "ali" above, only doc-zeynep is
        // banned.
        QTest::newRow("banned with text") << "ali"
                                          << "banned" << QStringList{"doc-zeynep"};
        QTest::newRow("banned") << ""
                                << "banned" << QStringList{"doc-zeynep", "doc-ayse"};
        // Three ways of not being banned: `isBanned` is false for doc-noname, absent for doc-ali
        // and the text "true" for doc-mehmet.
        QTest::newRow("active") << ""
                                << "active" << QStringList{"doc-noname", "doc-ali", "doc-mehmet"};
    }
    void filters()
    {
        QFETCH(QString, query);
        QFETCH(QString, status);
        QFETCH(QStringList, shown);
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        // Text and status are set one after the other without waiting for a load, because the
        // result has to follow at once from the users already loaded.
        state->setSearchText(query);
        state->setFilterStatus(status);
        QCOMPARE(ids(state->filteredUsers()), shown);
        // The chips count every loaded entry.
        QCOMPARE(state->totalCount(), 5);
        // Active and banned add up to the total, 3 + 2 = 5, whatever the row filters for.
        QCOMPARE(state->activeCount(), 3);
        QCOMPARE(state->bannedCount(), 2);
    }

    // Checks the texts twice over: first on the cards built from the seeded users, then by calling
    // the static formatting functions with values that the seed does not contain.
    void cardAndDateTexts()
    {
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        const QVariantList cards = state->cards();
        QCOMPARE(cardText(cards, "doc-noname", "nameLine"), QString(""));
        // The letter for a user without a name is a fixed one; taken from the username "ghost" it
        // would have been a G.
        QCOMPARE(cardText(cards, "doc-noname", "initials"), QString("U"));
        QCOMPARE(cardText(cards, "doc-noname", "uid"), QString("Bilinmiyor"));
        QCOMPARE(cardText(cards, "doc-noname", "joinDate"), QString("Bilinmiyor"));
        QCOMPARE(cardText(cards, "doc-noname", "status"), QString("Aktif"));
        QCOMPARE(cardText(cards, "doc-ali", "nameLine"), QString("Ali Yılmaz"));
        QCOMPARE(cardText(cards, "doc-ali", "initials"), QString("AY"));
        // Day, month, year without leading zeros: 2024-03-05 becomes 5/3/2024. A day of 5 and a
        // month of 3 would also reveal the two being swapped.
        QCOMPARE(cardText(cards, "doc-ali", "joinDate"), QString("5/3/2024"));
        QCOMPARE(cardText(cards, "doc-ali", "banReason"), QString(""));
        QCOMPARE(cardText(cards, "doc-mehmet", "status"), QString("Aktif"));
        QCOMPARE(cardText(cards, "doc-ayse", "banReason"), QString("Sebep: spam"));
        QCOMPARE(cardText(cards, "doc-ayse", "bannedAt"), QString("")); // no `bannedAt`: no "Tarih" line
        // Banned without a stored reason still gets a line, with the placeholder, while doc-ali,
        // who is not banned, gets an empty text.
        QCOMPARE(cardText(cards, "doc-zeynep", "banReason"), QString("Sebep: Belirtilmemiş"));

        // Half a name: no "null" half.
        QCOMPARE(
            UserManagementScreenState::nameLine({{"firstName", "Ali"}, {"lastName", QVariant::fromValue(nullptr)}}),
            QString("Ali"));
        QCOMPARE(UserManagementScreenState::nameLine({{"lastName", "Demir"}}), QString("Demir"));
        // Leading blanks are skipped before the first letter is taken, and the dotless ı becomes a
        // plain I.
        QCOMPARE(UserManagementScreenState::_getInitials({{"firstName", "  ışık"}}), QString("I"));
        // An unreadable text is unknown, not today.
        QCOMPARE(UserManagementScreenState::_formatTimestamp(QString("yesterday")), QString("Bilinmiyor"));
        QCOMPARE(UserManagementScreenState::_formatTimestamp(QVariant()), QString("Bilinmiyor"));
        // A bare number is not read as milliseconds since 1970; of the values tried here, a date
        // text and a Timestamp give a date.
        QCOMPARE(UserManagementScreenState::_formatTimestamp(42), QString("Bilinmiyor"));
        // Half an hour before midnight: a shift to another time zone on the way could turn 1/12
        // into 2/12.
        QCOMPARE(UserManagementScreenState::_formatTimestamp(QString("2024-12-01T23:30:00")), QString("1/12/2024"));
        // Built from local date and time, so the expected day is the same in whatever time zone
        // the test runs.
        const qint64 ms = QDateTime(QDate(2025, 2, 3), QTime(4, 5)).toMSecsSinceEpoch();
        QCOMPARE(UserManagementScreenState::_formatTimestamp(QVariant::fromValue(Timestamp(ms))), QString("3/2/2025"));
    }

    // Goes the whole way through the dialog, then checks the user document, the log entry and
    // finally the reloaded card.
    void banUsesTheDocumentIdSevenDaysAndTheTrimmedReason()
    {
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        state->handleUserAction("ban", "doc-ali");
        QVERIFY(view->waitForText("Ali Yılmaz Banla"));
        // Blanks on both sides and a line break at the end, so that the stored reason shows
        // whether it was trimmed.
        QVERIFY(view->typeText("banReasonField", "  tekrarlayan spam \n"));
        QVERIFY(view->click("banConfirmButton"));
        QTRY_VERIFY(overlays().overlays().isEmpty());
        QTRY_COMPARE(overlays().property("snackBarText").toString(), QString("Kullanıcı banlandı"));

        const DocumentSnapshot user = awaitTask(console().doc("users/doc-ali").get());
        QCOMPARE(user.get("isBanned"), QVariant(true));
        // No duration was picked in the dialog, so 7 days is what it offers by default.
        QCOMPARE(user.get("banDuration").toLongLong(), 7);
        QCOMPARE(user.get("banReason").toString(), QString("tekrarlayan spam"));
        // The end is counted from the fixture's clock, 7 × 86,400,000 = 604,800,000 ms later. The
        // exact comparison works because that clock stands still between the ban and this check.
        QCOMPARE(user.get("banExpiresAt").value<Timestamp>().toMSecsSinceEpoch(), f->clock.nowMs() + 7 * 86400000LL);
        // The ban must not land on a document named after the user's `uid` field, which a write
        // addressed by uid could have created beside the real one.
        QVERIFY(!awaitTask(console().doc("users/uid-ali").get()).exists());
        const QList<DocumentSnapshot> logs = awaitTask(console().collection("admin_logs").get()).docs();
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs.first().get("action.targetUserId").toString(), QString("doc-ali"));

        // The reload shows the ban on the card (the clock stands at 15/1/2025 12:00).
        QTRY_COMPARE(cardText(state->cards(), "doc-ali", "banExpiresAt"), QString("Bitiş: 22/1/2025"));
        QCOMPARE(cardText(state->cards(), "doc-ali", "bannedAt"), QString("Tarih: 15/1/2025"));
        QCOMPARE(cardText(state->cards(), "doc-ali", "banReason"), QString("Sebep: tekrarlayan spam"));
        // Two users were banned in the seed; doc-ali is the third.
        QCOMPARE(state->bannedCount(), 3);
    }

    // A long ban reason: the field grows a few lines and then scrolls, so the cursor stays inside
    // its frame and "Banla" stays on the dialog, wide and narrow.
    void longReasonKeepsTheCursorAndTheButtonInSight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1100x860") << QSize(1100, 860);
        QTest::newRow("360x480") << QSize(360, 480);
    }
    void longReasonKeepsTheCursorAndTheButtonInSight()
    {
        // Needs a window of the row's own size, so the view that init() made is replaced; the
        // backend with its users stays.
        QFETCH(QSize, size);
        view.reset(); // the old fixture lets go of the overlays before the new one takes them
        view = std::make_unique<QmlViewFixture>(size);
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        state->handleUserAction("ban", "doc-ali");
        QVERIFY(view->waitForText("Ali Yılmaz Banla"));
        QQuickItem *area = view->find("banReasonField");
        QVERIFY(area);
        // The typing below goes to wherever the cursor is, so the field has to have the focus
        // first.
        area->forceActiveFocus(Qt::MouseFocusReason);
        // The cursor is checked after every sentence and not just at the end, because it could
        // slip out of the frame at the moment the field stops growing and starts to scroll. The
        // message names the sentence at which that happened.
        for (int sentence = 1; sentence <= 10; ++sentence) {
            view->typeAtCursor(QStringLiteral(" Grupta tekrar tekrar reklam paylaştı, uyarıldı %1.").arg(sentence));
            // An empty text means the cursor is where it belongs; otherwise the text describes the
            // mismatch and ends up in the failure message.
            const QString outside = test_support::cursorOutsideItsLines(area);
            QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("sentence %1: ").arg(sentence) + outside));
        }
        QVERIFY(view->isReachable(view->find("banConfirmButton")));
    }

    // A ban that fails must leave the administrator where he was: the dialog still open, its
    // button usable, an error shown and nothing in the log of actions.
    void failureKeepsTheDialogOpen()
    {
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        // Removed behind the screen's back and without a reload, so the card is still in the list
        // and the dialog opens normally; the failure comes with the write.
        awaitTask(console().doc("users/doc-mehmet").remove()); // gone since the list was loaded
        state->handleUserAction("ban", "doc-mehmet");
        QCOMPARE(overlays().overlays().size(), 1);
        state->confirmBan(0, "x");
        QTRY_VERIFY(!state->actionRunning());
        // Only the prefix is compared, as the rest of the text depends on the error.
        QVERIFY(overlays().property("snackBarText").toString().startsWith("Hata: "));
        QCOMPARE(overlays().overlays().size(), 1);
        QVERIFY(view->find("banConfirmButton")->isEnabled()); // it can be tried again
        // The log entry must not be written when the ban itself was not.
        QVERIFY(awaitTask(console().collection("admin_logs").get()).docs().isEmpty());
    }

    // Both actions share the same confirm button, so the first dialog has to be gone before the
    // second action opens its own.
    void unbanAndDeleteByDocumentId()
    {
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        state->handleUserAction("unban", "doc-ayse");
        QVERIFY(view->waitForText("Ayşe Kalın kullanıcısının banını kaldırmak istediğinizden emin misiniz?"));
        QVERIFY(view->click("actionConfirmButton"));
        QTRY_COMPARE(overlays().property("snackBarText").toString(), QString("Ban kaldırıldı"));
        QVERIFY(overlays().overlays().isEmpty());
        // The flag is written as false; the document itself stays.
        QCOMPARE(awaitTask(console().doc("users/doc-ayse").get()).get("isBanned"), QVariant(false));
        // Waiting for the count also waits for the reload after the unban, 2 banned down to 1,
        // before the next action starts.
        QTRY_COMPARE(state->bannedCount(), 1);

        // No name: the question starts with the rest of the sentence.
        state->handleUserAction("delete", "doc-noname");
        QVERIFY(view->waitForText("kullanıcısını kalıcı olarak silmek istediğinizden emin misiniz?"));
        QVERIFY(view->findText("Bu işlem geri alınamaz!"));
        QVERIFY(view->click("actionConfirmButton"));
        // The count falls from 5 to 4 only once the list reflects the deletion, so the checks
        // below run after the action has ended.
        QTRY_COMPARE(state->totalCount(), 4);
        QVERIFY(!awaitTask(console().doc("users/doc-noname").get()).exists());
        QVERIFY(overlays().overlays().isEmpty());
        // The shown message and the queued one are joined in that order, so the list is the same
        // whether or not the first has already made way... for the second to be compared, both
        // must still be there.
        QStringList shown; // one at a time: the second waits behind the first
        for (const core::SnackBar &bar : overlays().shownSnackBars() + overlays().queuedSnackBars())
            shown << bar.text;
        QCOMPARE(shown, (QStringList{"Ban kaldırıldı", "Kullanıcı silindi"}));
    }

    // Changing the sort field starts a new load, unlike the search text and the status, so each
    // change is followed by a wait.
    void sortComesFromTheServerDescending()
    {
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        state->setSortBy("firstName");
        waitLoaded(state);
        // Z to A; the entry without a first name is not part of the ordered result.
        QCOMPARE(ids(state->users()), (QStringList{"doc-zeynep", "doc-mehmet", "doc-ayse", "doc-ali"}));
        QCOMPARE(state->totalCount(), 4);
        // By last name: Yılmaz, Kalın, Demir, Ali Rıza. The order is nearly the reverse of the one
        // by first name, so a list left over from the previous load would be noticed.
        state->setSortBy("lastName");
        waitLoaded(state);
        QCOMPARE(ids(state->users()), (QStringList{"doc-ali", "doc-ayse", "doc-mehmet", "doc-zeynep"}));
        state->setSortBy("email"); // not offered: ignored
        // Still the previous field, so a rejected value does not clear the sorting either.
        QCOMPARE(state->sortBy(), QString("lastName"));
    }

    // One user document that cannot be read leaves the others listed; it is named once in the log.
    void anUnreadableUserLeavesTheOthersListed()
    {
        // Replaces the stored text of a seeded user with something that is not JSON. It goes in as
        // raw text because set() takes fields and could not produce it.
        QVERIFY(f->backend->storeRawDocument("users", "doc-ayse", "{not json"));
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        QCOMPARE(ids(state->users()), (QStringList{"doc-noname", "doc-zeynep", "doc-ali", "doc-mehmet"}));
        // A second load under another order meets the same document again. The log line must still
        // appear once in total, which is what the count at the end compares.
        state->setSortBy("firstName");
        waitLoaded(state);
        QCOMPARE(ids(state->users()), (QStringList{"doc-zeynep", "doc-mehmet", "doc-ali"}));
        QCOMPARE(f->log.lines().count("⚠️ Skipped an unreadable document: users/doc-ayse"), 1);
    }

    void filtersSurviveAReload()
    {
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        state->setSearchText("ali");
        state->setFilterStatus("active");
        // doc-zeynep also matches "ali" but is banned, so the status filter takes her out.
        QCOMPARE(ids(state->filteredUsers()), (QStringList{"doc-ali", "doc-mehmet"}));
        // Two users added behind the screen's back, one for each side of the filter: "Alina"
        // matches the text and is active, "Alize" matches the text but is banned.
        awaitTask(console()
                      .collection("users")
                      .doc("doc-alina")
                      .set({{"firstName", "Alina"}, {"joinDate", "2025-01-01T00:00:00"}}));
        awaitTask(console()
                      .collection("users")
                      .doc("doc-banned")
                      .set({{"firstName", "Alize"}, {"isBanned", true}, {"joinDate", "2025-01-02T00:00:00"}}));
        state->reload();
        waitLoaded(state);
        QCOMPARE(state->totalCount(), 7);
        // The total rises from 5 to 7, the filtered list by just one. doc-alina comes first
        // because she joined in 2025.
        QCOMPARE(ids(state->filteredUsers()), (QStringList{"doc-alina", "doc-ali", "doc-mehmet"}));
        QCOMPARE(state->searchText(), QString("ali"));
        QCOMPARE(state->filterStatus(), QString("active"));
    }

    // Holds the first ban in mid-air with a lock on the database file, so that the second press is
    // sure to arrive while the first is still running.
    void aSecondPressBansOnce()
    {
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        state->handleUserAction("ban", "doc-ali");
        QVERIFY(view->waitForText("Ali Yılmaz Banla"));
        StoreWriteLock lock(f->backend->databaseFile());
        QVERIFY(lock.isHeld());
        state->confirmBan(7, "bir");
        // The flag must be up as soon as confirmBan() returns, since it is what turns the second
        // press away.
        QVERIFY(state->actionRunning());
        view->settle();
        // settle() has let the view catch up with the flag, so the button is now disabled for a
        // real click too. The second call below goes to the state directly and so tests its own
        // guard, not the button.
        QVERIFY(!view->find("banConfirmButton")->isEnabled());
        state->confirmBan(1, "iki");
        // The write that was waiting can go through now; without this the waits below would time
        // out.
        lock.release();
        QTRY_VERIFY(overlays().overlays().isEmpty());
        QTRY_VERIFY(!state->actionRunning());
        const QList<DocumentSnapshot> logs = awaitTask(console().collection("admin_logs").get()).docs();
        QCOMPARE(logs.size(), 1);
        // The two presses carried different reasons, so "bir" tells that the first one was kept,
        // and the single log entry that the second was dropped and not queued.
        QCOMPARE(awaitTask(console().doc("users/doc-ali").get()).get("banReason").toString(), QString("bir"));
    }

    void resultsAfterTheScreenIsGoneChangeNothing()
    {
        // Created without a page, so the test owns the object and can delete it at a chosen
        // moment. That is also why the first load is started and awaited by hand.
        auto *state = new UserManagementScreenState;
        awaitTask(state->_loadUsers());
        state->handleUserAction("ban", "doc-ali");
        QCOMPARE(overlays().overlays().size(), 1);
        // Taken after the dialog is open and before the ban is sent, to keep the ban unfinished
        // until the state has been deleted.
        StoreWriteLock lock(f->backend->databaseFile());
        QVERIFY(lock.isHeld());
        state->confirmBan(7, "geç");
        state->reload();
        // Proves that both a ban and a load are under way at the moment of deletion; without that
        // the rest of the test would show nothing.
        QVERIFY(state->actionRunning() && state->isLoading());
        delete state;
        QVERIFY(overlays().overlays().isEmpty()); // its dialog went with it
        lock.release();
        // The ban already sent still completes; its answer finds nobody.
        QTRY_VERIFY(f->log.contains("🚫 User banned: doc-ali"));
        awaitTask(f->backend->firestore().collection("users").get()); // one more round trip behind both
        // Delivers results still waiting in the event queue, so that a late callback would have
        // its chance to show a message before the next check.
        QCoreApplication::processEvents();
        QVERIFY(overlays().shownSnackBars().isEmpty());
        QCOMPARE(awaitTask(console().doc("users/doc-ali").get()).get("isBanned"), QVariant(true));
    }

    // A first name of 1,000,000 characters: the card and the details dialog show it cut.
    void aMillionCharacterNameIsShownBounded()
    {
        const QString name(1000000, 'n');
        awaitTask(console()
                      .collection("users")
                      .doc("doc-long")
                      .set({{"uid", "uid-long"},
                            {"firstName", name},
                            {"lastName", "Uzun"},
                            {"username", "uzun"},
                            {"phoneNumber", "+905556660006"},
                            {"joinDate", "2024-12-01T10:00:00.000"}}));
        auto *state = openScreen();
        QVERIFY(state);
        // The phone number is unique to this user, so a single card is left and the menu button
        // clicked below is the right one.
        state->setSearchText("+905556660006");
        // The cut falls inside the first name, so the last name "Uzun" is not reached: exactly
        // maxLineLength letters and the ellipsis.
        QVERIFY(view->waitForText(QString(core::maxLineLength, 'n') + "…"));
        // Measures the longest text on screen at the time of the call; it is used once for the
        // list and once more with the dialog open.
        const auto longest = [&] {
            qsizetype length = 0;
            for (const QString &text : view->visibleTexts())
                length = std::max(length, text.size());
            return length;
        };
        // The extra character is the ellipsis.
        QVERIFY(longest() <= core::maxLineLength + 1);
        QVERIFY(view->click("userMenuButton"));
        QVERIFY(view->waitForText("Profili Görüntüle"));
        QVERIFY(view->clickText("Profili Görüntüle"));
        QVERIFY(view->waitForText("Kullanıcı Adı:"));
        // The details are held to a different limit, maxBubbleLength, again with one character for
        // the ellipsis.
        QVERIFY(longest() <= core::maxBubbleLength + 1);
    }

    // Hostile records: a 1,000,000-character name, a name that turns the direction, 200
    // combining marks on a letter. The cards open, every shown line is bounded and isolated, and
    // each text that carries marks clips them to its own box (stacked, they reach far above).
    void hostileRecordsStayInTheirBoxes()
    {
        // 201 characters that are drawn as one letter with a tower of accents: short enough in
        // width, but far taller than a line.
        const QString marks = "a" + QString(200, QChar(0x0301));
        // The join dates in 2030 put both records ahead of the other dated users, near the top of
        // the list where their rows are in sight.
        awaitTask(console()
                      .collection("users")
                      .doc("doc-huge")
                      .set({{"firstName", QString(1000000, QLatin1Char('A'))},
                            {"lastName", marks},
                            {"username", QChar(0x202E) + QString("gnp.exe")},
                            {"phoneNumber", marks},
                            {"joinDate", "2030-03-05T10:00:00.000"}}));
        awaitTask(console()
                      .collection("users")
                      .doc("doc-marks")
                      .set({{"firstName", marks},
                            {"lastName", "Kaya"},
                            {"username", "isaretli"},
                            {"joinDate", "2030-03-04T10:00:00.000"}}));
        openScreen();
        QVERIFY(view->waitForText("Toplam: 7"));
        QVERIFY(view->waitForText("@gnp.exe")); // the count is shown before the rows are built
        int marked = 0;
        QList<QQuickItem *> items;
        // A std::function because the lambda calls itself for the children, which a plain `auto`
        // lambda cannot do by name.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            items << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(view->window()->contentItem());
        for (QQuickItem *item : std::as_const(items)) {
            // The class is asked for by name, and texts that are not shown are left out, as only
            // what is drawn has to keep to the limits.
            if (!item->inherits("QQuickText") || !view->isShown(item))
                continue;
            const QString text = item->property("text").toString();
            QVERIFY2(text.size() <= core::maxLineLength + 1, qPrintable(text.left(40)));
            // U+202E reverses the direction of the text after it, which would make "gnp.exe" read
            // as "exe.png"; it must be gone from every shown text.
            QVERIFY(!text.contains(QChar(0x202E)));
            if (text.contains(QChar(0x0301))) {
                ++marked;
                QVERIFY2(item->clip(), qPrintable(item->objectName()));
            }
        }
        // Guards the loop itself: if no text with marks were on screen, the clip check above would
        // have passed without testing anything.
        QVERIFY(marked >= 2); // a name line and a phone line
    }

    // The UID, the join date and the state of a card show their whole labels and values side by
    // side in a wide window and in a narrow one, where the UID gets a line of its own.
    void cardDetailsFitTheirBoxes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(360, 480);
        QTest::newRow("wide") << QSize(1100, 860);
    }
    void cardDetailsFitTheirBoxes()
    {
        QFETCH(QSize, size);
        view = std::make_unique<QmlViewFixture>(size);
        openScreen();
        QVERIFY(view->waitForText("Kayıt Tarihi"));
        view->settle();
        // Finds one card's grid; its visible children are the detail boxes, each holding its label
        // and value as children.
        QQuickItem *grid = view->find("cardInfo");
        QVERIFY(grid && view->isShown(grid));
        QList<QRectF> pairs;
        for (QQuickItem *pair : grid->childItems()) {
            if (!pair->isVisible())
                continue;
            // Brought into the grid's coordinates, so that the boxes can be compared with each
            // other.
            const QRectF box = pair->mapRectToItem(grid, QRectF(0, 0, pair->width(), pair->height()));
            // Each box is compared with those before it, which covers every pair once.
            for (const QRectF &other : std::as_const(pairs))
                QVERIFY2(!box.intersects(other), "two details overlap");
            pairs << box;
            for (QQuickItem *text : pair->childItems()) {
                const QString shown = text->property("text").toString();
                QVERIFY2(!text->property("truncated").toBool(), qPrintable(shown));
                // The drawn width of the text counts here, not the width of its item: a text can
                // run past its box without being marked as truncated. Half a pixel is allowed for
                // rounding.
                const double right = text->x() + text->property("contentWidth").toDouble();
                QVERIFY2(right <= pair->width() + 0.5, qPrintable(shown + " passes its box"));
            }
        }
        // UID, join date and state. The count also makes sure that the loop did not pass over an
        // empty grid.
        QCOMPARE(pairs.size(), 3);
        QVERIFY(grid->mapToScene(QPointF(grid->width(), 0)).x() <= size.width());
    }

    // A name is shown whole where its row has room for it, banned or not, wide and narrow; only a
    // name longer than its row is cut.
    void namesShowWholeWhereTheRowHasRoom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(360, 480);
        QTest::newRow("wide") << QSize(1100, 860);
    }
    // Adds a short name, a longer one and one of 60 wide letters to the seeded users, then
    // measures the name label of one card at a time.
    void namesShowWholeWhereTheRowHasRoom()
    {
        QFETCH(QSize, size);
        awaitTask(console()
                      .collection("users")
                      .doc("doc-mert")
                      .set({{"uid", "uid-mert"},
                            {"firstName", "Mert"},
                            {"username", "mert"},
                            {"phoneNumber", "+905557770007"},
                            {"joinDate", "2030-01-02T10:00:00.000"}}));
        awaitTask(console()
                      .collection("users")
                      .doc("doc-aysegul")
                      .set({{"uid", "uid-aysegul"},
                            {"firstName", "Ayşegül"},
                            {"lastName", "Yıldırım"},
                            {"username", "aysegul"},
                            {"phoneNumber", "+905557770008"},
                            {"joinDate", "2030-01-01T10:00:00.000"}}));
        awaitTask(console()
                      .collection("users")
                      .doc("doc-long")
                      .set({{"uid", "uid-long"},
                            {"firstName", QString(60, u'W')},
                            {"lastName", "Uzunoğlu"},
                            {"username", "uzun"},
                            {"joinDate", "2029-12-31T10:00:00.000"}}));
        view = std::make_unique<QmlViewFixture>(size);
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        // Each search text leaves one card, so the label found is the one meant. Ayşe is searched
        // by phone because "ayse" is also part of the username "aysegul".
        const QList<std::pair<QString, QString>> cards = {
            {"mert", "Mert"}, {"aysegul", "Ayşegül Yıldırım"}, {"aliy", "Ali Yılmaz"}, {"+905552220002", "Ayşe Kalın"}};
        for (const auto &[search, name] : cards) {
            state->setSearchText(search);
            QVERIFY2(view->waitForText(name), qPrintable(name));
            QQuickItem *label = view->findText(name);
            QCOMPARE(label->objectName(), QStringLiteral("cardName"));
            view->settle();
            // Two signs of a whole name: the label does not report itself as cut, and it is at
            // least as wide as its text wants to be, less half a pixel for rounding.
            QVERIFY2(!label->property("truncated").toBool() && label->width() >= label->implicitWidth() - 0.5,
                     qPrintable(QString("%1: %2 of %3 px").arg(name).arg(label->width()).arg(label->implicitWidth())));
            QVERIFY(label->mapToScene(QPointF(label->width(), 0)).x() <= size.width());
        }
        // A name longer than its row is cut at the row's end, not before it.
        const QString longName = QString(60, u'W') + " Uzunoğlu";
        state->setSearchText("uzun");
        QVERIFY(view->waitForText(longName));
        view->settle();
        QQuickItem *longLabel = view->findText(longName);
        QVERIFY(longLabel->property("truncated").toBool());
        QQuickItem *row = longLabel->parentItem();
        // The cut label must use the full row, give or take a pixel; a smaller width would mean
        // that room was wasted while the name was shortened.
        QVERIFY(longLabel->width() >= row->width() - 1);
    }

    // Walks through the page as a user sees it: the list and its counts, a search with and without
    // a hit, then the details dialog until it is closed.
    void viewShowsCardsAndDetails()
    {
        openScreen();
        QVERIFY(view->waitForText("Ali Yılmaz"));
        QVERIFY(view->findText("Toplam: 5"));
        QVERIFY(view->findText("Banlı: 2"));
        QVERIFY(view->findText("BANLI"));
        QVERIFY(view->findText("@ghost"));
        QVERIFY(view->findText("Telefon yok") == nullptr);
        // A narrower search takes the other cards out and leaves the shown one as it is.
        auto *state = view->find<UserManagementScreenState>("userManagementState");
        // The two spies start after the first load, so they count just what the search below
        // causes: one change of the text and no loading.
        QSignalSpy loading(state, &UserManagementScreenState::isLoadingChanged);
        QSignalSpy searched(state, &UserManagementScreenState::searchTextChanged);
        // A QPointer turns null when its item is destroyed. It can therefore tell a card that was
        // kept from one that was removed and built anew with the same text.
        QPointer<QQuickItem> aliCard = view->findText("Ali Yılmaz");
        state->setSearchText("aliy");
        QTRY_COMPARE(state->cardList()->count(), 1);
        QVERIFY(aliCard);
        // The same item as before the search, not an equal-looking copy.
        QCOMPARE(view->findText("Ali Yılmaz"), aliCard.data());
        QCOMPARE(searched.size(), 1);
        QCOMPARE(loading.size(), 0);
        // No user matches, whether the typed letters replace "aliy" or are added to it, so the
        // empty-list text has to appear.
        QVERIFY(view->typeText("searchField", "zzz"));
        QVERIFY(view->waitForText("Kullanıcı bulunamadı"));
        state->setSearchText("aliy");
        QVERIFY(view->waitForText("Ali Yılmaz"));
        QVERIFY(view->click("userMenuButton"));
        QVERIFY(view->waitForText("Profili Görüntüle"));
        QVERIFY(view->clickText("Profili Görüntüle"));
        QVERIFY(view->waitForText("Kullanıcı Adı:"));
        // Each label on one line in its column, the values side by side in one column after it.
        view->settle();
        QQuickItem *username = view->findText("Kullanıcı Adı:");
        QCOMPARE(username->property("lineCount").toInt(), 1);
        QCOMPARE(view->findText("Kayıt Tarihi:")->property("lineCount").toInt(), 1);
        QList<double> valueStarts;
        // Collects the left edge of every visible detail value in scene coordinates, since the
        // values sit in different parents and their own x would not be comparable.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("detailValue") && item->isVisible())
                valueStarts << item->mapToScene(QPointF()).x();
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(view->window()->contentItem());
        // Without a minimum, the comparison below would also pass for an empty list, or for a
        // single value that is compared with itself.
        QVERIFY(valueStarts.size() >= 6);
        for (double x : std::as_const(valueStarts))
            QCOMPARE(x, valueStarts.first());
        // The label ends before the column of values starts, so the two do not overlap.
        QVERIFY(username->mapToScene(QPointF(username->width(), 0)).x() <= valueStarts.first());
        QVERIFY(view->findText("uid-ali"));
        QVERIFY(view->findText("5/3/2024"));
        // The seeded user has no bio, so the dialog leaves the whole line out and shows no empty
        // label.
        QVERIFY(view->findText("Bio:") == nullptr);
        QVERIFY(view->click("closeButton"));
        QTRY_VERIFY(overlays().overlays().isEmpty());
    }

    // The details' values start at one line as they are drawn, a long unbroken UID's as the
    // others', wide and narrow.
    void detailValuesAreDrawnFromOneLine_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("uid");
        QTest::newRow("1100 x 860, a store's UID") << QSize(1100, 860) << "ZDoopLXtXGGUFG3UiTcNsezORUrb";
        QTest::newRow("1100 x 860, a very long UID") << QSize(1100, 860) << QString(90, u'W');
        QTest::newRow("360 x 480, a store's UID") << QSize(360, 480) << "ZDoopLXtXGGUFG3UiTcNsezORUrb";
    }
    // Compares pixels instead of item positions: items can share the same x while their text is
    // drawn at different places inside them, for instance when a long UID wraps or is aligned
    // differently.
    void detailValuesAreDrawnFromOneLine()
    {
        QFETCH(QSize, size);
        QFETCH(QString, uid);
        view.reset(); // the old window lets go of the overlays before the new one takes them
        view = std::make_unique<QmlViewFixture>(size);
        // Replaces the seeded doc-ali before the page is opened, with the same fields but the UID
        // of this row.
        awaitTask(console().collection("users").doc("doc-ali").set({{"uid", uid},
                                                                    {"firstName", "Ali"},
                                                                    {"lastName", "Yılmaz"},
                                                                    {"username", "aliy"},
                                                                    {"phoneNumber", "+905551110001"},
                                                                    {"joinDate", "2024-03-05T10:00:00.000"}}));
        UserManagementScreenState *state = openScreen();
        QVERIFY(state);
        state->setSearchText("aliy");
        QTRY_COMPARE(state->cardList()->count(), 1);
        QVERIFY(view->waitForText("Ali Yılmaz"));
        QVERIFY(view->click("userMenuButton"));
        QVERIFY(view->waitForText("Profili Görüntüle"));
        QVERIFY(view->clickText("Profili Görüntüle"));
        QVERIFY2(view->waitForText("Kullanıcı Adı:"), qPrintable(view->visibleTexts().join(" | ")));
        QQuickItem *dialog = view->find("userDetailsDialog");
        QVERIFY(dialog);
        // Once the dialog stands still, fully in sight.
        QTRY_VERIFY(view->isShown(dialog) && qFuzzyCompare(dialog->parentItem()->opacity(), 1.0));
        // The picture is taken after a few more drawn frames, so that it does not show a moment
        // from the opening of the dialog.
        QVERIFY(drawFrames(view->window(), 3));
        view->settle();
        // One picture serves all the measurements, so the values are compared as they stood at the
        // same moment.
        const QImage shot = view->grab();
        QList<QQuickItem *> values;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("detailValue") && item->isVisible())
                values << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(dialog);
        QVERIFY(values.size() >= 6);
        // Where each value's ink starts: the first column that differs from the dialog's surface.
        const QColor surface = core::Theme::instance().surface();
        // Scans column by column from the left and returns the x of the first pixel that stands
        // out, or -1 if there is none. The contrast limit of 1.5 passes over faint edge pixels.
        // The box is cut to the picture, so no pixel outside it is read. Scene units are used
        // directly as pixels, which needs a picture with one pixel per unit.
        const auto inkStart = [&](QQuickItem *item) {
            const QRect box = item->mapRectToScene(item->boundingRect()).toAlignedRect() & shot.rect();
            for (int x = box.left(); x <= box.right(); ++x)
                for (int y = box.top(); y <= box.bottom(); ++y)
                    if (core::Theme::contrastRatio(shot.pixelColor(x, y), surface) > 1.5)
                        return x;
            return -1;
        };
        // The first value in the dialog is the UID; its ink is the line that the other values are
        // held against.
        const int first = inkStart(values.first());
        QVERIFY(first >= 0);
        QQuickItem *label = view->findText("UID:");
        QVERIFY(label);
        QVERIFY(label->mapToScene(QPointF(label->width(), 0)).x() <= first);
        for (QQuickItem *value : std::as_const(values)) {
            // One pixel of difference is allowed, because letters do not all begin at the very
            // edge of their place. A value without any ink gives -1 and fails as well.
            const int start = inkStart(value);
            QVERIFY2(start >= 0 && std::abs(start - first) <= 1,
                     qPrintable(QStringLiteral("%1 starts at %2, the UID at %3")
                                    .arg(value->property("text").toString())
                                    .arg(start)
                                    .arg(first)));
        }
    }
};

// Supplies main(), which creates the application and runs the test slots. The .moc file has to be
// included here because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestUserManagementScreen)
#include "test_user_management_screen.moc"
