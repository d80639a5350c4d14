// The screen tour: every screen, sheet and dialog a person can open, filled with lists longer than
// a page (short, long and Turkish texts, a long word, users and payment requests), at one window
// size and theme, drawn for real on the suite's own X server. Each view is shot and checked
// (screen_checks.h): texts outside their box or the window, words broken though they fit, elided
// texts with room, rows much taller or shorter than what they hold, covered controls, a hidden
// notice, contrast below 4.5:1 on the pixels. A fault not named in the exceptions below fails it;
// so does a view it meant to look at and could not reach. Its report lists every view looked at.
//
//   build/bin/screen_tour <out-dir> light|dark <width> <height> [part]
//
// ctest runs it per size, theme and part (tests/app/CMakeLists.txt). TOLVIX_TOUR_HERE=1 draws
// where the caller stands (QT_QPA_PLATFORM, DISPLAY) instead of on a private X server.
#include <QDir>
#include <QFile>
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
#include "real_window.h"
#include "screen_checks.h"
#include "screens/admin/user_management_screen.h"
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

// The administration screens are shown records with a 1,000,000-character name and a 900 KB
// message on purpose: those are meant to be cut (elided or bounded).
bool isHostileSample(const QString &text)
{
    static const HostileTexts hostile;
    const QString start = text.left(64);
    return text.size() >= 64 && (hostile.huge.startsWith(start) || hostile.message.startsWith(start));
}

// ---- Exceptions ----
// Each names the kind of fault, the item (a part of its description: type, objectName, text or
// the named items above it), optionally the view, and why.
struct Exception
{
    const char *kind;
    const char *item;
    const char *view; // empty: every view
    const char *why;
};

// Lasting exceptions: what a check cannot judge on these items.
const Exception lastingExceptions[] = {
    // The QR code, the camera and the map are pictures: a text over them has no one background.
    {"contrast", "", "24-video-call", "the call's texts stand over the live camera picture"},
    // Glyphs whose ink spans their whole em: the line's width is the hinted ink box rounded up to a
    // whole pixel, 1 px over the icon's box, though the ink drawn is exactly the box.
    {"outside", "MaterialIcon \"groups\"", "", "its ink fills its em; the hinted box measures 1 px over"},
    {"outside", "MaterialIcon \"group_remove\"", "", "its ink fills its em; the hinted box measures 1 px over"},
};

const Exception *exceptionFor(const test_support::ScreenFault &fault, const QString &view)
{
    auto matches = [&](const Exception &e) {
        return fault.kind == QLatin1String(e.kind) && fault.item.contains(QString::fromUtf8(e.item))
            && (!*e.view || view.startsWith(QString::fromUtf8(e.view)));
    };
    for (const Exception &e : lastingExceptions)
        if (matches(e))
            return &e;
    return nullptr;
}

// What the tour looked at and found, written as its report.
struct Report
{
    QString variant; // "360x480 light"
    QStringList expected;
    QStringList visited;
    QStringList faults;
    QStringList excused;
    QStringList notes;

    void expect(const QStringList &views) { expected << views; }
    QStringList unreached() const
    {
        QStringList missing;
        for (const QString &view : expected)
            if (!visited.contains(view))
                missing << view;
        return missing;
    }
    QString text() const
    {
        QString t = QStringLiteral("Screen tour at %1\n\nLooked at (%2):\n").arg(variant).arg(visited.size());
        for (const QString &view : visited)
            t += QStringLiteral("  ") + view + u'\n';
        const QStringList missing = unreached();
        t += QStringLiteral("\nNot reached (%1):\n").arg(missing.size());
        for (const QString &view : missing)
            t += QStringLiteral("  ") + view + u'\n';
        t += QStringLiteral("\nFaults (%1):\n").arg(faults.size());
        for (const QString &fault : faults)
            t += QStringLiteral("  ") + fault + u'\n';
        t += QStringLiteral("\nExcused (%1):\n").arg(excused.size());
        for (const QString &fault : excused)
            t += QStringLiteral("  ") + fault + u'\n';
        if (!notes.isEmpty())
            t += QStringLiteral("\nNotes:\n  ") + notes.join(QStringLiteral("\n  ")) + u'\n';
        return t;
    }
};


// One walk of the tour: the application at one window size and theme, one part of it.
struct Tour
{
    StartupFixture &app;
    QSize size;
    QDir out;
    QString suffix;
    Report report;
    backend::User user;
    QQuickItem *shellPage = nullptr;
    MainScreenState *shell = nullptr;

    // Looks at the window as it is now: a shot, then every check; a fault that is not excused fails the tour.
    void look(const QString &name, int settleMs = 400)
    {
        QTest::qWait(settleMs);
        app.clock.advance(1);
        app.ui().settle();
        const QImage picture = app.ui().grab();
        picture.save(out.filePath(name + suffix));
        report.visited << name;
        std::fprintf(stderr, "%s\n", qPrintable(name));
        test_support::ScreenCheckOptions options;
        options.isMeantToBeCut = isHostileSample;
        for (const test_support::ScreenFault &fault : test_support::screenFaults(app.ui().window(), picture, options)) {
            const QString line = QStringLiteral("%1: %2 %3: %4").arg(name, fault.kind, fault.item, fault.detail);
            if (const Exception *e = exceptionFor(fault, name)) {
                report.excused << line + QStringLiteral(" [") + QString::fromUtf8(e->why) + u']';
            } else {
                report.faults << line;
                std::fprintf(stderr, "  FAULT %s\n", qPrintable(line));
            }
        }
    }
    void closeOverlays()
    {
        while (core::OverlayHost::instance().topOverlay())
            core::OverlayHost::instance().close();
        core::OverlayHost::instance().clearSnackBars();
        app.ui().settle();
    }
    QQuickItem *open(const core::Screen &screen)
    {
        core::Navigator::instance().popUntil(core::Navigator::removeAll());
        closeOverlays();
        app.ui().waitForPages();
        return app.ui().loadPage(screen);
    }
    void note(const QString &text)
    {
        report.notes << text;
        std::fprintf(stderr, "  %s\n", qPrintable(text));
    }

    void signIn(const QString &phone)
    {
        user = app.backend->signInWithPhone(phone);
        test_support::awaitTask(UserService::instance().saveUserData(UserProfileRecord{
            {"uid", user.uid}, {"firstName", "Ayşe"}, {"lastName", "Yılmaz"}, {"phoneNumber", phone}}));
    }
    bool openShell()
    {
        shellPage = open(core::Screen::type(QStringLiteral("MainScreen")));
        shell = shellPage ? shellPage->findChild<MainScreenState *>() : nullptr;
        return shell;
    }

    void signedOut();
    void messages();
    void profile();
    void community();
    void administration();
    void chat();
};

const QString phone = QStringLiteral("+905551112233");

// The texts lists are filled with: short, long, Turkish, one long word.
const QStringList sampleNames{
    QStringLiteral("Ali"),
    QStringLiteral("Ayşegül Yıldırım"),
    QStringLiteral("Çağrı Öztürk ve Şükrü Güneşoğlu'nun İş Görüşmesi Grubu"),
    QStringLiteral("Muvaffakiyetsizleştiricileştiriveremeyebileceklerimizdenmişsinizcesine"),
    QStringLiteral("Mert"),
    QStringLiteral("İstanbul Yazılım Buluşması 2025 — Haftalık Duyurular"),
    QStringLiteral("Zeynep"),
    QStringLiteral("Öğretmenler Odası"),
    QStringLiteral("Gıda Bankası Gönüllüleri"),
    QStringLiteral("Ümit Çelik"),
    QStringLiteral("Proje Ekibi"),
    QStringLiteral("Aile"),
    QStringLiteral("Komşular"),
    QStringLiteral("Kitap Kulübü"),
};

void Tour::signedOut()
{
    report.expect({"01-qr-login", "02-phone-login", "03-otp", "04-registration", "05-mandatory-profile"});
    open(core::Screen::type(QStringLiteral("QRLoginScreen")));
    look(QStringLiteral("01-qr-login"), 900);
    open(core::Screen::type(QStringLiteral("LoginScreen")));
    look(QStringLiteral("02-phone-login"));
    open(core::Screen::type(QStringLiteral("OTPVerificationScreen"), {{QStringLiteral("phoneNumber"), phone}}));
    look(QStringLiteral("03-otp"));
    open(core::Screen::type(QStringLiteral("UserRegistrationScreen")));
    look(QStringLiteral("04-registration"));
    app.backend->signInWithPhone(phone);
    open(core::Screen::type(QStringLiteral("MandatoryProfileScreen"), {{QStringLiteral("phoneNumber"), phone}}));
    look(QStringLiteral("05-mandatory-profile"));
}

void Tour::messages()
{
    report.expect({"10-messages", "10-messages-many-chats", "10-messages-tab1", "10-messages-tab2", "10-new-chat",
                   "10-new-group", "10-new-broadcast", "10-bulk-message", "10-add-status", "10-text-status",
                   "11-communities", "12-marketplace", "14-sidebar", "14-drawer", "14-rail", "14-rail-expanded",
                   "21-devices", "22-audio-settings", "26-location"});
    signIn(phone);
    if (!openShell())
        return note(QStringLiteral("the main screen did not open"));
    shell->_selectTab(0);
    look(QStringLiteral("10-messages"), 600);
    auto *messagesState = shellPage->findChild<MessagesScreenState *>();
    if (messagesState) {
        // More conversations than a page holds, with short, long and Turkish names and a long word.
        for (int i = 0; i < sampleNames.size(); ++i) {
            if (i % 2)
                messagesState->sheets()->_createBroadcast(sampleNames[i], {});
            else
                messagesState->sheets()->_createGroup(sampleNames[i], QStringLiteral("Açıklama"), {});
        }
        closeOverlays();
        look(QStringLiteral("10-messages-many-chats"), 600);
        const QList<std::pair<QString, std::function<void()>>> sheets{
            {QStringLiteral("10-new-chat"), [&] { messagesState->sheets()->_showNewChatDialog(); }},
            {QStringLiteral("10-new-group"), [&] { messagesState->sheets()->_showNewGroupDialog(); }},
            {QStringLiteral("10-new-broadcast"), [&] { messagesState->sheets()->_showNewBroadcastDialog(); }},
            {QStringLiteral("10-bulk-message"), [&] { messagesState->sheets()->_showBulkMessageDialog(); }},
            {QStringLiteral("10-add-status"), [&] { messagesState->statuses()->_showAddStatusDialog(); }},
            {QStringLiteral("10-text-status"), [&] { messagesState->statuses()->_showTextStatusDialog(); }},
        };
        for (const auto &[name, show] : sheets) {
            show();
            look(name, 600);
            closeOverlays();
        }
        for (int tab : {1, 2}) {
            app.ui().click(QStringLiteral("tab%1").arg(tab));
            look(QStringLiteral("10-messages-tab%1").arg(tab));
        }
        app.ui().click(QStringLiteral("tab0"));
    }
    shell->_selectTab(1);
    look(QStringLiteral("11-communities"), 600);
    shell->_selectTab(2);
    look(QStringLiteral("12-marketplace"), 600);
    shell->_selectTab(0);
    shell->_expandSidebar();
    look(QStringLiteral("14-sidebar"), 600);
    shell->_collapseSidebar();
    shell->_showMobileDrawer();
    look(QStringLiteral("14-drawer"));

    // The other platforms' shell: the icon rail and the quick-access tab.
    MainScreenState::setDesktopPlatformOverride(false);
    if (QQuickItem *railPage = open(core::Screen::type(QStringLiteral("MainScreen")))) {
        if (auto *railShell = railPage->findChild<MainScreenState *>()) {
            look(QStringLiteral("14-rail"), 600);
            railShell->_expandSidebar();
            look(QStringLiteral("14-rail-expanded"), 600);
        }
    }
    MainScreenState::setDesktopPlatformOverride(std::nullopt);

    const QList<std::pair<QString, QString>> pages{
        {QStringLiteral("21-devices"), QStringLiteral("ConnectedDevicesScreen")},
        {QStringLiteral("22-audio-settings"), QStringLiteral("CommunityAudioSettingsScreen")},
        {QStringLiteral("26-location"), QStringLiteral("LocationPickerScreen")}};
    for (const auto &[name, route] : pages) {
        open(core::Screen::type(route));
        look(name, 800);
    }
}

void Tour::profile()
{
    report.expect({"13-profile", "15-edit-profile", "16-add-money", "17-money-transfer", "18-language", "19-more",
                   "19-about", "19-logout", "19-page-history", "19-page-blocked", "19-page-help"});
    signIn(phone);
    if (!openShell())
        return note(QStringLiteral("the main screen did not open"));
    shell->_selectTab(3);
    look(QStringLiteral("13-profile"), 600);
    auto *profile = shellPage->findChild<ProfileScreenState *>();
    if (!profile)
        return note(QStringLiteral("the profile did not open"));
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
        look(name);
        closeOverlays();
    }
    const QList<std::pair<const char *, const char *>> pages{{"19-page-history", "İşlem Geçmişi"},
                                                             {"19-page-blocked", "Engellenen Kullanıcılar"},
                                                             {"19-page-help", "Yardım Merkezi"}};
    for (const auto &[name, title] : pages) {
        profile->showPlaceholderPage(QString::fromUtf8(title));
        app.ui().waitForPages();
        look(QString::fromLatin1(name));
        core::Navigator::instance().pop();
        app.ui().waitForPages();
    }
}

void Tour::community()
{
    report.expect({"40-community", "41-server-menu", "42-members", "42-members-notice", "43-settings",
                   "44-channel-management", "45-add-channel", "46-invite", "47-edit-name", "48-edit-description",
                   "49-add-community", "11-communities-joined"});
    signIn(phone);
    platform::provideInstance<media::MicrophonePermission>(std::make_shared<GrantedPermission>());
    QQuickItem *page = open(core::Screen::type(QStringLiteral("CommunityScreen")));
    auto *community = page ? page->property("communityState").value<CommunityScreenState *>() : nullptr;
    if (!community)
        return note(QStringLiteral("the community screen did not open"));
    community->rail()->selectServer(QStringLiteral("main_server"));
    look(QStringLiteral("40-community"), 600);
    const QList<std::pair<QString, std::function<void()>>> overlays{
        {QStringLiteral("41-server-menu"), [&] { community->channels()->showServerMenu(); }},
        {QStringLiteral("42-members"), [&] { community->members()->showMemberManagement(); }},
        {QStringLiteral("43-settings"), [&] { community->settings()->showCommunitySettings(); }},
        {QStringLiteral("44-channel-management"), [&] { community->channels()->showChannelManagement(); }},
        {QStringLiteral("45-add-channel"),
         [&] { community->channels()->showAddChannelDialog(QStringLiteral("text")); }},
        {QStringLiteral("46-invite"), [&] { community->settings()->showInviteDialog(); }},
        {QStringLiteral("47-edit-name"), [&] { community->settings()->showEditCommunityNameDialog(); }},
        {QStringLiteral("48-edit-description"), [&] { community->settings()->showEditDescriptionDialog(); }},
        {QStringLiteral("49-add-community"), [&] { community->rail()->showAddCommunityDialog(); }},
    };
    for (const auto &[name, show] : overlays) {
        show();
        look(name, 600);
        if (name == QLatin1String("42-members")) {
            // A notice that answers an action inside the sheet, while the sheet stays open.
            community->snack(QStringLiteral("Davet bağlantısı oluşturuldu: https://tolvix.app/davet/ABCD-1234"));
            look(QStringLiteral("42-members-notice"), 600);
        }
        closeOverlays();
    }

    // A joined voice channel: the connected panel beside the channels.
    community->channels()->channelPressed(QStringLiteral("voice_general"));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    app.clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
    community->voice()->joinShownChannel();
    const bool offered =
        QTest::qWaitFor([] { return VoiceChannelService::instance().peerConnection() != nullptr; }, 10000);
    app.clock.advance(1000);
    if (offered && QTest::qWaitFor([&] { return community->voice()->isConnected(); }, 10000)) {
        look(QStringLiteral("11-communities-joined"), 600);
        if (app.ui().window()->width() < 560 && app.ui().click(QStringLiteral("showColumnsButton")))
            look(QStringLiteral("11-communities-joined-columns"), 600);
    } else {
        note(QStringLiteral("the voice channel did not connect"));
    }
    community->voice()->leaveConnectedChannel();
    if (!QTest::qWaitFor(
            [] { return VoiceChannelService::instance().channelState() == VoiceChannelState::disconnected; }, 10000))
        note(QStringLiteral("the voice channel did not disconnect"));
}

void serveAdministration(HttpFixtureServer &server, const HostileTexts &t)
{
    const auto envelope = [](const QJsonValue &data) { return json(QJsonObject{{"success", true}, {"data", data}}); };
    const auto page = [&](const QJsonArray &logs) {
        return envelope(QJsonObject{{"logs", logs}, {"total", logs.size()}, {"totalPages", 1}, {"page", 1}});
    };
    server.respond("/api/admin/stats", 200,
                   envelope(QJsonObject{{"totalUsers", 23}, {"activeUsers", 12}, {"totalMessages", 4821}}));
    server.respond(
        "/api/admin/messages", 200,
        page(QJsonArray{
            QJsonObject{
                {"type", "message_sent"}, {"userInfo", QJsonObject{{"username", t.huge}}}, {"content", t.message}},
            QJsonObject{{"type", "message_sent"},
                        {"username", "Ayşegül Yıldırım"},
                        {"content", "Yarın sabah dokuzda ofiste buluşalım mı?"}},
            QJsonObject{
                {"type", "message_edited"}, {"username", t.turned}, {"oldContent", t.marks}, {"newContent", t.turned}},
            QJsonObject{{"type", "message_deleted"}, {"reason", t.marks}, {"content", t.huge}}}));
    server.respond(
        "/api/admin/communities", 200,
        page(QJsonArray{
            QJsonObject{{"type", "community_created"}, {"communityName", t.huge}, {"ownerId", t.turned}},
            QJsonObject{{"type", "community_created"}, {"communityName", "Öğretmenler Odası"}, {"ownerId", "mert"}},
            QJsonObject{{"type", "member_joined"}, {"communityName", t.marks}, {"username", t.turned}}}));
    // More requests than a page shows, with short and long descriptions.
    QJsonArray requests;
    for (int i = 0; i < 25; ++i)
        requests.append(QJsonObject{
            {"id", QStringLiteral("r%1").arg(i)},
            {"amount", 10 + i * 7.5},
            {"phoneNumber", QStringLiteral("+90555%1").arg(1000000 + i)},
            {"description",
             i % 3 == 0 ? QStringLiteral("Havale")
                 : i % 3 == 1 ? QStringLiteral("Aylık aidat ödemesi için yapılan havale; açıklamada ödeyenin adı Şükrü "
                                               "Güneşoğlu ve dekont numarası 2025-0042 yazıyor.")
                              : t.turned}});
    requests.append(QJsonObject{{"id", "huge"}, {"amount", 5}, {"phoneNumber", t.huge}, {"description", t.marks}});
    server.respond("/api/admin/payment-requests", 200, envelope(requests));
    server.respond("/api/admin/wallet-transactions", 200,
                   envelope(QJsonArray{QJsonObject{{"type", "transfer"},
                                                   {"amount", 7},
                                                   {"fromPhone", t.huge},
                                                   {"toPhone", t.turned},
                                                   {"description", t.message}},
                                       QJsonObject{{"type", "deposit"},
                                                   {"amount", 150},
                                                   {"fromPhone", "+905551112233"},
                                                   {"description", "Bakiye yükleme"}}}));
    server.respond(
        "/api/admin/wallet-stats", 200,
        envelope(QJsonObject{
            {"totalBalance", 1234.5}, {"pendingRequests", 25}, {"completedTransactions", 2}, {"dailyVolume", 157}}));
    server.respond("/", 200, "{}");
}

void Tour::administration()
{
    report.expect({"30-admin-dashboard", "31-admin-users", "31-admin-user-details", "31-admin-user-ban",
                   "32-admin-messages", "33-admin-communities", "34-admin-wallet", "34-admin-wallet-transactions"});
    signIn(phone);
    test_support::awaitTask(app.backend->console().doc(QStringLiteral("admins/") + user.uid).set({{"isActive", true}}));
    const HostileTexts hostile;
    // Users with short, long and Turkish names, more than a page of them, one banned, and two
    // records written by anyone (a 1,000,000-character name, a name that turns the direction).
    QStringList userIds;
    for (int i = 0; i < sampleNames.size(); ++i) {
        const QStringList parts = sampleNames[i].split(u' ');
        const backend::DocumentReference added = test_support::awaitTask(
            app.backend->console()
                .collection(QStringLiteral("users"))
                .add({{"firstName", parts.first()},
                      {"lastName", parts.mid(1).join(u' ')},
                      {"username", parts.first().toLower()},
                      {"phoneNumber", QStringLiteral("+90532%1").arg(4000000 + i)},
                      {"isBanned", i == 3},
                      {"joinDate", QDateTime::currentDateTimeUtc().addDays(-i).toString(Qt::ISODate)}}));
        userIds << added.id();
    }
    for (const auto &[first, last] : {std::pair{hostile.huge, hostile.marks}, std::pair{hostile.turned, hostile.marks}})
        test_support::awaitTask(app.backend->console()
                                    .collection(QStringLiteral("users"))
                                    .add({{"firstName", first},
                                          {"lastName", last},
                                          {"username", hostile.turned},
                                          {"phoneNumber", hostile.marks},
                                          {"joinDate", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}}));
    HttpFixtureServer server;
    serveAdministration(server, hostile);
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
        QQuickItem *page = open(core::Screen::type(route));
        look(name, 1500);
        std::fprintf(stderr, "  %s shown within %lld ms\n", qPrintable(name), opening.elapsed());
        if (route == QLatin1String("UserManagementScreen")) {
            if (auto *users = page ? page->findChild<UserManagementScreenState *>() : nullptr) {
                users->handleUserAction(QStringLiteral("view"), userIds.value(1));
                look(QStringLiteral("31-admin-user-details"), 600);
                closeOverlays();
                users->handleUserAction(QStringLiteral("ban"), userIds.value(4));
                look(QStringLiteral("31-admin-user-ban"), 600);
                closeOverlays();
            }
        }
        if (route == QLatin1String("WalletAdminScreen") && app.ui().click(QStringLiteral("tabTransactions")))
            look(name + QStringLiteral("-transactions"), 800);
    }
    AdminService::apiSettings() = saved;
}

void Tour::chat()
{
    report.expect({"20-chat", "20-chat-messages", "20-chat-messages-top", "20-chat-reply", "20-chat-menu",
                   "20-chat-attachments", "20-chat-camera-panel", "20-chat-text-preview", "23-audio-call",
                   "24-video-call"});
    signIn(phone);
    const core::Screen chatScreen = core::Screen::type(QStringLiteral("ChatScreen"),
                                                       {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                                                        {QStringLiteral("contactAvatar"), QStringLiteral("M")},
                                                        {QStringLiteral("isOnline"), true}});
    open(chatScreen);
    look(QStringLiteral("20-chat"), 800);
    for (const auto &[name, route] :
         {std::pair{"23-audio-call", "AudioCallScreen"}, std::pair{"24-video-call", "VideoCallScreen"}}) {
        open(core::Screen::type(QString::fromLatin1(route),
                                {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                                 {QStringLiteral("contactAvatar"), QStringLiteral("MD")},
                                 {QStringLiteral("isOutgoing"), true}}));
        look(QString::fromLatin1(name), 800);
    }

    // The chat with messages: every kind of text from both sides, at the list's end and its
    // start, then a reply simulated after a message typed and sent.
    const QString contact = QStringLiteral("Mehmet Demir");
    const QString path =
        QStringLiteral("chats/") + ChatScreenState::_generateChatId(user.uid, contact) + QStringLiteral("/messages");
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    int count = 0;
    for (bool own : {false, true})
        for (const auto &[name, text] : test_support::wrappingTexts())
            test_support::awaitTask(
                app.backend->console().collection(path).add({{"text", text},
                                                             {"senderId", own ? user.uid : contact},
                                                             {"receiverId", own ? contact : user.uid},
                                                             {"createdAt", start.addSecs(count++)}}));
    QQuickItem *page = open(chatScreen);
    auto *chat = page ? page->findChild<ChatScreenState *>() : nullptr;
    if (chat && QTest::qWaitFor([&] { return chat->messageRecords().size() == count; }, 5000)) {
        app.ui().waitForPages();
        look(QStringLiteral("20-chat-messages"), 800);
        // A turn of the wheel stops the list following its end; then Page Up, as a person reads
        // back with the keyboard, up to the first message.
        QQuickItem *list = app.ui().find(QStringLiteral("messageList"));
        const QPointF middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QWheelEvent wheel(middle, app.ui().window()->mapToGlobal(middle), QPoint(0, 120), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(app.ui().window(), &wheel);
        if (!QTest::qWaitFor(
                [&] {
                    app.ui().pressKey(Qt::Key_PageUp);
                    return list->property("atYBeginning").toBool();
                },
                3000))
            note(QStringLiteral("the chat's list did not reach its start"));
        look(QStringLiteral("20-chat-messages-top"), 600);
        if (app.ui().typeText(QStringLiteral("messageInput"), QStringLiteral("Merhaba"))) {
            app.ui().pressKey(Qt::Key_Return);
            if (!QTest::qWaitFor(
                    [&] {
                        app.clock.advance(250);
                        return chat->messageRecords().size() == count + 2;
                    },
                    10000))
                note(QStringLiteral("no reply came to the message sent"));
            look(QStringLiteral("20-chat-reply"), 800);
        }
    } else {
        note(QStringLiteral("the chat's messages were not loaded"));
    }

    // The chat's menu and attachment sheet, opened by their buttons.
    if (open(chatScreen)) {
        app.ui().waitForPages();
        if (app.ui().click(QStringLiteral("chatMenuButton"))) {
            look(QStringLiteral("20-chat-menu"));
            app.ui().pressKey(Qt::Key_Escape);
            // The next click comes once the menu has faded out: until then it holds the clicks.
            QObject *menu = app.ui().findObject(QStringLiteral("chatMenu"));
            if (!QTest::qWaitFor([&] { return !menu || !menu->property("visible").toBool(); }, 3000))
                note(QStringLiteral("the chat's menu did not close on Escape"));
        }
        if (app.ui().click(QStringLiteral("attachButton"))
            && QTest::qWaitFor([&] { return app.ui().findObject(QStringLiteral("attachmentSheet")); }, 3000))
            look(QStringLiteral("20-chat-attachments"), 600);
    }
    // The panels above the input row: the quick camera, then the preview of a long text.
    if (open(chatScreen)) {
        app.ui().waitForPages();
        if (app.ui().click(QStringLiteral("cameraToggle")))
            look(QStringLiteral("20-chat-camera-panel"), 600);
        app.ui().click(QStringLiteral("cameraToggle"));
        if (app.ui().typeText(
                QStringLiteral("messageInput"),
                QStringLiteral("Yarın sabah dokuzda ofiste buluşalım, sunumu birlikte son kez gözden geçirelim mi?")))
            look(QStringLiteral("20-chat-text-preview"), 600);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr,
                     "screen_tour <out-dir> light|dark <width> <height> [parts: all, or some of "
                     "signed-out,messages,profile,community,administration,chat]\n");
        return 2;
    }
    // A real render for the contrast on the pixels: the suite's own X server, unless told to
    // draw where it stands (TOLVIX_TOUR_HERE=1: the caller's display or QT_QPA_PLATFORM).
    if (qgetenv("TOLVIX_TOUR_HERE") != "1")
        test_support::XServer::useForThisProcess();
    QGuiApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const bool dark = qstrcmp(argv[2], "dark") == 0;
    const QSize size(atoi(argv[3]), atoi(argv[4]));
    const QString part = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("all");

    media::setLoopbackOnly(true);
    platform::provideInstance<media::CaptureSources>(std::make_shared<media::TestPatternCaptureSources>());
    platform::provideInstance<platform::AudioPlayback>(std::make_shared<FakeAudioPlayback>());

    StartupFixture app;
    app::prepareRootView();
    app.view = std::make_unique<QmlViewFixture>(size);
    core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
    app.clock.advance(500); // the theme cross-fades on the scheduler

    Tour tour{app, size, out, dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"), {}, {}};
    tour.report.variant =
        QStringLiteral("%1x%2 %3, %4").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light", part);
    const QList<std::pair<QString, void (Tour::*)()>> parts{{QStringLiteral("signed-out"), &Tour::signedOut},
                                                            {QStringLiteral("messages"), &Tour::messages},
                                                            {QStringLiteral("profile"), &Tour::profile},
                                                            {QStringLiteral("community"), &Tour::community},
                                                            {QStringLiteral("administration"), &Tour::administration},
                                                            {QStringLiteral("chat"), &Tour::chat}};
    bool known = false;
    for (const auto &[name, walk] : parts)
        if (part == QLatin1String("all") || part.split(u',').contains(name)) {
            known = true;
            (tour.*walk)();
        }
    core::Navigator::instance().popUntil(core::Navigator::removeAll());
    tour.closeOverlays();
    if (!known)
        return 2;

    const QString text = tour.report.text();
    QFile file(out.filePath(QStringLiteral("report-%1-%2x%3-%4.txt")
                                .arg(QString(part).replace(u',', u'+'))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(dark ? "dark" : "light")));
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    std::fprintf(stdout, "%s", qPrintable(text));
    return tour.report.faults.isEmpty() && tour.report.unreached().isEmpty() ? 0 : 1;
}
