// Not a test: opens every screen of the application in a real window for a person to look at, at a
// chosen window size and theme, and saves one shot per screen. Texts that reach past the window's
// sides or are cut (elided, line limit) are listed on stderr with their rectangles, and so are, for
// every visible text, lines that leave their item's box or the window and breaks inside words that
// would fit on a line half as wide as the window (LINES).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/bin/screen_tour <out-dir> light|dark [width height]
//
// Set QT_QUICK_BACKEND=software to draw with Qt Quick's software renderer.
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleHints>
#include <QWheelEvent>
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
#include "http_fixture_server.h"
#include "media/microphone_permission.h"
#include "screens/community/community_screen.h"
#include "services/admin_service.h"
#include "services/voice_channel_service.h"
#include "main.h"
#include "media/peer_connection.h"
#include "foundation/registry.h"
#include "screens/home/main_screen.h"
#include "screens/messages/chat_screen.h"
#include "screens/messages/messages_screen.h"
#include "screens/profile/profile_screen.h"
#include "services/user_service.h"
#include "startup_fixture.h"
#include "text_lines.h"
#include "wrapping_texts.h"

namespace {

class GrantedPermission : public media::MicrophonePermission
{
public:
    QCoro::Task<bool> request() override { co_return true; }
};

// Records an administrator may be shown that were written by anyone: a 1,000,000-character
// name, a 900 KB message, a name that turns the direction, 200 combining marks.
struct HostileTexts
{
    QString huge = QString(1000000, QLatin1Char('A'));
    QString message = QString(900 * 1024, QLatin1Char('m'));
    QString turned = QString(QChar(0x202E)) + QStringLiteral("gnp.exe");
    QString marks = QStringLiteral("a") + QString(200, QChar(0x0301));
};

QByteArray json(const QJsonValue &value)
{
    return value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
}

void serveHostileAdministration(HttpFixtureServer &server, const HostileTexts &t)
{
    const auto envelope = [](const QJsonValue &data) { return json(QJsonObject{{"success", true}, {"data", data}}); };
    const auto page = [&](const QJsonArray &logs) {
        return envelope(QJsonObject{{"logs", logs}, {"total", logs.size()}, {"totalPages", 1}, {"page", 1}});
    };
    server.respond("/api/admin/stats", 200, envelope(QJsonObject{}));
    server.respond(
        "/api/admin/messages", 200,
        page(QJsonArray{
            QJsonObject{
                {"type", "message_sent"}, {"userInfo", QJsonObject{{"username", t.huge}}}, {"content", t.message}},
            QJsonObject{
                {"type", "message_edited"}, {"username", t.turned}, {"oldContent", t.marks}, {"newContent", t.turned}},
            QJsonObject{{"type", "message_deleted"}, {"reason", t.marks}, {"content", t.huge}}}));
    server.respond(
        "/api/admin/communities", 200,
        page(QJsonArray{QJsonObject{{"type", "community_created"}, {"communityName", t.huge}, {"ownerId", t.turned}},
                        QJsonObject{{"type", "member_joined"}, {"communityName", t.marks}, {"username", t.turned}}}));
    server.respond("/api/admin/payment-requests", 200,
                   envelope(QJsonArray{
                       QJsonObject{{"id", "r1"}, {"amount", 5}, {"phoneNumber", t.huge}, {"description", t.turned}},
                       QJsonObject{{"id", "r2"}, {"amount", 6}, {"phoneNumber", t.marks}, {"description", t.marks}}}));
    server.respond("/api/admin/wallet-transactions", 200,
                   envelope(QJsonArray{QJsonObject{{"type", "transfer"},
                                                   {"amount", 7},
                                                   {"fromPhone", t.huge},
                                                   {"toPhone", t.turned},
                                                   {"description", t.message}}}));
    server.respond("/api/admin/wallet-stats", 200, envelope(QJsonObject{{"totalBalance", 10}}));
    server.respond("/", 200, "{}");
}

bool insideFlickable(QQuickItem *item)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable"))
            return true;
    return false;
}

// Whether a flickable above the item scrolls sideways: a line past the window's side then comes
// into sight by scrolling (a row of chips).
bool insideSidewaysFlickable(QQuickItem *item)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable") && up->property("contentWidth").toDouble() > up->width() + 0.5)
            return true;
    return false;
}

// Whether any of the item is where a person can see it: in the window and inside every clipping
// item above it (a page of a swiping view beside the shown one is not).
bool inSight(QQuickItem *item, const QSize &window)
{
    QRectF seen =
        item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersected(QRectF(QPointF(), window));
    for (QQuickItem *up = item->parentItem(); up && !seen.isEmpty(); up = up->parentItem())
        if (up->clip())
            seen = seen.intersected(up->mapRectToScene(up->clipRect()));
    return !seen.isEmpty();
}

// The administration screens are shown records with a 1,000,000-character name and a 900 KB
// message on purpose: those are meant to be cut (elided or bounded), so they are not listed.
bool isHostileSample(const QString &text)
{
    static const HostileTexts hostile;
    const QString start = text.left(64);
    return text.size() >= 64 && (hostile.huge.startsWith(start) || hostile.message.startsWith(start));
}

void listCutTexts(QQuickItem *item, const QSize &window, const QString &screen)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) {
        const QString text = item->property("text").toString();
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // A page of a swiping view beside the shown one is out of sight, not outside.
        const bool outside = !text.isEmpty() && (r.left() < -0.5 || r.right() > window.width() + 0.5)
            && inSight(item, window) && !insideSidewaysFlickable(item);
        // An empty text has nothing to cut, whatever its box.
        const bool truncated = !text.isEmpty() && item->property("truncated").toBool() && !isHostileSample(text);
        // A text neither wrapped nor elided that is wider than its box runs into what stands beside it.
        const bool overflowing = !text.isEmpty() && item->inherits("QQuickText") && item->width() > 0
            && item->property("wrapMode").toInt() == 0 && item->property("elide").toInt() == 0
            && item->property("contentWidth").toDouble() > item->width() + 1;
        if (outside || truncated || overflowing)
            std::fprintf(stderr, "  %s %s%s: \"%s\" at %.0f,%.0f %.0fx%.0f\n", qPrintable(screen),
                         outside         ? "OUTSIDE"
                             : truncated ? "CUT"
                                         : "OVERFLOW",
                         insideFlickable(item) ? " (in a flickable)" : "", qPrintable(text.left(60)), r.x(), r.y(),
                         r.width(), r.height());
        // Line by line: inside the item's box and the window's sides (a list may scroll a line
        // above or below the window), no word broken that fits on a line. Cut texts are listed above.
        test_support::LineCheck check;
        check.within =
            insideSidewaysFlickable(item) ? QRectF(-1e9, -1e9, 2e9, 2e9) : QRectF(0, -1e9, window.width(), 2e9);
        check.cutIsFault = false;
        // A word split inside though it would fit in half the window: its box is narrower than
        // the word. (A longer word, a link, may be split in any box narrower than itself.)
        check.wordRoom = window.width() / 2.0;
        // An elided text shows its elided line (listed above when it is cut), not the lines laid out here.
        if (!text.isEmpty() && !item->property("truncated").toBool() && !isHostileSample(text) && inSight(item, window))
            for (const QString &fault : test_support::lineFaults(item, check))
                std::fprintf(stderr, "  %s LINES%s: %s\n", qPrintable(screen),
                             insideFlickable(item) ? " (in a flickable)" : "", qPrintable(fault));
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
    test_support::awaitTask(UserService::instance().saveUserData(
        UserProfileRecord{{"uid", user.uid}, {"firstName", "Ayşe"}, {"lastName", "Yılmaz"}, {"phoneNumber", phone}}));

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
                messages->sheets()->_createBroadcast(QStringLiteral("Duyurular"), {});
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
        const QList<std::pair<const char *, const char *>> pages{{"19-page-history", "İşlem Geçmişi"},
                                                                 {"19-page-blocked", "Engellenen Kullanıcılar"},
                                                                 {"19-page-help", "Yardım Merkezi"}};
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
        {QStringLiteral("20-chat"),
         core::Screen::type(QStringLiteral("ChatScreen"),
                            {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                             {QStringLiteral("contactAvatar"), QStringLiteral("M")},
                             {QStringLiteral("isOnline"), true}})},
        {QStringLiteral("21-devices"), core::Screen::type(QStringLiteral("ConnectedDevicesScreen"))},
        {QStringLiteral("22-audio-settings"), core::Screen::type(QStringLiteral("CommunityAudioSettingsScreen"))},
        {QStringLiteral("23-audio-call"),
         core::Screen::type(QStringLiteral("AudioCallScreen"),
                            {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                             {QStringLiteral("contactAvatar"), QStringLiteral("MD")},
                             {QStringLiteral("isOutgoing"), true}})},
        {QStringLiteral("24-video-call"),
         core::Screen::type(QStringLiteral("VideoCallScreen"),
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

    // A joined voice channel: the connected panel beside the channels.
    platform::provideInstance<media::MicrophonePermission>(std::make_shared<GrantedPermission>());
    if (QQuickItem *page = open(core::Screen::type(QStringLiteral("CommunityScreen")))) {
        if (auto *community = page->property("communityState").value<CommunityScreenState *>()) {
            community->rail()->selectServer(QStringLiteral("main_server"));
            community->channels()->channelPressed(QStringLiteral("voice_general"));
            QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
            app.clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
            community->voice()->joinShownChannel();
            const bool offered =
                QTest::qWaitFor([] { return VoiceChannelService::instance().peerConnection() != nullptr; }, 10000);
            app.clock.advance(1000);
            // A shot of a channel that never connected would show the wrong screen: say so instead.
            if (offered && QTest::qWaitFor([&] { return community->voice()->isConnected(); }, 10000)) {
                shot(QStringLiteral("11-communities-joined"), 600);
                if (app.ui().window()->width() < 560 && app.ui().click(QStringLiteral("showColumnsButton")))
                    shot(QStringLiteral("11-communities-joined-columns"), 600);
            } else {
                std::fprintf(stderr, "  the voice channel did not connect: no shot of it\n");
            }
            community->voice()->leaveConnectedChannel();
            if (!QTest::qWaitFor(
                    [] { return VoiceChannelService::instance().channelState() == VoiceChannelState::disconnected; },
                    10000))
                std::fprintf(stderr, "  the voice channel did not disconnect\n");
        }
    }

    // The administration screens over hostile records, the signed-in person an administrator.
    {
        test_support::awaitTask(
            app.backend->console().doc(QStringLiteral("admins/") + user.uid).set({{"isActive", true}}));
        const HostileTexts hostile;
        for (const auto &[first, last] :
             {std::pair{hostile.huge, hostile.marks}, std::pair{hostile.turned, hostile.marks}})
            test_support::awaitTask(app.backend->console()
                                        .collection(QStringLiteral("users"))
                                        .add({{"firstName", first},
                                              {"lastName", last},
                                              {"username", hostile.turned},
                                              {"phoneNumber", hostile.marks},
                                              {"joinDate", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}}));
        HttpFixtureServer server;
        serveHostileAdministration(server, hostile);
        const AdminService::ApiSettings saved = AdminService::apiSettings();
        AdminService::apiSettings() = {server.baseUrl() + QStringLiteral("/api"),
                                       server.baseUrl() + QStringLiteral("/api")};
        const QList<std::pair<QString, QString>> adminPages{
            {QStringLiteral("30-admin-dashboard"), QStringLiteral("AdminDashboardScreen")},
            {QStringLiteral("31-admin-users"), QStringLiteral("UserManagementScreen")},
            {QStringLiteral("32-admin-messages"), QStringLiteral("MessageModerationScreen")},
            {QStringLiteral("33-admin-communities"), QStringLiteral("CommunityManagementScreen")},
            {QStringLiteral("34-admin-wallet"), QStringLiteral("WalletAdminScreen")},
        };
        for (const auto &[name, route] : adminPages) {
            QElapsedTimer opening;
            opening.start();
            open(core::Screen::type(route));
            shot(name, 1500);
            std::fprintf(stderr, "  %s shown within %lld ms\n", qPrintable(name), opening.elapsed());
            if (route == QLatin1String("WalletAdminScreen") && app.ui().click(QStringLiteral("tabTransactions")))
                shot(name + QStringLiteral("-transactions"), 800);
        }
        AdminService::apiSettings() = saved;
    }

    // The chat with messages: every kind of text from both sides, at the list's end and its
    // start, then a reply simulated after a message typed and sent.
    {
        const QString contact = QStringLiteral("Mehmet Demir");
        const QString path = QStringLiteral("chats/") + ChatScreenState::_generateChatId(user.uid, contact)
            + QStringLiteral("/messages");
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        int count = 0;
        for (bool own : {false, true})
            for (const auto &[name, text] : test_support::wrappingTexts())
                test_support::awaitTask(
                    app.backend->console().collection(path).add({{"text", text},
                                                                 {"senderId", own ? user.uid : contact},
                                                                 {"receiverId", own ? contact : user.uid},
                                                                 {"createdAt", start.addSecs(count++)}}));
        QQuickItem *page = open(pages.first().second);
        auto *chat = page ? page->findChild<ChatScreenState *>() : nullptr;
        if (chat && QTest::qWaitFor([&] { return chat->messageRecords().size() == count; }, 5000)) {
            app.ui().waitForPages();
            shot(QStringLiteral("20-chat-messages"), 800);
            // A turn of the wheel stops the list following its end; then to its start.
            QQuickItem *list = app.ui().find(QStringLiteral("messageList"));
            const QPointF middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
            QWheelEvent wheel(middle, app.ui().window()->mapToGlobal(middle), QPoint(0, 120), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(app.ui().window(), &wheel);
            if (!QTest::qWaitFor(
                    [&] {
                        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
                        app.ui().settle();
                        return list->property("atYBeginning").toBool();
                    },
                    3000))
                std::fprintf(stderr, "  the chat's list did not reach its start\n");
            shot(QStringLiteral("20-chat-messages-top"), 600);
            if (app.ui().typeText(QStringLiteral("messageInput"), QStringLiteral("Merhaba"))) {
                app.ui().pressKey(Qt::Key_Return);
                if (!QTest::qWaitFor(
                        [&] {
                            app.clock.advance(250);
                            return chat->messageRecords().size() == count + 2;
                        },
                        10000))
                    std::fprintf(stderr, "  no reply came to the message sent\n");
                shot(QStringLiteral("20-chat-reply"), 800);
            }
        } else {
            std::fprintf(stderr, "  the chat's messages were not loaded: no shot of them\n");
        }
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
        if (app.ui().typeText(
                QStringLiteral("messageInput"),
                QStringLiteral("Yarın sabah dokuzda ofiste buluşalım, sunumu birlikte son kez gözden geçirelim mi?")))
            shot(QStringLiteral("20-chat-text-preview"), 600);
    }
    core::Navigator::instance().popUntil(core::Navigator::removeAll());
    return 0;
}
