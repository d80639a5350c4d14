/*
 * Drives the main screen through its chats, a new chat, a text status and the group dialog, and
 * saves eight numbered pictures. Direct calls on the screen's state prepare what would take many
 * clicks, and real clicks cover the paths under test. Each step starts from what the one before
 * left behind, so pages and overlays are closed before the next step. Checks go to stderr as OK or
 * FAIL, and the number of failed ones becomes the exit code.
 */
#include <QGuiApplication>
#include <QTest>

#include "await_task.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "contacts/device_contacts.h"
#include "backend/firestore.h"
#include "screens/messages/messages_screen.h"
#include "services/user_service.h"
#include "startup_fixture.h"

// Not a test: walks the messages area in a real window for a person to look at and saves a shot
// of each step: messages_screenshots <out-prefix> light|dark
int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 3)
        return 2;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const bool dark = qstrcmp(argv[2], "dark") == 0;
    int failures = 0;
    // A failed check is only counted and the walk goes on, so one run reports all the checks it
    // reaches.
    auto check = [&](bool ok, const char *what) {
        fprintf(stderr, "%s %s\n", ok ? "OK  " : "FAIL", what);
        failures += ok ? 0 : 1;
    };
    {
        StartupFixture app;
        // Without device contacts, the person offered in the new chat sheet has to come from the
        // users collection filled below.
        platform::provide<platform::DeviceContacts>(
            [] { return std::make_unique<platform::UnavailableDeviceContacts>(); });
        core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
        app.clock.advance(500); // the theme cross-fades on the scheduler
        test_support::awaitTask(
            UserService::instance().saveUserData(UserProfileRecord{{"uid", "me"}, {"firstName", "Ayşe"}}));
        // Written through the console as a second person; the new chat sheet is later awaited by
        // this display name.
        test_support::awaitTask(
            app.backend->console()
                .doc("users/u1")
                .set({{"uid", "u1"}, {"displayName", "Deniz Su"}, {"isOnline", true}, {"lastSeen", "Şimdi"}}));
        QQuickItem *shell = app.ui().loadPage(core::Screen::type("MainScreen"));
        QTest::qWait(500);
        auto *screen = shell ? shell->findChild<MessagesScreenState *>() : nullptr;
        check(screen != nullptr, "the first area shows the messages screen");
        // Everything below works through this pointer, so the walk ends here when the screen was
        // not found.
        if (!screen)
            return 1;
        check(app.ui().findText("SOHBETLER") && app.ui().findText("ANLIK") && app.ui().findText("ARAMALAR"),
              "three tabs");
        screen->sheets()->_sendBulkMessage("📷 Fotoğraf gönderdim", {"Elif Aydın"});
        // Moves the clock by a millisecond, so the group is created later than the bulk message.
        app.clock.advance(1);
        screen->sheets()->_createGroup("Proje Grubu", "", {"Ahmet Yılmaz", "Ayşe Demir"});
        // Index 1 needs at least two conversations, which the two calls above provide. The record
        // is changed in place, so refresh() has to follow for the list to take it up.
        screen->conversations()->entries()[1].record->insert("unreadCount", 3);
        screen->conversations()->refresh();
        // Closes overlays until none is left, since more than one may be open; otherwise they
        // would cover the list in the first picture.
        while (core::OverlayHost::instance().topOverlay())
            core::OverlayHost::instance().close();
        core::OverlayHost::instance().clearSnackBars();
        QTest::qWait(300);
        app.ui().grab().save(prefix + "-1-chats.png");

        app.ui().click("fab");
        // The sheet fills in after it opens, so the name must be there before it can be clicked.
        app.pumpUntil([&] { return app.ui().findText("Deniz Su") != nullptr; });
        QTest::qWait(400);
        app.ui().grab().save(prefix + "-2-newchat.png");
        app.ui().clickText("Deniz Su");
        app.pumpUntil([&] { return app.topScreen() == "ChatScreen"; });
        QTest::qWait(600);
        check(app.topScreen() == "ChatScreen", "a new chat from the sheet opens the chat screen");
        app.ui().grab().save(prefix + "-3-chat.png");
        // The chat covers the tabs, so it has to go before tab1 can be clicked.
        core::Navigator::instance().pop();
        app.ui().waitForPages();

        app.ui().click("tab1");
        QTest::qWait(400);
        screen->statuses()->_showTextStatusDialog();
        QTest::qWait(300);
        // The blanks at both ends are deliberate: the check on the stored document expects the
        // text without them.
        app.ui().typeText("statusTextField", "  Bugün hava çok güzel ☀️  ");
        app.ui().click("swatch5");
        QTest::qWait(200);
        app.ui().grab().save(prefix + "-4-textdialog.png");
        app.ui().click("statusShare");
        app.pumpUntil([&] { return !screen->statuses()->entries().empty(); });
        QTest::qWait(400);
        app.ui().grab().save(prefix + "-5-statuses.png");
        // Read straight from the backend, so the check covers what was stored and not only what
        // the screen shows.
        const auto stories = test_support::awaitTask(app.backend->console().collection("stories").get());
        check(stories.size() == 1
                  && stories.docs()[0].data().value("content").toString() == "Bugün hava çok güzel ☀️",
              "the text status document is in the store");
        check(screen->statuses()->entries().size() == 1 && app.ui().findText("Dokunarak görüntüle"),
              "the status is at the top");
        app.ui().click("ownStatusRow");
        QTest::qWait(600);
        app.ui().grab().save(prefix + "-6-viewer.png");
        core::Navigator::instance().pop();
        app.ui().waitForPages();
        screen->statuses()->_showAddStatusDialog();
        QTest::qWait(400);
        app.ui().grab().save(prefix + "-7-addstatus.png");
        // Removes the dialog, so that the group dialog does not open on top of it.
        core::OverlayHost::instance().close();
        screen->sheets()->_showNewGroupDialog();
        QTest::qWait(400);
        app.ui().clickText("Ahmet Yılmaz");
        app.ui().clickText("Zeynep Arslan");
        app.ui().typeText("groupNameField", "Hafta sonu");
        QTest::qWait(300);
        app.ui().grab().save(prefix + "-8-group.png");
        // The group is never confirmed; the dialog was needed only for its picture.
        core::OverlayHost::instance().close();
    }
    // Returned after the block has torn down the application; 0 means that each check passed.
    return failures;
}
