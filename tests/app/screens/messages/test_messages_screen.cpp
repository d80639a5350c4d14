/*
 * Exercises the conversations, sheets, statuses and keyboard handling of the messages area and
 * reads the outcome from the overlay host, the navigator, the snack bars, the log and the stored
 * documents. Each case gets a new StartupFixture in init, with a backend, a clock the test
 * advances and a window reached through ui(). Many cases play the user's answer with
 * overlays().close(value): the value goes back to the code that opened the sheet or dialog, which
 * then carries on. State cases build the member `state`, while view cases load the page and take
 * the state object out of it.
 */
#include <QTextDocument>
#include <QtTest>

#include "../../services/refuse_writes.h"
#include "await_task.h"
#include "backend/backend_values.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/shown_text.h"
#include "core/theme.h"
#include "contacts/device_contacts.h"
#include "backend/firestore.h"
#include "log_capture.h"
#include "foundation/registry.h"
#include "screens/messages/group_sheets.h"
#include "screens/messages/messages_screen.h"
#include "screens/messages/new_chat_sheet.h"
#include "services/user_service.h"
#include "foundation/scheduler.h"
#include "startup_fixture.h"
#include "store_write_lock.h"
#include "warning_capture.h"

using test_support::awaitTask;

namespace {

core::OverlayHost &overlays()
{
    return core::OverlayHost::instance();
}
core::Navigator &navigator()
{
    return core::Navigator::instance();
}

// An empty name means that nothing is open, so comparing with QString() checks that no sheet or
// dialog was raised.
QString topOverlay()
{
    core::OverlayEntry *top = overlays().topOverlay();
    return top ? top->name() : QString();
}

// The newest snack bar asked for: the last queued one, else the last shown.
const core::SnackBar *newestSnack()
{
    // The pointer leads into one of the host's own lists and holds until that list changes, so
    // callers read it at once and do not keep it.
    if (!overlays().queuedSnackBars().isEmpty())
        return &overlays().queuedSnackBars().last();
    return overlays().shownSnackBars().isEmpty() ? nullptr : &overlays().shownSnackBars().last();
}
QString lastSnack()
{
    return newestSnack() ? newestSnack()->text : QString();
}
QColor lastSnackColour()
{
    return newestSnack() ? newestSnack()->background : QColor();
}

// Walks the tree depth first, a parent before its children, which need not be the order on the
// screen. Matches are added to what `found` already holds, so a list used again has to be cleared
// first. isVisible() is also true for an item scrolled out of sight.
void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name && item->isVisible())
        found << item;
    for (QQuickItem *child : item->childItems())
        collectItems(child, name, found);
}

QStringList conversationNames(const std::vector<messages::Entry> &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names << entry.record->value("name").toString();
    return names;
}

// The screen the navigator shows on top and its properties.
QString topScreen()
{
    // Empty when the navigator has no page, so a comparison fails cleanly instead of reading
    // through null.
    return navigator().top() ? navigator().top()->screen.name() : QString();
}
QVariantMap topProperties()
{
    return navigator().top() ? navigator().top()->screen.properties : QVariantMap();
}

// Answers with an empty map unless exactly one story is stored. Callers use that both to wait for
// a write that is still running and to notice a second, unwanted story.
QVariantMap storedStory()
{
    const backend::QuerySnapshot stories =
        awaitTask(backend::Firestore::instance().operatorConsole().collection("stories").get());
    return stories.size() == 1 ? stories.docs()[0].data() : QVariantMap();
}

// No address book, as on this platform, but the answer comes a turn of the clock later: a load
// started now is still running when the test looks (a store read alone may be answered first).
class LateUnavailableContacts : public platform::UnavailableDeviceContacts
{
public:
    QCoro::Task<bool> requestPermission() override
    {
        co_await core::sleep(0);
        co_return false;
    }
};

} // namespace

// The messages area: its tabs, conversations, sheets, statuses and status creation, on the real
// store in a temporary folder. Most cases drive the state object; a few load the views offscreen.
class TestMessagesScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<StartupFixture> app;
    // Filled by the cases that drive the state directly. View cases leave it null and use the
    // state object inside the loaded page.
    std::unique_ptr<MessagesScreenState> state;

    // The installation signs in as the record's uid, then stores the record.
    void signIn(UserProfileRecord record)
    {
        // The uid is copied out before the record is moved away below. A record without a text uid
        // changes nothing about who is signed in.
        const QVariant uid = record.value("uid");
        if (uid.metaType().id() == QMetaType::QString)
            signInAs(uid.toString());
        awaitTask(UserService::instance().saveUserData(std::move(record)));
    }
    void signInAs(const QString &uid)
    {
        // Signing in is skipped when this uid is already current, so saving a second record for
        // the same user keeps the running session.
        const std::optional<backend::User> current = app->backend->auth().currentUser();
        if (!current || current->uid != uid)
            app->backend->signInAs(uid);
    }
    template<class Done> bool pumpUntil(Done done) { return app->pumpUntil(done); }

private slots:
    void init()
    {
        // Everything after this line works on the fixture's backend, so it has to exist first.
        app = std::make_unique<StartupFixture>();
        // The messages area is the signed-in shell's. Without a user record a status is made in
        // the name "anonymous", and the store takes a story only from its own author.
        signInAs("anonymous");
        // Registered as a factory, not as an object, so a case can put another kind in its place
        // before the contacts are asked for.
        platform::provide<platform::DeviceContacts>(
            [] { return std::make_unique<platform::UnavailableDeviceContacts>(); });
        navigator().push(core::Screen::type("MarketplaceScreen")); // a page to push over
    }
    void cleanup()
    {
        // The state goes while the fixture it works on is still alive. The registry is emptied
        // too, so that a factory registered by one case does not reach the next.
        state.reset();
        app.reset();
        platform::resetRegistry();
    }

    void actionButtonFollowsTheTabAndLogs()
    {
        // Capturing starts before the state is built, because building it already logs the first
        // tab.
        LogCapture log;
        state = std::make_unique<MessagesScreenState>();
        QCOMPARE(log.lines(), QStringList{"Current tab index: 0"});
        QCOMPARE(state->fabIcon(), QStringLiteral("message"));
        QVERIFY(state->conversations()->entries().empty() && state->statuses()->entries().empty()
                && state->calls()->callHistory().isEmpty());

        // Tab 0 comes last because the state starts there: in the order 1, 2, 0 every step is a
        // real change of tab.
        const struct
        {
            int tab;
            const char *icon;
            const char *pressed;
            const char *opens;
        } cases[] = {
            {1, "add", "Status FAB pressed", "AddStatusSheet"},
            {2, "add_call", "Calls FAB pressed", "ConfirmationDialog"},
            {0, "message", "Chats FAB pressed", "NewChatSheet"},
        };
        for (const auto &c : cases) {
            log.clear();
            state->setCurrentTab(c.tab);
            QCOMPARE(state->fabIcon(), QString::fromUtf8(c.icon));
            QCOMPARE(log.lines(), QStringList{QStringLiteral("Current tab index: %1").arg(c.tab)});
            state->pressFloatingActionButton();
            QCOMPARE(log.lines().last(), QString::fromUtf8(c.pressed));
            QCOMPARE(topOverlay(), QString::fromUtf8(c.opens));
            // Each sheet or dialog is closed before the next press, so that the name read in the
            // next round belongs to that round's button.
            overlays().close();
        }
        // The new-call and settings dialogs lead nowhere.
        state->menuSelected("settings");
        QCOMPARE(overlays().topOverlay()->screen().properties.value("title").toString(), QStringLiteral("Ayarlar"));
        // The confirming answer, and still nothing follows: no further overlay is open afterwards.
        overlays().close(true);
        QCOMPARE(topOverlay(), QString());
    }

    void filterAndPinnedOrder()
    {
        state = std::make_unique<MessagesScreenState>();
        state->sheets()->_createGroup("Aile", "", {"Ahmet Yılmaz", "Ayşe Demir"});
        state->sheets()->_sendBulkMessage("Merhaba", {"Proje Grubu"});
        state->sheets()->_createBroadcast("Duyurular", {"Ali"});
        // Each new conversation goes to the front, so the list is the reverse of the order in
        // which the three were made.
        QCOMPARE(conversationNames(state->conversations()->entries()),
                 QStringList({"Duyurular", "Proje Grubu", "Aile"}));

        // Pin the oldest through the options sheet: it goes first.
        const quint64 aile = state->conversations()->entries()[2].token;
        state->conversations()->_showConversationOptions(aile);
        QCOMPARE(topOverlay(), QStringLiteral("ConversationOptionsSheet"));
        QCOMPARE(overlays().topOverlay()->screen().properties.value("isPinned").toBool(), false);
        // Closing the sheet with a value stands for a click on that option; the code that opened
        // the sheet then does the pinning.
        overlays().close("pin");
        QCOMPARE(conversationNames(state->conversations()->_filteredConversations()),
                 QStringList({"Aile", "Duyurular", "Proje Grubu"}));

        // Names and last messages are both searched. "r" finds Aile through "Grup oluşturuldu",
        // and "yayın" finds Duyurular through its last message. "grup" misses "Proje Grubu", which
        // has a b in that place, and "merhaba " fails on its trailing blank.
        const struct
        {
            const char *query;
            QStringList expected;
        } cases[] = {
            {"grup", {"Aile"}},                          // the last message "Grup oluşturuldu"
            {"GRUBU", {"Proje Grubu"}},                  // a name, case ignored
            {"r", {"Duyurular", "Proje Grubu", "Aile"}}, // list order: the pinned one is not moved forward
            {"merhaba ", {}},                            // not trimmed
            {"yayın", {"Duyurular"}},
            {"zzz", {}},
        };
        for (const auto &c : cases) {
            state->search()->setSearchQuery(QString::fromUtf8(c.query));
            QCOMPARE(conversationNames(state->conversations()->_filteredConversations()), c.expected);
        }
        // With the search cleared the pinned conversation is in front again: the pin was left out
        // of the search results, not lost.
        state->search()->clearSearch();
        QVERIFY(!state->search()->isSearching());
        QCOMPARE(state->search()->searchQuery(), QString());
        QCOMPARE(conversationNames(state->conversations()->_filteredConversations()),
                 QStringList({"Aile", "Duyurular", "Proje Grubu"}));
    }

    void swipeDeletesAtOnceOptionsDeleteAsks()
    {
        state = std::make_unique<MessagesScreenState>();
        state->sheets()->_createGroup("Aile", "", {"a", "b"});
        app->clock.advance(1); // ids are made from the clock
        state->sheets()->_createGroup("İş", "", {"a", "b"});
        // The tokens are taken now because positions shift: once "İş" is deleted, "Aile" moves
        // from index 1 to 0, while its token still finds it.
        const quint64 work = state->conversations()->entries()[0].token;
        const quint64 family = state->conversations()->entries()[1].token;

        // Archiving brings a notice but does not take the conversation out of the list, since the
        // same token can be deleted right after.
        state->conversations()->swipeArchive(work);
        QCOMPARE(lastSnack(), QStringLiteral("İş arşivlendi"));
        state->conversations()->swipeDelete(work);
        // No question is open after the swipe, in contrast to the delete option below, which
        // raises a dialog first.
        QCOMPARE(topOverlay(), QString());
        QCOMPARE(lastSnack(), QStringLiteral("İş silindi"));
        QCOMPARE(conversationNames(state->conversations()->entries()), QStringList({"Aile"}));

        state->conversations()->_showConversationOptions(family);
        overlays().close("archive");
        QCOMPARE(lastSnack(), QStringLiteral("Aile arşivlendi"));
        state->conversations()->_showConversationOptions(family);
        overlays().close("mute");
        QCOMPARE(state->conversations()->conversation(family)->value("isMuted").toBool(), true);

        state->conversations()->_showConversationOptions(family);
        overlays().close("delete");
        QCOMPARE(topOverlay(), QStringLiteral("ConfirmationDialog"));
        const QVariantMap question = overlays().topOverlay()->screen().properties;
        QCOMPARE(question.value("title").toString(), QStringLiteral("Sohbeti Sil"));
        QCOMPARE(question.value("message").toString(),
                 QStringLiteral("Aile ile olan sohbeti silmek istediğinizden emin misiniz?"));
        QCOMPARE(question.value("destructive").toBool(), true);
        // A declined question leaves the conversation in place.
        overlays().close(false);
        QCOMPARE(state->conversations()->entries().size(), std::size_t(1));

        state->conversations()->_showConversationOptions(family);
        // Two answers in a row: the first closes the options sheet with "delete", which raises the
        // question, and the second confirms that question.
        overlays().close("delete");
        overlays().close(true);
        QVERIFY(state->conversations()->entries().empty());
        QCOMPARE(lastSnack(), QStringLiteral("Aile silindi"));
    }

    void tapOpensTheChatAndLeavesTheRecord()
    {
        state = std::make_unique<MessagesScreenState>();
        state->sheets()->_createBroadcast("Duyurular", {});
        const auto record = state->conversations()->entries()[0].record;
        // The entry holds its record through a shared pointer, so this changes the conversation
        // itself. The count is still 2 after opening the chat, so opening does not mark anything
        // as read.
        record->insert("unreadCount", 2);
        state->conversations()->openConversation(state->conversations()->entries()[0].token);
        QCOMPARE(topScreen(), QStringLiteral("ChatScreen"));
        QCOMPARE(topProperties(),
                 QVariantMap({{"contactName", "Duyurular"}, {"contactAvatar", "📢"}, {"isOnline", true}}));
        QCOMPARE(record->value("unreadCount").toInt(), 2);
        QCOMPARE(record->value("time").toString(), QStringLiteral("Şimdi"));
    }

    void groupSheetEnableTable_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("one member and a name") << 1 << "Aile" << false;
        QTest::newRow("two members, no name") << 2 << "" << false;
        QTest::newRow("two members and a blank") << 2 << " " << true;
        QTest::newRow("three members and a name") << 3 << "Aile" << true;
    }
    // A group needs at least two members and a name that is not empty. The name is not trimmed, so
    // a single blank is enough, unlike the text of a bulk message, where blanks alone do not
    // count.
    void groupSheetEnableTable()
    {
        QFETCH(int, members);
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        GroupSheetState sheet;
        const QStringList samples = GroupSheetState::sampleMembers();
        QCOMPARE(samples.size(), 7);
        // Picks from the last sample to the first, so that the order of selection differs from the
        // order of the samples. With three members samples[2] is picked first and must be first in
        // selected().
        for (int i = members - 1; i >= 0; --i)
            sheet.toggle(samples[i]);
        sheet.setGroupName(name);
        QCOMPARE(sheet.canCreate(), enabled);
        QCOMPARE(sheet.selected().size(), members);
        QCOMPARE(sheet.selected().first(), samples[members - 1]); // selection order
    }

    // Through the view: typing goes to the group name at once, and the rows stay where they were
    // after a pick, so that a second click at one place picks the person drawn there.
    void groupSheetTypesIntoItsNameAndKeepsItsRowsStill()
    {
        QQuickItem *page = app->ui().loadPage(core::Screen::type("MessagesScreen"));
        // The page makes its own state object; the sheet has to be opened through that one for the
        // view and the state to belong together.
        auto *screen = page ? page->findChild<MessagesScreenState *>() : nullptr;
        QVERIFY(screen);
        // Runs for as long as the sheet is open, so it is kept and awaited after the sheet has
        // been closed at the end.
        QCoro::Task<> showing = screen->sheets()->showNewGroupSheet();
        QVERIFY(app->ui().waitForText("Yeni Grup Oluştur"));
        app->ui().settle();
        // The keys go to the window without a click on the field first, so the text arrives only
        // if the sheet gave the name field the focus.
        for (char key : QByteArray("Aile"))
            QTest::keyClick(app->ui().window(), key);
        QQuickItem *nameField = app->ui().find("groupNameField");
        QTRY_COMPARE(nameField->property("text").toString(), QStringLiteral("Aile"));
        auto *group = app->ui().find("newGroupSheet")->findChild<GroupSheetState *>();
        QVERIFY(group);
        // An emoji in the name is drawn in colour as it is typed (the text font has black ones of
        // its own for these); Enter adds no second line.
        const auto colouredPixels = [&] {
            app->ui().settle();
            const QImage shot = app->ui().grab();
            // The field's area in window coordinates, cut to the image, because pixels outside the
            // image must not be read.
            const QRect area =
                nameField->mapRectToScene(QRectF(0, 0, nameField->width(), nameField->height())).toAlignedRect()
                & shot.rect();
            int coloured = 0;
            // bottom() and right() of a QRect are the last row and column inside it, hence the <=.
            // Saturation runs from 0 to 255, and a pixel above 120 counts as coloured, which
            // leaves out black, white and grey.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    coloured += QColor(shot.pixel(x, y)).hsvSaturation() > 120 ? 1 : 0;
            return coloured;
        };
        const int before = colouredPixels(); // the focused field's underline and caret
        app->ui().typeAtCursor(QString::fromUtf8(" ❤️⚽☀️"));
        QTest::keyClick(app->ui().window(), Qt::Key_Return);
        QTRY_COMPARE(nameField->property("text").toString(), QString::fromUtf8("Aile ❤️⚽☀️"));
        QCOMPARE(group->property("groupName").toString(), QString::fromUtf8("Aile ❤️⚽☀️"));
        const int after = colouredPixels();
        // The increase is what counts, so that the coloured underline and caret measured before
        // typing are not mistaken for emoji.
        QVERIFY2(after - before > 150,
                 qPrintable(QStringLiteral("%1 coloured pixels, %2 before").arg(after).arg(before)));
        QList<QQuickItem *> rows;
        collectItems(app->ui().window()->contentItem(), "memberRow", rows);
        QVERIFY(rows.size() >= 3);
        // Kept as a point in the window and not as an item: the second click goes to the same
        // place on the screen, whatever row is drawn there after the first pick.
        const QPointF second = rows[1]->mapToScene(QPointF(rows[1]->width() / 2, rows[1]->height() / 2));
        const QPointF secondBefore = rows[1]->mapToScene(QPointF(0, 0));
        QVERIFY(app->ui().click(rows[0]));
        app->ui().settle();
        QCOMPARE(group->selected().size(), 1);
        rows.clear(); // the rows are made again for the new selection
        collectItems(app->ui().window()->contentItem(), "memberRow", rows);
        QVERIFY(rows.size() >= 3);
        // The new second row stands exactly where the old one stood, so the list did not move when
        // the first person was picked.
        QCOMPARE(rows[1]->mapToScene(QPointF(0, 0)), secondBefore);
        QTest::mouseClick(app->ui().window(), Qt::LeftButton, Qt::NoModifier, second.toPoint());
        app->ui().settle();
        const QStringList samples = GroupSheetState::sampleMembers();
        QCOMPARE(group->selected(), QStringList({samples[0], samples[1]}));
        // Closing the sheet is what lets the task from showNewGroupSheet end; it is awaited here
        // so that it does not run on into the cleanup.
        overlays().close();
        awaitTask(std::move(showing));
    }

    void groupRecordGoesToTheTop()
    {
        state = std::make_unique<MessagesScreenState>();
        GroupSheetState sheet;
        sheet.toggle("Mehmet Kaya");
        sheet.toggle("Ayşe Demir");
        sheet.toggle("Mehmet Kaya"); // deselected again
        sheet.toggle("Can Öztürk");
        QCOMPARE(sheet.selected(), QStringList({"Ayşe Demir", "Can Öztürk"}));
        sheet.remove("Ayşe Demir");
        // One member is left and no name was set, so the sheet must not offer to create the group.
        QVERIFY(!sheet.canCreate());

        state->sheets()->_createGroup("ıhlamur ekibi", "Açıklama", {"Ayşe Demir", "Can Öztürk"});
        const auto record = state->conversations()->entries()[0].record;
        // A record keeps its keys in the order they were inserted. The comparison therefore covers
        // the order as well as the set of keys, which a QVariantMap, sorted by key, could not
        // show.
        QCOMPARE(record->keys(),
                 QStringList({"id", "name", "lastMessage", "time", "unreadCount", "avatar", "isOnline", "lastSeen",
                              "messageType", "isTyping", "isPinned", "isMuted", "isGroup", "members", "description"}));
        QCOMPARE(record->value("id").toString(), QString::number(app->clock.nowMs()));
        QCOMPARE(record->value("lastMessage").toString(), QStringLiteral("Grup oluşturuldu"));
        QCOMPARE(record->value("avatar").toString(), QStringLiteral("I")); // plain upper-casing
        QCOMPARE(record->value("members").toStringList(), QStringList({"Ayşe Demir", "Can Öztürk"}));
        QCOMPARE(lastSnack(), QStringLiteral("ıhlamur ekibi grubu oluşturuldu"));
        QCOMPARE(lastSnackColour(), core::Theme::green());
        // The notice's action opens the new group's chat, with the avatar taken from its record.
        overlays().triggerSnackBarAction();
        QCOMPARE(topScreen(), QStringLiteral("ChatScreen"));
        QCOMPARE(topProperties().value("contactAvatar").toString(), QStringLiteral("I"));
    }

    void bulkMessageUpdatesOneToOneNotGroups()
    {
        state = std::make_unique<MessagesScreenState>();
        state->sheets()->_createGroup("Ali", "", {"a", "b"});
        state->sheets()->_createBroadcast("Veli", {"x"});
        // Neither existing conversation is one-to-one, so two new ones are made. Ali is put in
        // front first and Veli then goes before him, which gives Veli, Ali, and after them the old
        // broadcast list and the old group.
        state->sheets()->_sendBulkMessage("Selam", {"Ali", "Veli"});
        // Groups and broadcast lists of the same names are left alone.
        QCOMPARE(conversationNames(state->conversations()->entries()), QStringList({"Veli", "Ali", "Veli", "Ali"}));
        QCOMPARE(state->conversations()->entries()[2].record->value("lastMessage").toString(),
                 QStringLiteral("Yayın listesi oluşturuldu"));
        QCOMPARE(state->conversations()->entries()[3].record->value("lastMessage").toString(),
                 QStringLiteral("Grup oluşturuldu"));
        const auto ali = state->conversations()->entries()[1].record;
        QCOMPARE(ali->value("isGroup").toBool(), false);
        QCOMPARE(ali->value("isBroadcast").toBool(), false);
        // The clock stands still between the two recipients, so an id made of the time alone would
        // be the same for both. The id starts with the time and must have something more after it.
        QVERIFY(ali->value("id").toString().startsWith(QString::number(app->clock.nowMs())));
        QVERIFY(ali->value("id").toString().length() > QString::number(app->clock.nowMs()).length());
        QCOMPARE(lastSnack(), QStringLiteral("Mesaj 2 kişiye başarıyla gönderildi"));
        QCOMPARE(newestSnack()->durationMs, 3000);
        QCOMPARE(topOverlay(), QStringLiteral("BulkMessageSentDialog"));
        overlays().close();

        // Now Ali has a one-to-one conversation: it is updated and moved to the top, not duplicated.
        ali->insert("unreadCount", 4);
        state->sheets()->_sendBulkMessage("Naber", {"Ali"});
        QCOMPARE(conversationNames(state->conversations()->entries()), QStringList({"Ali", "Veli", "Veli", "Ali"}));
        // Compares addresses, so this proves that the same record was moved to the front and not
        // replaced by a copy with equal values.
        QCOMPARE(state->conversations()->entries()[0].record.get(), ali.get());
        QCOMPARE(ali->value("lastMessage").toString(), QStringLiteral("Naber"));
        QCOMPARE(ali->value("unreadCount").toInt(), 0);

        // A message of blanks alone cannot be sent even with a recipient set, while blanks around
        // a letter do no harm.
        BulkMessageSheetState sheet;
        sheet.setMessage("   ");
        sheet.setRecipients({"Ali"});
        QVERIFY(!sheet.canSend());
        sheet.setMessage("  x ");
        QVERIFY(sheet.canSend());
    }

    void newChatSheetLoadsFiltersAndOpens()
    {
        signIn({{"uid", "me"}});
        // Written through the console and not by the signed-in user, because the document belongs
        // to another user.
        awaitTask(app->backend->console()
                      .doc("users/u1")
                      .set({{"uid", "u1"}, {"displayName", "Deniz Su"}, {"isOnline", true}, {"lastSeen", "Şimdi"}}));
        platform::provide<platform::DeviceContacts>([] { return std::make_unique<LateUnavailableContacts>(); });
        NewChatSheetState sheet;
        sheet.load();
        QVERIFY(sheet.loading());
        // A query typed during the load must neither end the load nor be lost: the rows that
        // appear afterwards are already filtered by it, leaving one.
        sheet.setQuery("meh"); // typed while loading
        QVERIFY(sheet.loading());
        QVERIFY(pumpUntil([&] { return !sheet.loading(); }));
        QVariantList rows = sheet.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toMap().value("name").toString(), QStringLiteral("Mehmet Kaya"));
        QCOMPARE(rows[0].toMap().value("hasApp").toBool(), false);
        // An empty result marks a row that cannot open a chat.
        QVERIFY(sheet.rowResult(0).isEmpty()); // a contact without the app only gets invited

        sheet.setQuery("");
        rows = sheet.rows();
        QCOMPARE(rows.size(), 4);
        // The app's user is listed ahead of the contact without the app that the query found
        // before.
        QCOMPARE(rows[0].toMap().value("name").toString(), QStringLiteral("Deniz Su"));
        QCOMPARE(sheet.rowResult(0),
                 QVariantMap(
                     {{"action", "chat"}, {"contactName", "Deniz Su"}, {"contactAvatar", "DS"}, {"isOnline", true}}));

        // The screen opens the chat with the three values the sheet answers.
        state = std::make_unique<MessagesScreenState>();
        state->sheets()->_showNewChatDialog();
        QCOMPARE(topOverlay(), QStringLiteral("NewChatSheet"));
        // Answers the sheet as a click on the first row would. The "action" entry picks what
        // happens next and does not go on to the chat, whose properties are the other three.
        overlays().close(sheet.rowResult(0));
        QCOMPARE(topScreen(), QStringLiteral("ChatScreen"));
        QCOMPARE(topProperties(),
                 QVariantMap({{"contactName", "Deniz Su"}, {"contactAvatar", "DS"}, {"isOnline", true}}));

        // The group entry closes this sheet before the group sheet opens.
        state->sheets()->_showNewChatDialog();
        overlays().close(QVariantMap{{"action", "group"}});
        QCOMPARE(overlays().overlays().size(), 1);
        QCOMPARE(topOverlay(), QStringLiteral("NewGroupSheet"));
        overlays().close();
    }

    void invitationOutcomeIsShown()
    {
        state = std::make_unique<MessagesScreenState>();
        const ContactRecord contact = ContactService::_generateMockContacts().at(2);
        // No user record: nothing is stored, and the notice says so in red.
        state->sheets()->_showNewChatDialog();
        // The contact travels inside a QVariant and is taken out again by the screen, as when the
        // invite button is clicked in the sheet.
        overlays().close(QVariantMap{{"action", "invite"}, {"contact", QVariant::fromValue(contact)}});
        // The invitation was started by the closing sheet, so the test has no task to await and
        // waits for the notice instead.
        QVERIFY(pumpUntil([] { return !overlays().shownSnackBars().isEmpty(); }));
        QVERIFY(lastSnack().startsWith("Davet gönderilemedi: "));
        QCOMPARE(lastSnackColour(), core::Theme::red());
        QVERIFY(awaitTask(app->backend->console().collection("invitations").get()).empty());

        // With a user record in place the same invitation goes through. It is called directly from
        // here on, which gives a task that can be awaited.
        signIn({{"uid", "me"}});
        awaitTask(state->sheets()->inviteContact(contact));
        QCOMPARE(lastSnack(), contact->value("name").toString() + " kişisine davet gönderildi");
        QCOMPARE(lastSnackColour(), core::Theme::green());

        // From now on the store refuses writes to this collection, and the store's own reason must
        // appear in the notice.
        QVERIFY(refuseWritesTo(app->backend->backendDir(), "invitations"));
        awaitTask(state->sheets()->inviteContact(contact));
        QVERIFY(lastSnack().startsWith("Davet gönderilemedi: "));
        QVERIFY(lastSnack().contains("disk full"));
    }

    // Follows the user's own statuses from none to two and back to one. The same tap on the own
    // row opens the add sheet while there is no status, and the viewer once there is one.
    void statusesOwnRowViewerAndDelete()
    {
        state = std::make_unique<MessagesScreenState>();
        state->statuses()->ownStatusRowTapped();
        QCOMPARE(topOverlay(), QStringLiteral("AddStatusSheet"));
        overlays().close();

        awaitTask(state->statuses()->_createTextStatus("Birinci", QColor(0xFF2196F3u)));
        awaitTask(state->statuses()->_createTextStatus("İkinci", QColor(0xFF2196F3u)));
        QVERIFY(state->statuses()->hasOwnStatus());
        QVERIFY(state->statuses()->recentStatusItems().isEmpty()); // own statuses are never tiles
        state->statuses()->ownStatusRowTapped();
        QCOMPARE(topScreen(), QStringLiteral("StatusViewer"));
        // The token names the status for the calls below. The newest one is shown first, so it
        // belongs to the second status created.
        const quint64 newest = topProperties().value("token").toULongLong();
        QCOMPARE(topProperties().value("record").toMap().value("content").toString(), QStringLiteral("İkinci"));

        state->statuses()->_showViewersList(newest);
        QCOMPARE(topOverlay(), QStringLiteral("StatusViewersSheet"));
        QCOMPARE(overlays().topOverlay()->screen().properties.value("viewCount").toInt(), 0);
        overlays().close();

        state->statuses()->_deleteStatus(newest);
        QCOMPARE(overlays().topOverlay()->screen().properties.value("title").toString(), QStringLiteral("Anlığı Sil"));
        // Declining keeps both statuses and leaves the viewer open.
        overlays().close(false);
        QCOMPARE(state->statuses()->entries().size(), std::size_t(2));
        QCOMPARE(topScreen(), QStringLiteral("StatusViewer"));

        state->statuses()->_deleteStatus(newest);
        // Confirming removes the entry from the list and also leaves the viewer, whose status no
        // longer exists in the list.
        overlays().close(true);
        QCOMPARE(state->statuses()->entries().size(), std::size_t(1));
        QCOMPARE(state->statuses()->entries()[0].record->value("content").toString(), QStringLiteral("Birinci"));
        QVERIFY(topScreen() != QStringLiteral("StatusViewer"));
        QCOMPARE(lastSnack(), QStringLiteral("Anlık paylaşım silindi"));
        // The stored documents stay.
        QCOMPARE(awaitTask(app->backend->console().collection("stories").get()).size(), 2);
    }

    // The viewer's status stays in sight while its delete question or its viewers list is open
    // (both stand where the status is drawn): it moves up into the room above, and back after.
    void statusStaysInSightUnderItsDialogs()
    {
        for (const QSize size : {QSize(1100, 860), QSize(360, 480)}) {
            // The window is resized before the page is loaded, so the page is laid out for this
            // size from the start.
            app->ui().window()->resize(size);
            QQuickItem *page = app->ui().loadPage(core::Screen::type("MessagesScreen"));
            QVERIFY(page);
            auto *screen = page->findChild<MessagesScreenState *>();
            awaitTask(screen->statuses()->_createTextStatus("Merhaba dünya", QColor(0xFF2196F3u)));
            screen->statuses()->ownStatusRowTapped();
            QVERIFY(app->ui().waitForPages());
            QQuickItem *card = app->ui().find("textStatusCard");
            QVERIFY(card && app->ui().isShown(card));
            const auto box = [](QQuickItem *item) {
                return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            };
            // Where the card stands without any cover. After each dialog or sheet it must come
            // back to exactly this rectangle.
            const QRectF resting = box(card);
            const QString where = QString::number(size.width());
            for (const char *button : {"deleteStatusButton", "viewersButton"}) {
                QVERIFY(app->ui().click(button));
                QQuickItem *cover = nullptr;
                // The two buttons raise different things: the viewers button a bottom sheet, the
                // delete button a dialog. The item found is kept for measuring against the card.
                QTRY_VERIFY(
                    (cover = app->ui().find(qstrcmp(button, "viewersButton") == 0 ? "bottomSheet" : "dialogCard")));
                // Once it has settled: below the header, its words above the dialog or sheet, and
                // where the window has the room, the whole status.
                QQuickItem *words = app->ui().find("statusText");
                // The header's lower edge, taken as the point 40 below the top of the close
                // button.
                const double header = app->ui().find("viewerClose")->mapToScene(QPointF(0, 40)).y();
                // At 860 high the whole card must be clear of the cover. At 480 there is no room
                // for that, so there the words must stay above it.
                const bool roomy = size.height() >= 800;
                QTRY_VERIFY2_WITH_TIMEOUT(box(card).top() >= header && box(words).bottom() <= box(cover).top()
                                              && (!roomy || !box(card).intersects(box(cover))),
                                          qPrintable(QStringLiteral("%1 at %2: status %3..%4, cover from %5")
                                                         .arg(button, where)
                                                         .arg(box(card).top())
                                                         .arg(box(card).bottom())
                                                         .arg(box(cover).top())),
                                          3000);
                // Works for both covers: it closes the viewers sheet, and it answers the delete
                // question with no, so the status is still there for the second button.
                overlays().close(false);
                QTRY_COMPARE(box(card), resting);
            }
            // Two pages were opened in this round, the messages page and the viewer over it, so
            // two are popped before the next size.
            navigator().pop();
            navigator().pop();
            QVERIFY(app->ui().waitForPages());
        }
    }

    void textStatusDocumentIsExact()
    {
        signIn({{"uid", "u1"}, {"firstName", "ismail"}});
        state = std::make_unique<MessagesScreenState>();
        LogCapture log;
        // The blanks around the text are there to be trimmed: the stored content has none.
        awaitTask(state->statuses()->_createTextStatus("  Merhaba dünya  ", QColor(0xFF009688u)));
        const QVariantMap story = storedStory();
        // The stored document comes back as a QVariantMap, which sorts its keys, so this list is
        // alphabetical, whatever the order of writing.
        QCOMPARE(story.keys(),
                 QStringList({"avatar", "backgroundColor", "content", "contentType", "createdAt", "expiresAt",
                              "isMyStatus", "name", "textColor", "userId", "viewCount"}));
        QCOMPARE(story.value("userId").toString(), QStringLiteral("u1"));
        QCOMPARE(story.value("name").toString(), QStringLiteral("ismail"));
        // Plain upper-casing again: the dotted i of "ismail" becomes I, where Turkish rules would
        // give İ.
        QCOMPARE(story.value("avatar").toString(), QStringLiteral("I"));
        QCOMPARE(story.value("contentType").toString(), QStringLiteral("text"));
        QCOMPARE(story.value("content").toString(), QStringLiteral("Merhaba dünya"));
        // Colours are stored as text with the alpha digits in front, so an opaque 009688 is
        // written as #ff009688.
        QCOMPARE(story.value("backgroundColor").toString(), QStringLiteral("#ff009688"));
        QCOMPARE(story.value("textColor").toString(), QStringLiteral("#ffffffff"));
        QCOMPARE(story.value("isMyStatus").toBool(), true);
        QCOMPARE(story.value("viewCount").toInt(), 0);
        QVERIFY(story.value("expiresAt").canConvert<backend::Timestamp>());
        // 24 hours are 86,400,000 ms. The clock moves only when told to, so the time of expiry can
        // be compared exactly instead of within a margin. LL makes the product 64 bits wide.
        QCOMPARE(story.value("expiresAt").value<backend::Timestamp>().toMSecsSinceEpoch(),
                 app->clock.nowMs() + 24LL * 60 * 60 * 1000);
        QCOMPARE(story.value("createdAt").value<backend::Timestamp>().toMSecsSinceEpoch(), app->clock.nowMs());

        const auto record = state->statuses()->entries()[0].record;
        // The entry in the list differs from the stored document: it carries "Anlığım" in place of
        // the user's name, real QColor values in place of text, and neither the times nor the user
        // id.
        QCOMPARE(record->keys(),
                 QStringList({"name", "time", "avatar", "isMyStatus", "viewCount", "contentType", "content",
                              "backgroundColor", "textColor"}));
        QCOMPARE(record->value("name").toString(), QStringLiteral("Anlığım"));
        QCOMPARE(record->value("backgroundColor").value<QColor>(), QColor(0xFF009688u));
        QCOMPARE(record->value("textColor").value<QColor>(), QColor(Qt::white));
        QCOMPARE(lastSnack(), QStringLiteral("Metin anlığın paylaşıldı! 24 saat sonra otomatik silinecek."));
        QCOMPARE(lastSnackColour(), core::Theme::blue());
        QVERIFY(log.contains("✅ Text status saved to Firebase"));
    }

    // A text status is made by keyboard alone: Tab goes from the text on to the background colours,
    // each showing its focus mark, Space chooses one, and the status is shared on it.
    void viewTextStatusColourChosenByKeyboard()
    {
        signIn({{"uid", "u1"}, {"firstName", "Işıl"}});
        QmlViewFixture &ui = app->ui();
        QQuickItem *page = ui.loadPage(core::Screen::type("MessagesScreen"));
        QVERIFY(page);
        auto *screen = page->findChild<MessagesScreenState *>();
        screen->statuses()->_showTextStatusDialog();
        QQuickItem *field = nullptr;
        // The keys typed next go to the item with the focus, so the test waits until the dialog
        // has given it to the text field.
        QTRY_VERIFY((field = ui.find("statusTextField")) && field->hasActiveFocus());
        ui.typeAtCursor(QStringLiteral("Günaydın"));
        QQuickItem *swatch = ui.find("swatch3");
        QVERIFY(swatch);
        // The limit of eight presses turns a swatch that cannot be reached into a failed check
        // instead of an endless loop.
        for (int presses = 0; presses < 8 && !swatch->hasActiveFocus(); ++presses)
            ui.pressKey(Qt::Key_Tab);
        QVERIFY2(swatch->hasActiveFocus(), "Tab never reaches the fourth background colour");
        auto *mark = swatch->findChild<QQuickItem *>("focusMark");
        QVERIFY2(mark && mark->isVisible(), "the colour Tab reached shows no focus mark");
        ui.pressKey(Qt::Key_Space);
        // Read from the swatch itself, so the test does not depend on which colour stands at this
        // place in the palette.
        const QColor chosen = swatch->property("color").value<QColor>();
        QVERIFY(chosen != QColor(0xFF2196F3u)); // not the first colour, chosen when the dialog opens
        QVERIFY(ui.click("statusShare"));
        // The click only starts the write. storedStory() stays empty until the document has
        // arrived, which makes it fit for waiting.
        QTRY_VERIFY(!storedStory().isEmpty());
        QCOMPARE(storedStory().value("content").toString(), QStringLiteral("Günaydın"));
        QCOMPARE(QColor(storedStory().value("backgroundColor").toString()), chosen);
    }

    // One's own status is opened by keyboard alone: Tab reaches the "Anlığım" row, which shows its
    // focus mark, and Space opens the viewer.
    void viewOwnStatusRowReachedByKeyboard()
    {
        signIn({{"uid", "u1"}, {"firstName", "Işıl"}});
        QmlViewFixture &ui = app->ui();
        QQuickItem *page = ui.loadPage(core::Screen::type("MessagesScreen"));
        QVERIFY(page);
        auto *screen = page->findChild<MessagesScreenState *>();
        // The status is made first because the row opens the viewer only when there is one;
        // without it the row leads to the add sheet.
        awaitTask(screen->statuses()->_createTextStatus("Günaydın", QColor(0xFF2196F3u)));
        QVERIFY(ui.click("tab1"));
        QTRY_COMPARE(screen->currentTab(), 1);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = ui.find("ownStatusRow")) && ui.isShown(row));
        // (The pages slide: the row is in the window once the slide has ended.)
        QTRY_VERIFY(row->mapToScene(QPointF(0, 0)).x() < ui.window()->width() / 2);
        // Bounded like any walk by Tab, so a row that is not a tab stop ends in the message below.
        for (int presses = 0; presses < 10 && !row->hasActiveFocus(); ++presses)
            ui.pressKey(Qt::Key_Tab);
        QVERIFY2(row->hasActiveFocus(), "Tab never reaches the own status row");
        auto *mark = row->findChild<QQuickItem *>("focusMark");
        QVERIFY2(mark && mark->isVisible(), "the row Tab reached shows no focus mark");
        ui.pressKey(Qt::Key_Space);
        QVERIFY(ui.waitForPages());
        QTRY_COMPARE(topScreen(), QStringLiteral("StatusViewer"));
    }

    void simulatedPhotoStatus()
    {
        state = std::make_unique<MessagesScreenState>();
        // Taking the photo shows a notice with an action and creates nothing yet. The status is
        // made when that action is triggered below.
        state->statuses()->_takePhotoFromCamera();
        QCOMPARE(lastSnack(), QStringLiteral("Kamera açılıyor..."));
        QCOMPARE(overlays().currentSnackBar()->actionLabel, QStringLiteral("Simüle Et"));
        overlays().triggerSnackBarAction();
        // The action starts the status itself and returns nothing to await, so the list is watched
        // instead.
        QVERIFY(pumpUntil([&] { return !state->statuses()->entries().empty(); }));
        const QVariantMap story = storedStory();
        // Nobody's record is stored in this case, so the status is made with the stand-by values,
        // and the avatar is the first letter of the stand-by name.
        QCOMPARE(story.value("userId").toString(), QStringLiteral("anonymous"));
        QCOMPARE(story.value("name").toString(), QStringLiteral("Kullanıcı"));
        QCOMPARE(story.value("avatar").toString(), QStringLiteral("K"));
        QCOMPARE(story.value("contentType").toString(), QStringLiteral("image"));
        QCOMPARE(story.value("content").toString(), QStringLiteral("Kameradan çekilen fotoğraf"));
        QCOMPARE(story.value("mediaUrl").toString(), QStringLiteral("placeholder_image_url"));
        // The colours belong to text statuses and are left out of the stored image. The entry in
        // the list still gets a background colour of its own.
        QVERIFY(!story.contains("backgroundColor") && !story.contains("textColor"));
        QCOMPARE(state->statuses()->entries()[0].record->value("backgroundColor").value<QColor>(), QColor(0xFF4CAF50u));
        QCOMPARE(lastSnackColour(), core::Theme::green());

        // A notice that times out creates nothing.
        state->statuses()->_selectVideoFromGallery();
        // Advanced in two steps, so that a notice queued behind the photo's own gets its turn on
        // show and times out as well.
        app->clock.advance(4000);
        app->clock.advance(4000);
        QVERIFY(!overlays().currentSnackBar());
        QCOMPARE(state->statuses()->entries().size(), std::size_t(1));
    }

    void failedWriteKeepsTheList()
    {
        state = std::make_unique<MessagesScreenState>();
        // An empty description falls back to a standard text. This status is written before the
        // store starts refusing, so the list has one entry that the failure must leave alone.
        awaitTask(state->statuses()->_createVideoStatus(""));
        QCOMPARE(state->statuses()->entries()[0].record->value("content").toString(), QStringLiteral("Video paylaştı"));
        QVERIFY(refuseWritesTo(app->backend->backendDir(), "stories"));
        LogCapture log;
        awaitTask(state->statuses()->_createImageStatus("Kameradan çekilen fotoğraf"));
        // The failed image is not in the list: an entry appears only for a status that was stored.
        QCOMPARE(state->statuses()->entries().size(), std::size_t(1));
        QVERIFY(lastSnack().startsWith("Resim anlığı kaydedilemedi: "));
        QVERIFY(lastSnack().contains("disk full"));
        QCOMPARE(lastSnackColour(), core::Theme::red());
        QCOMPARE(log.startingWith("❌ Failed to save image status: ").size(), 1);
    }

    // Leaving the area while the write runs: the document is stored, nothing is shown, nothing breaks.
    void stateDestroyedDuringTheWrite()
    {
        LogCapture log;
        state = std::make_unique<MessagesScreenState>();
        StoreWriteLock lock(app->backend->databaseFile()); // the write waits until the area is left
        QVERIFY(lock.isHeld());
        // The lock keeps this coroutine waiting in its write. The test holds the task, so it goes
        // on after the state has been destroyed and must not touch the state from then on.
        QCoro::Task<> creating = state->statuses()->_createTextStatus("Geç kalan", QColor(0xFF2196F3u));
        state.reset();
        // Now the write can finish. Its success is still logged, but no notice is shown because
        // the area that would show it is gone.
        lock.release();
        awaitTask(std::move(creating));
        QCOMPARE(storedStory().value("content").toString(), QStringLiteral("Geç kalan"));
        QVERIFY(log.contains("✅ Text status saved to Firebase"));
        QVERIFY(overlays().shownSnackBars().isEmpty());
    }

    // A sheet of the messages area, shown as the area shows its sheets.
    static QCoro::Task<QVariant> showSheet(const char *view, const QVariantMap &properties = {})
    {
        core::SheetOptions options;
        options.heightFraction = 0.85;
        return overlays().showBottomSheet(core::Screen::type(view, properties), options);
    }

    // The small sheets answer the choice clicked in their view.
    void viewSheetsAnswerTheClickedChoice()
    {
        // `click` is the object name of the option and `answer` the value the sheet must return
        // for it. Rows with {} leave out the properties, so what the sheets do without them is
        // covered too.
        const struct
        {
            const char *view;
            QVariantMap properties;
            const char *click;
            const char *answer;
        } cases[] = {
            {"ConversationOptionsSheet", {{"isPinned", true}}, "pinOption", "pin"},
            {"ConversationOptionsSheet", {}, "deleteOption", "delete"},
            {"StatusMediaOptionsSheet", {{"kind", "video"}}, "galleryOption", "gallery"},
            {"StatusMediaOptionsSheet", {}, "cameraOption", "camera"},
            {"AddStatusSheet", {}, "imageStatusCard", "image"},
            {"ChatAttachmentSheet", {}, "attach_location", "location"},
        };
        for (const auto &c : cases) {
            // The clicked option closes its sheet, and the sheet's answer becomes the result of
            // this task.
            QCoro::Task<QVariant> showing = showSheet(c.view, c.properties);
            app->ui().settle();
            QVERIFY2(app->ui().click(c.click), c.click);
            QCOMPARE(awaitTask(std::move(showing)), QVariant(QString::fromUtf8(c.answer)));
        }
        QCOMPARE(topOverlay(), QString());
    }

    // The rows of the sheets that list people show each one's own texts, and a tapped row answers
    // with its own person.
    void viewSheetRowsShowAndAnswerTheirPerson()
    {
        QCoro::Task<QVariant> viewers = showSheet("StatusViewersSheet", {{"viewCount", 2}});
        // The second viewer belongs to the last row, so the texts of the first row can be looked
        // for without waiting again.
        QVERIFY(app->ui().waitForText("Görüntüleyici 2"));
        for (const char *text : {"Görüntüleyenler (2)", "Görüntüleyici 1", "1 dakika önce", "2 dakika önce", "1", "2"})
            QVERIFY2(app->ui().findText(QString::fromUtf8(text)), text);
        overlays().close();
        // Closing without a value gives an invalid QVariant, which tells a dismissed sheet from an
        // answered one.
        QCOMPARE(awaitTask(std::move(viewers)), QVariant());

        signIn({{"uid", "me"}});
        awaitTask(app->backend->console()
                      .doc("users/u1")
                      .set({{"uid", "u1"}, {"displayName", "Deniz Su"}, {"isOnline", true}, {"lastSeen", "Şimdi"}}));
        QCoro::Task<QVariant> chooser = showSheet("NewChatSheet");
        // The app's users and the address book's contacts come in on their own.
        QVERIFY(app->ui().waitForText("Deniz Su"));
        QVERIFY(app->ui().waitForText("Mehmet Kaya"));
        QVERIFY(app->ui().waitForText("Uygulamada değil"));
        QVERIFY(app->ui().clickText("Deniz Su"));
        QCOMPARE(awaitTask(std::move(chooser)),
                 QVariant(QVariantMap(
                     {{"action", "chat"}, {"contactName", "Deniz Su"}, {"contactAvatar", "DS"}, {"isOnline", true}})));

        // The variable can be used again because its first task was moved out of it and has ended.
        chooser = showSheet("NewChatSheet");
        QVERIFY(app->ui().waitForText("Mehmet Kaya"));
        QVERIFY(app->ui().typeText("contactSearchField", "meh"));
        // The invite button is clicked once the filter has taken effect, so that the button found
        // belongs to the row that "meh" leaves, Mehmet Kaya.
        QTRY_VERIFY(!app->ui().findText("Deniz Su"));
        QVERIFY(app->ui().click("inviteButton"));
        const QVariantMap invite = awaitTask(std::move(chooser)).toMap();
        QCOMPARE(invite.value("action").toString(), QStringLiteral("invite"));
        QCOMPARE(invite.value("contact").value<ContactRecord>()->value("name").toString(),
                 QStringLiteral("Mehmet Kaya"));
    }

    // The views: the three tabs, the tile rules, plain text, the statuses tab and the viewer bodies.
    // A change of one conversation redraws its tile alone: the other tiles stay the same items.
    void aChangedConversationRedrawsOnlyItsTile()
    {
        QQuickItem *page = app->ui().loadPage(core::Screen::type("MessagesScreen"));
        auto *screen = page->findChild<MessagesScreenState *>();
        QVERIFY(screen);
        screen->sheets()->_sendBulkMessage("Selam", {"Ali"});
        screen->sheets()->_sendBulkMessage("Selam", {"Veli"});
        // Every bulk message leaves a dialog open, and these would lie over the tiles.
        while (overlays().topOverlay())
            overlays().close();
        app->ui().settle();
        QList<QQuickItem *> before;
        collectItems(page, "conversationTile", before);
        QCOMPARE(before.size(), 2);
        // The two spies tell the ways of updating apart: dataChanged lets the view keep its items,
        // while a reset would make it build all of them again.
        QSignalSpy updated(screen->conversations()->tiles(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(screen->conversations()->tiles(), &QAbstractItemModel::modelReset);
        // Changing the record does not tell the model anything. refresh() is what compares the
        // records with the tiles and reports the difference.
        screen->conversations()->entries()[0].record->insert("unreadCount", 3);
        screen->conversations()->refresh();
        app->ui().settle();
        QCOMPARE(updated.size(), 1);
        QCOMPARE(reset.size(), 0);
        QList<QQuickItem *> after;
        collectItems(page, "conversationTile", after);
        // Compares the item pointers, so it holds only if both tiles are still the same objects in
        // the same order.
        QCOMPARE(after, before);
        QVERIFY(app->ui().findText("3"));
    }

    // A name longer than its tile is cut with "…" inside the tile, also far down the list where it
    // is only seen once the list is scrolled to it; a name with emoji draws them in colour (the
    // text font's own emoji are black outlines) and is cut the same way.
    void longNamesAreCutInsideTheirTiles()
    {
        QQuickItem *page = app->ui().loadPage(core::Screen::type("MessagesScreen"));
        auto *screen = page->findChild<MessagesScreenState *>();
        QVERIFY(screen);
        // Wider than a tile, but under a line's length limit (which cuts it on its own).
        const QString longName = QStringLiteral("Mahmut WWMM Şükrü ").repeated(5).trimmed();
        // The name is 18 characters taken five times, less the blank trimmed at the end, so 89. It
        // has to stay under the limit, or that limit would do the cutting and the tile's own cut
        // would go untested.
        QVERIFY(longName.size() < core::maxLineLength);
        const QString emojiName =
            QString::fromUtf8("Aile 👨‍👩‍👧‍👦 🏳️‍🌈 ") + longName.left(80);
        // Sent first, so listed last: the newest conversation is at the top.
        screen->sheets()->_sendBulkMessage("Selam", {longName});
        screen->sheets()->_sendBulkMessage("Selam", {emojiName});
        // Fourteen newer conversations push the two names below the visible part of the list; the
        // check of contentHeight confirms that the list really scrolls.
        for (int i = 0; i < 14; ++i)
            screen->sheets()->_sendBulkMessage("Selam", {QStringLiteral("Kişi %1").arg(i)});
        while (overlays().topOverlay())
            overlays().close();
        app->ui().settle();
        auto *list = app->ui().find("chatList");
        QVERIFY(list);
        QVERIFY(list->property("contentHeight").toReal() > list->height());
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        app->ui().settle();
        // One picture serves both names, which are the last two entries and so in sight together
        // at the list's end.
        const QImage shot = app->ui().grab();
        for (const QString &name : {longName, emojiName}) {
            QQuickItem *shown = nullptr;
            QList<QQuickItem *> names;
            collectItems(page, "conversationName", names);
            // Looked up by plainText, which holds the whole name as given. The text property will
            // not do, as it holds markup for the name with emoji.
            for (QQuickItem *item : names)
                if (item->property("plainText").toString() == name)
                    shown = item;
            QVERIFY2(shown && app->ui().isShown(shown), qPrintable(name));
            QCOMPARE(shown->property("elide").toInt(), int(Qt::ElideRight));
            // Climbs from the name to the tile around it. The loop also stops at the top of the
            // tree, and the check after it catches that.
            QQuickItem *tile = shown;
            while (tile && tile->objectName() != QLatin1String("conversationTile"))
                tile = tile->parentItem();
            QVERIFY(tile);
            // What is drawn stays inside the name's own width, inside the tile.
            const QRectF drawn =
                shown->mapRectToItem(tile, QRectF(0, 0, shown->property("contentWidth").toReal(), shown->height()));
            // Half a pixel is allowed for rounding between the text's width and the item's.
            QVERIFY2(drawn.right() <= shown->mapRectToItem(tile, shown->boundingRect()).right() + 0.5,
                     qPrintable(QString::number(drawn.width())));
            QVERIFY(drawn.right() < tile->width());
            const bool withEmoji = name == emojiName;
            QCOMPARE(shown->property("textFormat").toInt(), int(withEmoji ? Qt::RichText : Qt::PlainText));
            // A plain Text item reports by itself that it was cut.
            if (!withEmoji) {
                QVERIFY(shown->property("truncated").toBool());
                continue;
            }
            // Qt Quick does not elide rich text by itself, so `truncated` cannot be relied on
            // here. The same markup is laid out once more in a document with the same font, to see
            // that it ends in "…" and fits the width.
            QTextDocument document;
            document.setDefaultFont(shown->property("font").value<QFont>());
            // A QTextDocument has a margin by default, which would be added to the measured width.
            document.setDocumentMargin(0);
            document.setHtml(shown->property("text").toString());
            QVERIFY2(document.toPlainText().endsWith(QChar(0x2026)), qPrintable(document.toPlainText()));
            QVERIFY2(document.idealWidth() <= shown->width(), qPrintable(QString::number(document.idealWidth())));
            // Colour where the emoji stand: the name's own ink is a grey.
            const QRect area = shown->mapRectToScene(shown->boundingRect()).toAlignedRect() & shot.rect();
            // Counts strongly coloured pixels. More than 20 are asked for, so a few stray ones at
            // the edges of letters are not enough.
            int coloured = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    coloured += QColor(shot.pixel(x, y)).hsvSaturation() > 120 ? 1 : 0;
            QVERIFY2(coloured > 20, qPrintable(QString::number(coloured)));
        }
    }

    // The bulk message and add-status sheets show their scroll bar only where their content
    // goes on below: in a tall window, none; in a low one, one that stays.
    void sheetScrollBarsShowOnlyWhereTheSheetGoesOn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1100 x 860") << QSize(1100, 860) << false;
        QTest::newRow("1100 x 860, dark") << QSize(1100, 860) << true;
        QTest::newRow("360 x 480") << QSize(360, 480) << false;
    }
    void sheetScrollBarsShowOnlyWhereTheSheetGoesOn()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
        // Lets the change of theme finish on the manual clock before the page is loaded and
        // measured.
        app->clock.advance(500);
        app->ui().window()->resize(size);
        QQuickItem *page = app->ui().loadPage(core::Screen::type("MessagesScreen"));
        auto *screen = page->findChild<MessagesScreenState *>();
        QVERIFY(screen);
        // Run once for each sheet: waits for it, measures it, closes it and waits until it is
        // gone, so the second sheet starts on a clear window.
        const auto check = [&](const QString &sheetName) {
            QVERIFY(pumpUntil([&] { return app->ui().find(sheetName) != nullptr; }));
            QVERIFY(app->ui().waitForPages());
            app->ui().settle();
            drawFrames(app->ui().window(), 2);
            QQuickItem *bar = app->ui().find(sheetName)->findChild<QQuickItem *>("sheetScrollBar");
            QVERIFY(bar);
            auto *body = bar->parentItem();
            // How much of the content lies beyond the visible part. Up to 1 px is put down to
            // rounding and does not count as going on.
            const qreal more = body->property("contentHeight").toReal() - body->height();
            const bool goesOn = more > 1;
            // Ties the sizes to the expectation: at a height of 480 the content must go on below,
            // at 860 it must fit. Without this the comparison of bar and content could pass with
            // only one kind ever tested.
            QCOMPARE(size.height() < 600, goesOn);
            // The handle as it is drawn: the bar keeps a full-length one in sight once it showed.
            auto *handle = bar->property("contentItem").value<QQuickItem *>();
            QVERIFY(handle);
            // An item can be hidden by its visibility or by fading to zero, and the bar and its
            // handle each have both, so all four are looked at.
            const bool shown = bar->isVisible() && bar->opacity() > 0 && handle->isVisible() && handle->opacity() > 0;
            QVERIFY2(shown == goesOn,
                     qPrintable(QStringLiteral("%1 more, bar %2 (size %3)")
                                    .arg(more)
                                    .arg(shown)
                                    .arg(bar->property("size").toReal())));
            overlays().close();
            QVERIFY(pumpUntil([&] { return app->ui().find(sheetName) == nullptr; }));
        };
        screen->sheets()->_showBulkMessageDialog();
        check(QStringLiteral("bulkMessageSheet"));
        screen->statuses()->_showAddStatusDialog();
        check(QStringLiteral("addStatusSheet"));
        // The theme is a singleton, so the light mode is put back and its transition run to the
        // end.
        core::Theme::instance().setMode(core::Theme::Mode::Light);
        app->clock.advance(500);
    }

    // A tile swiped away to the left through the view deletes its conversation, and the tile's
    // parts go without a warning.
    // The ⋮ menu opens, answers and opens again, by mouse and by keyboard: the window keeps drawing
    // and laying out within a frame's time (a focus mark put inside the menu's own list laid the menu
    // out again without end).
    void theMenuOpensAgainAfterAnEntry()
    {
        QmlViewFixture &ui = app->ui();
        QQuickItem *page = ui.loadPage(core::Screen::type("MessagesScreen"));
        QVERIFY(page);
        // Capturing starts once the page is loaded, so the warnings checked at the end come from
        // using the menu.
        WarningCapture warnings;
        auto *menu = page->findChild<QObject *>("messagesMenu");
        QVERIFY(menu);
        // A popup's `opened` turns true when its opening transition is over, so waiting for it
        // avoids clicks on entries that still move.
        const auto opened = [&] { return menu->property("opened").toBool(); };
        // Measured in real time and not on the manual clock, because an endless layout shows as a
        // window that stops responding. Frames must be drawn, and all of it must take less than
        // two seconds.
        const auto answersAtOnce = [&] {
            QElapsedTimer took;
            took.start();
            ui.settle();
            return drawFrames(ui.window(), 3) && took.elapsed() < 2000;
        };
        // Repeated so that the menu is opened again after an entry was chosen and after it was
        // left by Escape, in both ways of working.
        for (int round = 0; round < 3; ++round) {
            // By mouse: "Ayarlar", then its question's "İptal".
            QVERIFY(ui.click("menuButton"));
            QVERIFY(QTest::qWaitFor(opened, 3000));
            QVERIFY(answersAtOnce());
            QVERIFY(ui.click("menu_settings"));
            QTRY_COMPARE(topOverlay(), QStringLiteral("ConfirmationDialog"));
            QVERIFY(ui.click("cancelButton"));
            QVERIFY(pumpUntil([&] { return !overlays().topOverlay(); }));
            QVERIFY(answersAtOnce());
            // By keyboard: Tab to the button, Space opens the menu, Down ×4 reaches "Ayarlar",
            // Enter asks, Escape closes the question, and the keyboard is back on the button.
            QQuickItem *button = ui.find("menuButton");
            // Stops after twelve presses at most; the comparison that follows then reports which
            // item has the focus instead.
            for (int tab = 0; tab < 12 && ui.window()->activeFocusItem() != button; ++tab)
                ui.pressKey(Qt::Key_Tab);
            QCOMPARE(ui.window()->activeFocusItem(), button);
            ui.pressKey(Qt::Key_Space);
            QVERIFY(QTest::qWaitFor(opened, 3000));
            QVERIFY(answersAtOnce());
            for (int down = 0; down < 4; ++down) {
                ui.pressKey(Qt::Key_Down);
                QVERIFY(answersAtOnce());
            }
            ui.pressKey(Qt::Key_Return);
            QTRY_COMPARE(topOverlay(), QStringLiteral("ConfirmationDialog"));
            QVERIFY(answersAtOnce());
            // (The menu holds Escape until it has faded out.)
            QVERIFY(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
            ui.pressKey(Qt::Key_Escape);
            QVERIFY(pumpUntil([&] { return !overlays().topOverlay(); }));
            QVERIFY(answersAtOnce());
            // The keyboard has to return to the button, since the Space that follows is meant to
            // open the menu again.
            QTRY_COMPARE(ui.window()->activeFocusItem(), button);
            ui.pressKey(Qt::Key_Space);
            QVERIFY(QTest::qWaitFor(opened, 3000));
            QVERIFY(answersAtOnce());
            // Here Escape closes the menu itself, with no entry chosen.
            ui.pressKey(Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !opened(); }, 3000));
            QVERIFY(answersAtOnce());
            QTRY_COMPARE(ui.window()->activeFocusItem(), button);
        }
        QVERIFY2(warnings.lines().isEmpty(), qPrintable(warnings.lines().join('\n')));
    }

    // A sheet opened from the ⋮ menu holds the keyboard in its first field once the menu has
    // faded out, by mouse and by keyboard: what is typed at once lands there, not behind it.
    void aSheetFromTheMenuTakesWhatIsTyped_data()
    {
        // Completed to the entry's object name for the click: "new_group" is looked for as
        // "menu_new_group".
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("downs"); // from the menu's top, by keyboard
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("field");
        QTest::newRow("new group") << "new_group" << 1 << "NewGroupSheet"
                                   << "groupNameField";
        QTest::newRow("bulk message") << "bulk_message" << 3 << "BulkMessageSheet"
                                      << "bulkMessageField";
    }
    // Goes through the same entry twice, by mouse and then by keyboard. The text is typed without
    // a click into the field, so it arrives there only if the focus went to the sheet and not back
    // to the page behind.
    void aSheetFromTheMenuTakesWhatIsTyped()
    {
        QFETCH(QString, entry);
        QFETCH(int, downs);
        QFETCH(QString, sheet);
        QFETCH(QString, field);
        QmlViewFixture &ui = app->ui();
        QQuickItem *page = ui.loadPage(core::Screen::type("MessagesScreen"));
        QVERIFY(page);
        auto *menu = page->findChild<QObject *>("messagesMenu");
        QVERIFY(menu);
        for (const bool keyboard : {false, true}) {
            if (keyboard) {
                QQuickItem *button = ui.find("menuButton");
                for (int tab = 0; tab < 12 && ui.window()->activeFocusItem() != button; ++tab)
                    ui.pressKey(Qt::Key_Tab);
                QCOMPARE(ui.window()->activeFocusItem(), button);
                ui.pressKey(Qt::Key_Space);
                QTRY_VERIFY(menu->property("opened").toBool());
                // The number of presses depends on the entry's place in the menu: one for the new
                // group and three for the bulk message.
                for (int down = 0; down < downs; ++down)
                    ui.pressKey(Qt::Key_Down);
                ui.pressKey(Qt::Key_Return);
            } else {
                QVERIFY(ui.click("menuButton"));
                QTRY_VERIFY(menu->property("opened").toBool());
                QVERIFY(ui.click("menu_" + entry));
            }
            QTRY_COMPARE(topOverlay(), sheet);
            // `visible` stays true while the menu fades out, and `opened` does not. The focus is
            // settled only after the fade, so the typing waits for it.
            QVERIFY(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
            ui.settle();
            QQuickItem *typedInto = ui.find(field);
            QVERIFY(typedInto);
            ui.typeAtCursor(QStringLiteral("Selam İğdır"));
            QTRY_COMPARE(typedInto->property("text").toString(), QStringLiteral("Selam İğdır"));
            // The sheet is closed and seen to be gone before the keyboard round, which has to
            // reach the menu button by Tab.
            overlays().close();
            QVERIFY(pumpUntil([&] { return !overlays().topOverlay(); }));
        }
    }

    void swipingATileAwayWarnsOfNothing()
    {
        QQuickItem *page = app->ui().loadPage(core::Screen::type("MessagesScreen"));
        auto *screen = page->findChild<MessagesScreenState *>();
        QVERIFY(screen);
        screen->sheets()->_sendBulkMessage("Selam", {"Ali"});
        screen->sheets()->_sendBulkMessage("Selam", {"Veli"});
        while (overlays().topOverlay())
            overlays().close();
        // Clears the notices of the bulk messages, so that the one read after the swipe is the
        // deletion's.
        overlays().clearSnackBars();
        app->ui().settle();
        QList<QQuickItem *> tiles;
        collectItems(page, "conversationTile", tiles);
        QCOMPARE(tiles.size(), 2);
        // The tiles in the list's order, the top one first.
        std::sort(tiles.begin(), tiles.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        // The first conversation belongs to the topmost tile, the one swiped below. Its name is
        // kept because the entry is gone by the time it is needed.
        const QString swiped = screen->conversations()->entries()[0].record->value("name").toString();

        WarningCapture warnings;
        QQuickWindow *window = app->ui().window();
        // The press lands 20 px inside the tile's right edge, halfway down, which leaves nearly
        // the whole width for the drag to the left.
        QPoint at =
            tiles.first()->mapToScene(QPointF(tiles.first()->width() - 20, tiles.first()->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        // Moves in steps of 20 px with short pauses, so that the view sees a drag and not one
        // jump. Starting at x = 340 it takes 16 steps to reach 20; the limit of 60 ends the loop
        // in a wider window.
        for (int step = 0; step < 60 && at.x() > 20; ++step) {
            at.rx() -= 20;
            QTest::mouseMove(window, at, 5);
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(pumpUntil([&] { return screen->conversations()->entries().size() == 1; }));
        QCOMPARE(lastSnack(), swiped + QStringLiteral(" silindi"));
        // The removed tile and its swipe parts are destroyed, not only hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(app->ui().waitForPages());
        app->ui().settle();
        // Checked after the deferred deletions were carried out, so warnings given while the
        // tile's parts are destroyed are included.
        QVERIFY2(warnings.lines().isEmpty(), qPrintable(warnings.lines().join('\n')));
    }

    void viewsShowWhatTheStateHolds()
    {
        QQuickItem *page = app->ui().loadPage(core::Screen::type("MessagesScreen"));
        QVERIFY(page);
        auto *screen = page->findChild<MessagesScreenState *>();
        QVERIFY(screen);
        QVERIFY(app->ui().findText("Mesajlar"));
        QVERIFY(app->ui().findText("SOHBETLER"));
        QVERIFY(app->ui().findText("ANLIK"));
        QVERIFY(app->ui().findText("ARAMALAR"));
        // A menu entry opens its own sheet.
        QVERIFY(app->ui().click("menuButton"));
        QVERIFY(app->ui().click("menu_new_broadcast"));
        QTRY_COMPARE(topOverlay(), QStringLiteral("NewBroadcastSheet"));
        overlays().close();

        // The name contains markup on purpose: it must appear letter by letter and not as bold
        // text.
        screen->sheets()->_sendBulkMessage("📷 Fotoğraf", {"<b>Ali</b>"});
        screen->sheets()->_sendBulkMessage("Selam", {"Veli"});
        // Veli was written to last and is therefore the first entry.
        const auto veli = screen->conversations()->entries()[0].record;
        veli->insert("unreadCount", 3);
        veli->insert("isMuted", true);
        screen->conversations()->refresh();
        app->ui().settle();
        QVERIFY(app->ui().findText("<b>Ali</b>")); // shown as written
        QVERIFY(app->ui().findText("3"));
        QList<QQuickItem *> pills, ticks;
        collectItems(page, "unreadPill", pills);
        collectItems(page, "doubleTick", ticks);
        // One pill for two conversations: a chat without unread messages has none.
        QCOMPARE(pills.size(), 1);
        // A muted chat's count on grey, the shade of it that carries white text.
        QCOMPARE(pills[0]->property("color").value<QColor>(), core::Theme::greyFill());
        // One of the two tiles has the ticks, the chat whose last message is the photo.
        QCOMPARE(ticks.size(), 1);
        // The ticks of a chat whose last message is a photo in blue, the shade of it that reads on the list.
        QCOMPARE(ticks[0]->property("color").value<QColor>(), core::Theme::instance().blueInk());

        while (overlays().topOverlay()) // the bulk messages' dialogs
            overlays().close();
        // The tab can be clicked now that the dialogs above it are closed.
        QVERIFY(app->ui().click("tab1"));
        app->ui().settle();
        QCOMPARE(screen->currentTab(), 1);
        QVERIFY(app->ui().waitForText("Dokunarak ekle"));
        QVERIFY(app->ui().findText("İlk Anlığını Paylaş"));
        QCOMPARE(app->ui().find("fabIcon")->property("text").toString(), QStringLiteral("add"));

        // Viewer bodies.
        const struct
        {
            // Given to the viewer page as a property, so no status has to be created or stored for
            // these bodies.
            QVariantMap record;
            const char *shows;
        } viewers[] = {
            {{{"contentType", "text"},
              {"content", "Merhaba"},
              {"isMyStatus", true},
              {"viewCount", 0},
              {"name", "Anlığım"}},
             "0 görüntüleme"},
            {{{"contentType", "poll"}, {"name", "Kullanıcı"}}, "İçerik bulunamadı"},
            {{{"contentType", "video"}, {"content", "Tatil"}, {"name", "Ece"}}, "Video Önizlemesi"},
        };
        // Covers a text of one's own with its count of views, a type the viewer has no body for,
        // which gets a plain message and no empty page, and a video, which gets its preview text.
        for (const auto &v : viewers) {
            QQuickItem *viewer =
                app->ui().loadPage(core::Screen::type("StatusViewer", {{"record", v.record}, {"token", 1}}));
            QVERIFY(viewer);
            QVERIFY2(app->ui().waitForText(QString::fromUtf8(v.shows)), v.shows);
            // Each viewer is popped before the next is loaded, so that a text found belongs to the
            // current one.
            navigator().pop();
            QVERIFY(app->ui().waitForPages());
        }
        QQuickItem *viewer = app->ui().loadPage(
            core::Screen::type("StatusViewer", {{"record", QVariantMap{{"contentType", "text"}, {"content", "x"}}}}));
        // Without a colour of its own: blue, in the shade under which its white text reads.
        QCOMPARE(viewer->findChild<QQuickItem *>("textStatusCard")->property("color").value<QColor>(),
                 core::Theme::blueFill());
        // The words stay white on the blue chosen for a status that brings no colours of its own.
        QCOMPARE(viewer->findChild<QQuickItem *>("statusText")->property("color").value<QColor>(), QColor(Qt::white));
    }
};

QTEST_MAIN(TestMessagesScreen)
#include "test_messages_screen.moc"
