#include <QtTest>

#include <QGuiApplication>
#include <QStyleHints>

#include "core/form_factor.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "log_capture.h"
#include "await_task.h"
#include "fake_audio_playback.h"
#include "media/capture_sources.h"
#include "media/peer_connection.h"
#include "foundation/registry.h"
#include "screens/home/call_indicator.h"
#include "screens/community/community_screen.h"
#include "screens/home/main_screen.h"
#include "screens/profile/profile_screen.h"
#include "services/user_service.h"
#include "services/voice_channel_service.h"
#include "startup_fixture.h"

namespace {
const QVariant none;
const QVariant text(const char *value)
{
    return QString::fromUtf8(value);
}
} // namespace

// The main shell: its floating call indicator, its areas, the refused pop and both layouts.
class TestMainScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<StartupFixture> app;
    MainScreenState *shell = nullptr;

    bool openShell()
    {
        QQuickItem *page = app->ui().loadPage(core::Screen::type("MainScreen"));
        shell = page ? page->findChild<MainScreenState *>() : nullptr;
        return shell != nullptr;
    }

private slots:
    void init()
    {
        app = std::make_unique<StartupFixture>();
        app::prepareRootView();
    }
    void cleanup()
    {
        shell = nullptr;
        app.reset();
        platform::provideInstance<core::FormFactor>(nullptr);
    }

    void indicator_data()
    {
        QTest::addColumn<int>("callState");
        QTest::addColumn<int>("callType");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("avatar");
        QTest::addColumn<bool>("inVoiceChannel");
        QTest::addColumn<QVariant>("channel");
        // visible, badge, title, subtitle, icon; empty badge = no indicator
        QTest::addColumn<QStringList>("shown");

        const int audio = int(CallType::audio), video = int(CallType::video);
        QTest::newRow("outgoing, no avatar") << int(CallState::outgoing) << audio << text("Mehmet") << none << false
                                             << none << QStringList{"U", "Mehmet", "Aranıyor...", "phone"};
        QTest::newRow("connecting video, no name")
            << int(CallState::connecting) << video << none << text("😀") << false << none
            << QStringList{"😀", "Bilinmeyen", "Bağlanıyor...", "videocam"};
        QTest::newRow("connected shows duration") << int(CallState::connected) << audio << text("Ali") << text("A")
                                                  << false << none << QStringList{"A", "Ali", "00:42", "phone"};
        QTest::newRow("call in a voice channel")
            << int(CallState::connected) << audio << text("Ali") << text("A") << true << text("Genel")
            << QStringList{"🎤", "Genel", "Sesli Kanalda", "group"};
        QTest::newRow("voice channel without name")
            << int(CallState::outgoing) << video << text("Ali") << none << true << none
            << QStringList{"🎤", "Sesli Kanal", "Sesli Kanalda", "group"};
        for (CallState idle : {CallState::none, CallState::ringing, CallState::reconnecting, CallState::disconnected,
                               CallState::failed}) {
            QTest::addRow("voice channel alone, %s", qPrintable(calls::callStateName(idle)))
                << int(idle) << audio << text("Ali") << none << true << text("Genel") << QStringList();
        }
    }
    void indicator()
    {
        QFETCH(int, callState);
        QFETCH(int, callType);
        QFETCH(QVariant, name);
        QFETCH(QVariant, avatar);
        QFETCH(bool, inVoiceChannel);
        QFETCH(QVariant, channel);
        QFETCH(QStringList, shown);

        CallIndicatorInput input;
        input.callState = CallState(callState);
        input.callType = CallType(callType);
        input.remoteUserName = name;
        input.remoteUserAvatar = avatar;
        input.formattedDuration = QStringLiteral("00:42");
        input.inVoiceChannel = inVoiceChannel;
        input.channelName = channel;
        const CallIndicator indicator = describeCallIndicator(input);
        QCOMPARE(indicator.visible, !shown.isEmpty());
        if (shown.isEmpty())
            return;
        QCOMPARE(QStringList({indicator.badge, indicator.title, indicator.subtitle, indicator.icon}), shown);
        QCOMPARE(indicator.showsVoiceChannel, inVoiceChannel);
    }

    void pillReopensTheCallScreen()
    {
        const CallScreenRequest video = callScreenFor(CallType::video, none, none);
        QCOMPARE(video.typeName, QStringLiteral("VideoCallScreen"));
        QCOMPARE(video.properties,
                 QVariantMap({{"contactName", "Bilinmeyen"}, {"contactAvatar", "U"}, {"isOutgoing", false}}));
        const CallScreenRequest audio = callScreenFor(CallType::audio, text("Ali"), text("A"));
        QCOMPARE(audio.typeName, QStringLiteral("AudioCallScreen"));
        QCOMPARE(audio.properties,
                 QVariantMap({{"contactName", "Ali"}, {"contactAvatar", "A"}, {"isOutgoing", false}}));
    }

    // The voice channel's changes rebuild the shell too, so leaving it from the pill shows at once.
    void followsTheVoiceChannel()
    {
        QVERIFY(openShell());
        QVERIFY(!app->ui().find("callIndicator")->isVisible());
        QSignalSpy rebuilt(shell, &MainScreenState::rebuilt);
        emit VoiceChannelService::instance().changed();
        emit WebRTCService::instance().changed();
        QCOMPARE(rebuilt.size(), 2);
    }

    // During a call the pill has a band of its own above the area: the "Mesajlar" bar's search
    // and menu buttons (and every other control of the area) stay uncovered.
    void indicatorCoversNoButtonOfTheArea()
    {
        media::setLoopbackOnly(true);
        platform::provideInstance<media::CaptureSources>(std::make_shared<media::TestPatternCaptureSources>());
        platform::provideInstance<platform::AudioPlayback>(std::make_shared<FakeAudioPlayback>());
        QVERIFY(openShell());
        QVERIFY(app->ui().waitForText("Mesajlar"));
        QCoro::Task<bool> calling = WebRTCService::instance().startCall("user_1", CallType::audio, "A", "Ali");
        QVERIFY(app->pumpUntil([&] { return shell->showCallIndicator(); }));
        QQuickItem *pill = app->ui().find("callIndicator");
        QTRY_VERIFY(app->ui().isShown(pill));
        app->ui().settle();
        const QRectF covered = pill->mapRectToScene(pill->boundingRect());
        for (const char *name : {"searchButton", "menuButton", "messagesTabs"}) {
            QQuickItem *item = app->ui().find(name);
            QVERIFY2(item, name);
            QVERIFY2(!item->mapRectToScene(item->boundingRect()).intersects(covered), name);
        }
        test_support::awaitTask(WebRTCService::instance().endCall());
        QTRY_VERIFY(!pill->isVisible());
        // Without a call the area has the whole height again.
        QCOMPARE(app->ui().find("areaHost")->y(), 0.0);
    }

    void switchingAreasMakesTheScreenAfresh()
    {
        QVERIFY(openShell());
        QCOMPARE(shell->selectedIndex(), 0);
        shell->_selectTab(1);
        QPointer<QQuickItem> community = shell->currentArea();
        QVERIFY(community);
        QVERIFY(app->ui().waitForText("Herkese Açık Topluluklar"));
        shell->_selectTab(2);
        QVERIFY(app->ui().waitForText("Pazaryeri - E-ticaret ürünleri burada listelenecek"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!community); // disposed
        // What it held goes back next (its script objects collected); the area comes back whole.
        QCoreApplication::sendPostedEvents();
        shell->_selectTab(1);
        QVERIFY(shell->currentArea());
        QVERIFY(app->ui().waitForText("Herkese Açık Topluluklar"));
        QCOMPARE(shell->currentArea()->parentItem(), app->ui().find("areaHost"));
        // Only the selected area's screen is in the tree.
        QCOMPARE(app->ui().find("areaHost")->childItems().size(), 1);
    }

    // The marketplace has no control: it holds the keyboard itself while it is shown, so that the
    // keys stay in the signed-in frame once the area shown before (which had them) is gone; Tab
    // goes on to the sidebar's strip, the way out of the area.
    void theMarketplaceHoldsTheKeyboard()
    {
        QVERIFY(openShell());
        shell->_selectTab(1);
        QVERIFY(app->ui().waitForText("Herkese Açık Topluluklar"));
        shell->_selectTab(2);
        QVERIFY(app->ui().waitForText("Pazaryeri - E-ticaret ürünleri burada listelenecek"));
        QQuickItem *marketplace = app->ui().find("marketplaceScreen");
        QVERIFY(marketplace);
        QTRY_COMPARE(app->ui().window()->activeFocusItem(), marketplace);
        app->ui().pressKey(Qt::Key_Tab);
        QCOMPARE(app->ui().window()->activeFocusItem(), app->ui().find("sidebarStrip"));
    }

    // Every area is reached by keyboard alone: Tab comes to the sidebar's strip, which brightens;
    // Enter or Space opens the sidebar with the keyboard on the selected area's entry; Tab goes
    // down the entries, each with its mark; Space or Enter chooses one; and once the keyboard goes
    // on into the area, the sidebar closes again.
    void everyAreaIsReachedByKeyboard()
    {
        QmlViewFixture &ui = app->ui();
        QVERIFY(openShell());
        QQuickItem *strip = ui.find("sidebarStrip");
        QQuickItem *sidebar = ui.find("desktopSidebar");
        QVERIFY(strip && sidebar);
        const QRect stripBox = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height())).toAlignedRect();
        const QImage unfocused = ui.grab().copy(stripBox);
        const auto focusOnStrip = [&] {
            for (int tab = 0; tab < 80 && ui.window()->activeFocusItem() != strip; ++tab)
                ui.pressKey(Qt::Key_Tab);
            return ui.window()->activeFocusItem() == strip;
        };
        QVERIFY(focusOnStrip());
        ui.settle();
        QVERIFY2(ui.grab().copy(stripBox) != unfocused, "the strip looks the same with the keyboard as without");

        // Each area in turn: from the strip, Enter or Space opens the sidebar with the keyboard on
        // the selected area's entry; Tab or Shift+Tab goes to another entry, Space or Enter shows
        // its area, and once the keyboard is in the area the sidebar closes behind it.
        const struct
        {
            Qt::Key open;
            int tabs; // from the selected entry; below 0 Shift+Tab
            Qt::Key choose;
            int area;
        } steps[] = {{Qt::Key_Return, 1, Qt::Key_Space, 1},
                     {Qt::Key_Space, 2, Qt::Key_Return, 3},
                     {Qt::Key_Return, -1, Qt::Key_Space, 2},
                     {Qt::Key_Space, -2, Qt::Key_Return, 0}};
        for (const auto &step : steps) {
            QVERIFY(focusOnStrip());
            const int from = shell->selectedIndex();
            ui.pressKey(step.open);
            QTRY_COMPARE(sidebar->width(), 260.0);
            QCOMPARE(ui.window()->activeFocusItem(), ui.find(QStringLiteral("sidebarEntry%1").arg(from)));
            for (int tab = 0; tab < std::abs(step.tabs); ++tab)
                ui.pressKey(step.tabs > 0 ? Qt::Key_Tab : Qt::Key_Backtab,
                            step.tabs > 0 ? Qt::NoModifier : Qt::ShiftModifier);
            QQuickItem *entry = ui.find(QStringLiteral("sidebarEntry%1").arg(step.area));
            QCOMPARE(ui.window()->activeFocusItem(), entry);
            QVERIFY(entry->property("visualFocus").toBool());
            ui.pressKey(step.choose);
            QTRY_COMPARE(shell->selectedIndex(), step.area);
            // (An area that does not take the keyboard leaves it on the entry: Tab goes on into it,
            // past the entries below it and the footer's button.)
            ui.settle();
            for (int tab = 0; tab < 6 && sidebar->isAncestorOf(ui.window()->activeFocusItem()); ++tab)
                ui.pressKey(Qt::Key_Tab);
            QTRY_VERIFY2(!shell->isSidebarExpanded(),
                         qPrintable(QString::number(step.area) + QDebug::toString(ui.window()->activeFocusItem())));
            QVERIFY(!sidebar->isAncestorOf(ui.window()->activeFocusItem()));
            QTRY_COMPARE(sidebar->width(), 4.0);
            QVERIFY(ui.window()->activeFocusItem() != strip);
        }
        QVERIFY(ui.waitForText("Mesajlar"));
        // Shift+Tab also comes back to the strip from the area's first control.
        for (int tab = 0; tab < 80 && ui.window()->activeFocusItem() != strip; ++tab)
            ui.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(ui.window()->activeFocusItem(), strip);
    }

    void refusedPopGoesHomeThenAsks()
    {
        core::Navigator &navigator = core::Navigator::instance();
        app->ui().loadPage(core::Screen::type("MarketplaceScreen"));
        QVERIFY(openShell());
        shell->_selectTab(2);
        QVERIFY(!navigator.back());
        QCOMPARE(shell->selectedIndex(), 0);
        QCOMPARE(navigator.depth(), 2);

        // Area 0: the exit dialog; "İptal" leaves everything as it was.
        app->ui().pressKey(Qt::Key_Left, Qt::AltModifier);
        QVERIFY(app->ui().waitForText("Uygulamadan çıkmak istediğinize emin misiniz?"));
        QVERIFY(app->ui().findText("Çıkış Yap"));
        QVERIFY(app->ui().click("cancelButton"));
        QVERIFY(QTest::qWaitFor([] { return core::OverlayHost::instance().overlays().isEmpty(); }, 2000));
        QCOMPARE(navigator.depth(), 2);

        // "Çıkış Yap" closes the shell's page.
        navigator.back();
        QVERIFY(app->ui().waitForText("Uygulamadan çıkmak istediğinize emin misiniz?"));
        QVERIFY(app->ui().click("verbButton"));
        QVERIFY(QTest::qWaitFor([&] { return navigator.depth() == 1; }, 2000));
        QVERIFY(app->ui().window()->isVisible());
        // The shell's page slides out before the window goes: a page still in its transition when
        // the window is destroyed is torn down with the stack view, its bindings then run
        // against objects already gone ("Cannot read property 'parent' of null").
        QVERIFY(QTest::qWaitFor([&] { return !app->ui().find("rootStack")->property("busy").toBool(); }, 2000));
        app->ui().settle();
    }

    // Escape closes what is open and pops a pushed page, never the area: one Escape more than the
    // sheet needed, or one typed in the channel chat, leaves the Communities area selected with its
    // workspace (the community made, the channel shown, the draft) as it was; so do Alt+Left and
    // the mouse's back button while the channel chat's field has the keyboard.
    void escapeNeverLeavesTheArea()
    {
        core::Navigator &navigator = core::Navigator::instance();
        core::OverlayHost &overlays = core::OverlayHost::instance();
        QmlViewFixture &ui = app->ui();
        ui.loadPage(core::Screen::type("MarketplaceScreen")); // the shell refuses pops over a page too
        QVERIFY(openShell());
        // The desktop sidebar is a strip until it is reached: a click on it opens it, then the
        // "Topluluklar" entry is chosen once the sidebar stands still.
        QVERIFY(ui.click("sidebarStrip"));
        QVERIFY(QTest::qWaitFor([&] { return ui.find("desktopSidebar")->width() == 260.0; }, 2000));
        QVERIFY(ui.click("sidebarEntry1"));
        QTRY_COMPARE(shell->selectedIndex(), 1);
        QPointer<QQuickItem> area = shell->currentArea();
        auto *community = area->property("communityState").value<CommunityScreenState *>();
        QVERIFY(community);

        QVERIFY(ui.click("addCommunityButton"));
        QVERIFY(ui.click("choice_create"));
        QVERIFY(ui.typeText("communityNameField", "Gece Kulübü"));
        QVERIFY(ui.click("createButton"));
        QVERIFY(app->pumpUntil([&] { return community->rail()->servers().last()->name == "Gece Kulübü"; }));
        const QString id = community->rail()->servers().last()->id;
        QVERIFY(app->pumpUntil([&] { return overlays.overlays().isEmpty(); }));
        const auto keptAsItWas = [&] {
            return shell->selectedIndex() == 1 && shell->currentArea() == area && area
                && community->rail()->selectedServerIdText() == id && navigator.depth() == 2;
        };

        QVERIFY(ui.click("serverMenuButton"));
        QVERIFY(app->pumpUntil([&] { return !overlays.overlays().isEmpty(); }));
        ui.pressKey(Qt::Key_Escape);
        QVERIFY(overlays.overlays().isEmpty());
        ui.pressKey(Qt::Key_Escape);
        ui.settle();
        QVERIFY(keptAsItWas());
        QVERIFY(overlays.overlays().isEmpty()); // no exit question either

        QVERIFY(ui.click("channel_" + id + "_general"));
        // A tap is told from a double tap once the interval has passed on the manual clock.
        QVERIFY(app->pumpUntil([&] {
            app->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
            return ui.find("messageField") && ui.isShown(ui.find("messageField"));
        }));
        QVERIFY(ui.typeText("messageField", "yarım kalan"));
        QPointer<QQuickItem> field = ui.find("messageField");
        ui.pressKey(Qt::Key_Escape);
        ui.settle();
        QVERIFY(keptAsItWas());
        QCOMPARE(ui.find("messageField"), field.data());
        QCOMPARE(field->property("text").toString(), QStringLiteral("yarım kalan"));
        QVERIFY(field->hasActiveFocus());
        // The back keys belong to the field being typed in, as Escape does: no area change, no
        // exit question, the draft as typed.
        ui.pressKey(Qt::Key_Left, Qt::AltModifier);
        QTest::mouseClick(ui.window(), Qt::BackButton, {}, QPoint(600, 400));
        ui.settle();
        QVERIFY(keptAsItWas());
        QVERIFY(overlays.overlays().isEmpty());
        QCOMPARE(ui.find("messageField"), field.data());
        QCOMPARE(field->property("text").toString(), QStringLiteral("yarım kalan"));

        // A page pushed over the shell is popped, back to the same workspace.
        QVERIFY(ui.click("audioSettingsButton"));
        QVERIFY(ui.waitForPages());
        QCOMPARE(navigator.depth(), 3);
        ui.pressKey(Qt::Key_Escape);
        QVERIFY(ui.waitForPages());
        QVERIFY(keptAsItWas());
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("yarım kalan"));
    }

    // A profile edit saved in the profile area shows in the sidebar's footer at once.
    void sidebarNameFollowsAProfileEdit()
    {
        test_support::awaitTask(
            UserService::instance().saveUserData(UserProfileRecord{{"firstName", "Ayşe"}, {"lastName", "Kaya"}}));
        QVERIFY(openShell());
        QCOMPARE(app->ui().find("footerName")->property("text").toString(), QStringLiteral("Ayşe Kaya"));
        shell->_selectTab(3);
        QTRY_VERIFY(shell->currentArea() && shell->currentArea()->findChild<ProfileScreenState *>());
        shell->currentArea()->findChild<ProfileScreenState *>()->showEditProfileDialog();
        QVERIFY(app->ui().waitForText("Profili Düzenle"));
        app->ui().settle();
        auto *field = app->ui().find("firstNameField");
        QVERIFY(field);
        field->setProperty("text", QString());
        QVERIFY(app->ui().typeText("firstNameField", "Zeynep"));
        QVERIFY(app->ui().click("editSaveButton"));
        QVERIFY(app->pumpUntil([] { return !core::OverlayHost::instance().topOverlay(); }));
        QTRY_COMPARE(app->ui().find("footerName")->property("text").toString(), QStringLiteral("Zeynep Kaya"));
        QCOMPARE(shell->userInitials(), QStringLiteral("ZK"));
    }

    void desktopSidebarExpandsUnderThePointer()
    {
        QVERIFY(openShell());
        auto *sidebar = app->ui().find("desktopSidebar");
        QVERIFY(sidebar);
        QCOMPARE(sidebar->width(), 4.0);
        QVERIFY(!app->ui().findText("Özel mesajlar ve sohbetler"));

        const QPoint onStrip = sidebar->mapToScene(QPointF(2, 300)).toPoint();
        QTest::mouseMove(app->ui().window(), QPoint(600, 300));
        app->ui().settle();
        QTest::mouseMove(app->ui().window(), onStrip);
        QVERIFY(QTest::qWaitFor([&] { return shell->isSidebarExpanded(); }, 1000));

        QVERIFY(QTest::qWaitFor([&] { return sidebar->width() == 260.0; }, 2000));
        QVERIFY(app->ui().findText("Özel mesajlar ve sohbetler"));
        QVERIFY(app->ui().findText("Çevrimiçi"));
        QVERIFY(app->ui().findText(shell->userFullName()));

        // Leaving it: collapsed 500 ms later, not before.
        QTest::mouseMove(app->ui().window(), QPoint(900, 300));
        app->ui().settle();
        app->clock.advance(499);
        QVERIFY(shell->isSidebarExpanded());
        app->clock.advance(1);
        QVERIFY(!shell->isSidebarExpanded());
        QVERIFY(QTest::qWaitFor([&] { return sidebar->width() == 4.0; }, 2000));
    }

    // The expanded sidebar's descriptions are whole, each on one line; in a 360 px window the
    // sidebar lies over the area (whose title keeps its place and width) and a click beside it
    // closes it.
    void sidebarTextsAndNarrowOverlay_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("overlays");
        QTest::newRow("1100x860") << QSize(1100, 860) << false;
        QTest::newRow("360x480") << QSize(360, 480) << true;
    }
    void sidebarTextsAndNarrowOverlay()
    {
        QFETCH(QSize, window);
        QFETCH(bool, overlays);
        app->view = std::make_unique<QmlViewFixture>(window);
        QVERIFY(openShell());
        QVERIFY(app->ui().waitForText("Mesajlar"));
        QQuickItem *area = app->ui().find("areaHost");
        QQuickItem *title = app->ui().findText("Mesajlar");
        const QRectF titleBefore = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));

        QTest::mouseMove(app->ui().window(), QPoint(window.width() - 20, 300));
        app->ui().settle();
        QTest::mouseMove(app->ui().window(), QPoint(2, 300));
        QVERIFY(QTest::qWaitFor([&] { return app->ui().find("desktopSidebar")->width() == 260.0; }, 2000));
        for (int entry = 0; entry < 4; ++entry) {
            QQuickItem *description = app->ui().find(QStringLiteral("sidebarEntryDescription%1").arg(entry));
            QVERIFY(description && !description->property("truncated").toBool());
            // In small type on one line ("Sesli sohbet, gruplar ve topluluklar" too).
            QVERIFY2(description->property("lineCount").toInt() == 1,
                     qPrintable(description->property("text").toString()));
        }
        if (!overlays) {
            QCOMPARE(area->x(), 260.0);
            return;
        }
        QCOMPARE(area->x(), 4.0);
        QCOMPARE(area->width(), window.width() - 4.0);
        QCOMPARE(title->mapRectToScene(QRectF(0, 0, title->width(), title->height())), titleBefore);
        QVERIFY(!title->property("truncated").toBool());

        QTest::mouseClick(app->ui().window(), Qt::LeftButton, Qt::NoModifier, QPoint(window.width() - 30, 300));
        QVERIFY(!shell->isSidebarExpanded());
        QVERIFY(QTest::qWaitFor([&] { return app->ui().find("desktopSidebar")->width() == 4.0; }, 2000));
    }

    void narrowLayoutUsesRailDrawerAndTab()
    {
        platform::provideInstance<core::FormFactor>(std::make_shared<core::FixedFormFactor>(false));
        QVERIFY(openShell());
        QVERIFY(!shell->isDesktop());
        QVERIFY(app->ui().find("iconRail"));
        QVERIFY(app->ui().click("quickAccessTab"));
        QVERIFY(shell->isSidebarExpanded());
        QVERIFY(app->ui().waitForText("Navigasyon"));
        QObject *drawer = app->ui().findObject("navigationDrawer");
        QVERIFY(QTest::qWaitFor([&] { return drawer->property("position").toReal() == 1.0; }, 2000));
        QVERIFY(app->ui().clickText("Hesap ve ayarlar"));
        QCOMPARE(shell->selectedIndex(), 3);
        QVERIFY(QTest::qWaitFor([&] { return !drawer->property("visible").toBool(); }, 2000));
        // The rail stays while expanded; the tab collapses it.
        QCOMPARE(app->ui().find("iconRail")->width(), 60.0);
        QVERIFY(app->ui().click("quickAccessTab"));
        QVERIFY(!shell->isSidebarExpanded());
    }

    // The selected marked area sits on the primary gradient: its icon and badge read on it in
    // both themes (the dark theme's primary is a light lavender), in the sidebar and the rail.
    void markedAreaReadsOnItsGradient_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        QTest::newRow("sidebar light") << true << false;
        QTest::newRow("sidebar dark") << true << true;
        QTest::newRow("rail light") << false << false;
        QTest::newRow("rail dark") << false << true;
    }
    void markedAreaReadsOnItsGradient()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        platform::provideInstance<core::FormFactor>(std::make_shared<core::FixedFormFactor>(desktop));
        core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
        app->clock.advance(500);
        QVERIFY(openShell());
        // Expanded and settled, so that the entry stays where it is clicked.
        shell->_expandSidebar();
        if (desktop)
            QVERIFY(QTest::qWaitFor([&] { return app->ui().find("desktopSidebar")->width() == 260.0; }, 2000));
        else
            QVERIFY(QTest::qWaitFor([&] { return app->ui().find("iconRail")->width() == 60.0; }, 2000));
        app->ui().settle();
        // (The narrow layout's expanded rail sits under its open drawer: it is chosen there.)
        if (desktop)
            QVERIFY(app->ui().click("sidebarEntry1"));
        else
            shell->_selectTab(1);
        QCOMPARE(shell->selectedIndex(), 1);
        app->ui().settle();
        QQuickItem *entry = app->ui().find(desktop ? "sidebarEntry1" : "railEntry1");
        const QColor primary = core::Theme::instance().primary();
        int icons = 0;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText") && item->property("font").value<QFont>().family() == "Material Icons"
                && item->property("text").toString() != "star") {
                const QColor color = item->property("color").value<QColor>();
                QVERIFY2(core::Theme::contrastRatio(color, primary) >= 4.5,
                         qPrintable(color.name() + " on " + primary.name()));
                ++icons;
            }
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(entry);
        QVERIFY(icons >= 1);
    }
};

QTEST_MAIN(TestMainScreen)
#include "test_main_screen.moc"
