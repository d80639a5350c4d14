// Not a test: opens every screen of the application in a real window for a person to look at, at a
// chosen window size and theme, and saves one shot per screen. Texts that reach past the window's
// sides or are cut (elided, line limit) are listed on stderr with their rectangles.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/bin/screen_tour <out-dir> light|dark [width height]
//
// Set QT_QUICK_BACKEND=software to draw with Qt Quick's software renderer.
#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <functional>

#include "await_task.h"
#include "media/capture_sources.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "fake_audio_playback.h"
#include "main.h"
#include "media/peer_connection.h"
#include "registry.h"
#include "screens/home/main_screen.h"
#include "screens/messages/messages_screen.h"
#include "screens/profile/profile_screen.h"
#include "services/user_service.h"
#include "startup_fixture.h"

namespace {

bool insideFlickable(QQuickItem *item)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable"))
            return true;
    return false;
}

void listCutTexts(QQuickItem *item, const QSize &window, const QString &screen)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) {
        const QString text = item->property("text").toString();
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool outside = !text.isEmpty() && (r.left() < -0.5 || r.right() > window.width() + 0.5);
        const bool truncated = item->property("truncated").toBool();
        if (outside || truncated)
            std::fprintf(stderr, "  %s %s%s: \"%s\" at %.0f,%.0f %.0fx%.0f\n", qPrintable(screen),
                         outside ? "OUTSIDE" : "CUT", insideFlickable(item) ? " (in a flickable)" : "",
                         qPrintable(text.left(60)), r.x(), r.y(), r.width(), r.height());
    }
    for (QQuickItem *child : item->childItems())
        listCutTexts(child, window, screen);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 3)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const bool dark = qstrcmp(argv[2], "dark") == 0;
    const QSize size = argc > 4 ? QSize(atoi(argv[3]), atoi(argv[4])) : QSize(360, 480);
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");

    media::setLoopbackOnly(true);
    platform::provideInstance<media::CaptureSources>(std::make_shared<media::TestPatternCaptureSources>());
    platform::provideInstance<platform::AudioPlayback>(std::make_shared<FakeAudioPlayback>());

    StartupFixture app;
    app::prepareRootView();
    app.view = std::make_unique<QmlViewFixture>(size);
    core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
    app.clock.advance(500); // the theme cross-fades on the scheduler

    auto shot = [&](const QString &name, int settleMs = 400) {
        QTest::qWait(settleMs);
        app.clock.advance(1);
        app.ui().settle();
        app.ui().grab().save(out.filePath(name + suffix));
        std::fprintf(stderr, "%s\n", qPrintable(name));
        listCutTexts(app.ui().window()->contentItem(), size, name);
    };
    auto open = [&](const core::Screen &screen) {
        core::Navigator::instance().popUntil(core::Navigator::removeAll());
        while (core::OverlayHost::instance().topOverlay())
            core::OverlayHost::instance().close();
        core::OverlayHost::instance().clearSnackBars();
        app.ui().waitForPages();
        return app.ui().loadPage(screen);
    };
    const QString phone = QStringLiteral("+905551112233");

    // Signed out: the first screens.
    open(core::Screen::type(QStringLiteral("QRLoginScreen")));
    shot(QStringLiteral("01-qr-login"), 900);
    open(core::Screen::type(QStringLiteral("LoginScreen")));
    shot(QStringLiteral("02-phone-login"));
    open(core::Screen::type(QStringLiteral("OTPVerificationScreen"), {{QStringLiteral("phoneNumber"), phone}}));
    shot(QStringLiteral("03-otp"));
    open(core::Screen::type(QStringLiteral("UserRegistrationScreen")));
    shot(QStringLiteral("04-registration"));

    // Signed in by SMS code, with a profile.
    const backend::User user = app.backend->signInWithPhone(phone);
    open(core::Screen::type(QStringLiteral("MandatoryProfileScreen"), {{QStringLiteral("phoneNumber"), phone}}));
    shot(QStringLiteral("05-mandatory-profile"));
    test_support::awaitTask(UserService::instance().saveUserData(UserProfileRecord{
        {"uid", user.uid}, {"firstName", "Ayşe"}, {"lastName", "Yılmaz"}, {"phoneNumber", phone}}));

    QQuickItem *shellPage = open(core::Screen::type(QStringLiteral("MainScreen")));
    auto *shell = shellPage ? shellPage->findChild<MainScreenState *>() : nullptr;
    if (!shell)
        return 1;
    const QStringList areas{QStringLiteral("10-messages"), QStringLiteral("11-communities"),
                            QStringLiteral("12-marketplace"), QStringLiteral("13-profile")};
    for (int area = 0; area < areas.size(); ++area) {
        shell->_selectTab(area);
        shot(areas[area], 600);
        if (area == 0) {
            // One conversation made just now: its tile and its "Şimdi" beside the other pages.
            if (auto *messages = shellPage->findChild<MessagesScreenState *>()) {
                messages->_createBroadcast(QStringLiteral("Duyurular"), {});
                shot(QStringLiteral("10-messages-one-chat"));
                core::OverlayHost::instance().clearSnackBars();
            }
            for (int tab : {1, 2}) {
                app.ui().click(QStringLiteral("tab%1").arg(tab));
                shot(QStringLiteral("10-messages-tab%1").arg(tab));
            }
            app.ui().click(QStringLiteral("tab0"));
        }
    }
    // The profile's dialogs and pages, opened from the profile area as its rows open them.
    shell->_selectTab(3);
    shot(QStringLiteral("13-profile"), 600);
    if (auto *profile = shellPage->findChild<ProfileScreenState *>()) {
        auto closeOverlays = [] {
            while (core::OverlayHost::instance().topOverlay())
                core::OverlayHost::instance().close();
        };
        const QList<std::pair<QString, std::function<void()>>> dialogs{
            {QStringLiteral("15-edit-profile"), [profile] { profile->showEditProfileDialog(); }},
            {QStringLiteral("16-add-money"), [profile] { profile->showAddMoneyDialog(); }},
            {QStringLiteral("17-money-transfer"), [profile] { profile->showMoneyTransferDialog(); }},
            {QStringLiteral("18-language"), [profile] { profile->showLanguageDialog(); }},
            {QStringLiteral("19-more"), [profile] { profile->showMoreOptionsMenu(); }},
            {QStringLiteral("19-about"), [profile] { profile->showAboutDialog(); }},
            {QStringLiteral("19-logout"), [profile] { profile->showLogoutDialog(); }},
        };
        for (const auto &[name, show] : dialogs) {
            show();
            shot(name);
            closeOverlays();
        }
        const QList<std::pair<const char *, const char *>> pages{
            {"19-page-history", "İşlem Geçmişi"}, {"19-page-blocked", "Engellenen Kullanıcılar"}, {"19-page-help", "Yardım Merkezi"}};
        for (const auto &[name, title] : pages) {
            profile->showPlaceholderPage(QString::fromUtf8(title));
            app.ui().waitForPages();
            shot(QString::fromLatin1(name));
            core::Navigator::instance().pop();
            app.ui().waitForPages();
        }
    }
    shell->_selectTab(0);
    shell->_expandSidebar();
    shot(QStringLiteral("14-sidebar"), 600);
    shell->_collapseSidebar();
    shell->_showMobileDrawer();
    shot(QStringLiteral("14-drawer"));

    // The other platforms' shell: the icon rail and the quick-access tab.
    MainScreenState::setDesktopPlatformOverride(false);
    if (QQuickItem *railPage = open(core::Screen::type(QStringLiteral("MainScreen")))) {
        if (auto *railShell = railPage->findChild<MainScreenState *>()) {
            shot(QStringLiteral("14-rail"), 600);
            railShell->_expandSidebar();
            shot(QStringLiteral("14-rail-expanded"), 600);
        }
    }
    MainScreenState::setDesktopPlatformOverride(std::nullopt);

    const QList<std::pair<QString, core::Screen>> pages{
        {QStringLiteral("20-chat"), core::Screen::type(QStringLiteral("ChatScreen"),
                                                       {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                                                        {QStringLiteral("contactAvatar"), QStringLiteral("M")},
                                                        {QStringLiteral("isOnline"), true}})},
        {QStringLiteral("21-devices"), core::Screen::type(QStringLiteral("ConnectedDevicesScreen"))},
        {QStringLiteral("22-audio-settings"), core::Screen::type(QStringLiteral("CommunityAudioSettingsScreen"))},
        {QStringLiteral("23-audio-call"), core::Screen::type(QStringLiteral("AudioCallScreen"),
                                                             {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                                                              {QStringLiteral("contactAvatar"), QStringLiteral("MD")},
                                                              {QStringLiteral("isOutgoing"), true}})},
        {QStringLiteral("24-video-call"), core::Screen::type(QStringLiteral("VideoCallScreen"),
                                                             {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                                                              {QStringLiteral("contactAvatar"), QStringLiteral("MD")},
                                                              {QStringLiteral("isOutgoing"), true}})},
        {QStringLiteral("25-admin"), core::Screen::type(QStringLiteral("AdminDashboardScreen"))},
        {QStringLiteral("26-location"), core::Screen::type(QStringLiteral("LocationPickerScreen"))},
    };
    for (const auto &[name, screen] : pages) {
        open(screen);
        shot(name, 800);
    }

    // The chat's menu and attachment sheet, opened by their buttons.
    if (open(pages.first().second)) {
        app.ui().waitForPages();
        if (app.ui().click(QStringLiteral("chatMenuButton"))) {
            shot(QStringLiteral("20-chat-menu"));
            app.ui().pressKey(Qt::Key_Escape);
        }
        if (app.ui().click(QStringLiteral("attachButton")))
            shot(QStringLiteral("20-chat-attachments"), 600);
    }
    // The panels above the input row: the quick camera, then the preview of a long text.
    if (open(pages.first().second)) {
        app.ui().waitForPages();
        if (app.ui().click(QStringLiteral("cameraToggle")))
            shot(QStringLiteral("20-chat-camera-panel"), 600);
        app.ui().click(QStringLiteral("cameraToggle"));
        if (app.ui().typeText(QStringLiteral("messageInput"),
                              QStringLiteral("Yarın sabah dokuzda ofiste buluşalım, sunumu birlikte son kez gözden geçirelim mi?")))
            shot(QStringLiteral("20-chat-text-preview"), 600);
    }
    core::Navigator::instance().popUntil(core::Navigator::removeAll());
    return 0;
}
