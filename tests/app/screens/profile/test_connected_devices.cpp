#include <QtTest>

#include "core/theme.h"

#include "await_task.h"
#include "backend/backend_values.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "backend/firestore.h"
#include "helper_process.h"
#include "foundation/registry.h"
#include "screens/profile/connected_devices_screen.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "log_capture.h"
#include "startup_fixture.h"

using test_support::awaitTask;
using test_support::HelperProcess;

namespace {

// The peer process gets this same number, so both installations sign in as one user and appear in
// one device list.
const QString phone = QStringLiteral("+905551112233");
// In milliseconds, the unit of the clock and of the backend timestamps used below.
constexpr qint64 minute = 60 * 1000;

core::OverlayHost &overlays()
{
    return core::OverlayHost::instance();
}

// The newest snack bar asked for, shown or still waiting its turn.
QString lastSnack()
{
    // A queued bar was asked for after the ones already on screen, so the queue is looked at first
    // and its last entry is the newest.
    if (!overlays().queuedSnackBars().isEmpty())
        return overlays().queuedSnackBars().last().text;
    const auto &shown = overlays().shownSnackBars();
    return shown.isEmpty() ? QString() : shown.last().text;
}

} // namespace

// The connected devices on the real stand-in: the user's active sessions and QR-linked desktops,
// signing them out, and the signed-out installation leaving on its own.
class TestConnectedDevices : public QObject
{
    Q_OBJECT

    std::unique_ptr<StartupFixture> app;
    // Belongs to the loaded page, which is searched for it in openScreen(); it is null until then
    // and must not be used after the fixture is gone.
    ConnectedDevicesScreenState *state = nullptr;
    // Held by pointer so that the address startPeer() hands out stays valid when the vector grows.
    // A peer that has ended stays here until cleanup, so its output and exit code can still be
    // read.
    std::vector<std::unique_ptr<HelperProcess>> peers;
    QString uid;

    // Writes that the signed-in user could not make go through here, such as another person's
    // session or a document under admins/.
    backend::Firestore &console() { return app->backend->console(); }
    // Reads as this installation's own client, not as the console, and waits for the answer.
    QVariantMap document(const QString &path) { return awaitTask(app->backend->firestore().doc(path).get()).data(); }

    // This installation signed in with a session document, as after the phone road.
    void signIn()
    {
        // The order matters: the uid comes from the sign-in, the profile is stored under it, and
        // the session manager starts for that signed-in user. The uid is kept for the session
        // paths the tests build later.
        uid = app->backend->signInWithPhone(phone).uid;
        awaitTask(UserService::instance().saveUserData({{"uid", uid}, {"firstName", "Ayşe"}, {"phoneNumber", phone}}));
        awaitTask(SessionManager::instance().initialize());
        const QString path = "user_sessions/" + uid + "_" + SessionManager::instance().deviceId();
        // The session path is the user id and the device id joined by an underscore. The document
        // is polled until it is active, so a test that opens the screen next finds this device in
        // the store.
        QVERIFY(app->pumpUntil([&] { return document(path).value("isActive") == QVariant(true); }));
    }
    bool openScreen()
    {
        // A page that fails to load leaves state null and gives false at once. True means that
        // loading has ended, not that it went well: withoutSessionTheLoadFails() gets true here
        // and then finds the error.
        QQuickItem *page = app->ui().loadPage(core::Screen::type("ConnectedDevicesScreen"));
        state = page ? page->findChild<ConnectedDevicesScreenState *>() : nullptr;
        return state && app->pumpUntil([&] { return !state->isLoading(); });
    }
    QVariantMap deviceNamed(const QString &name)
    {
        // The first device of that name wins. With no match the map is empty, so the caller's
        // comparison of a value fails instead of reading a wrong device.
        for (const QVariant &device : state->devices())
            if (device.toMap().value("name") == name)
                return device.toMap();
        return {};
    }
    // The installation name picks the peer's own folder under the backend's root. Starting again
    // with the same name continues that installation: the three starts as "second" share one
    // device id.
    HelperProcess *startPeer(const QStringList &arguments, const QString &installation)
    {
        peers.push_back(std::make_unique<HelperProcess>("peer " + arguments.value(0)));
        HelperProcess *peer = peers.back().get();
        // The peer reads its folders from the environment, so these are set before it starts. The
        // backend folder is the one this process uses, which is how a sign-out here reaches the
        // peer.
        peer->environment().insert("TOLVIX_BACKEND_DIR", app->backend->backendDir());
        peer->environment().insert("TOLVIX_INSTALLATION_DIR",
                                   app->backend->rootDir() + "/installations/" + installation);
        // The peer creates a QGuiApplication; with the offscreen platform it needs no display.
        peer->environment().insert("QT_QPA_PLATFORM", "offscreen");
        // Real time runs in the peer while this process, on its manual clock, waits for it.
        peer->setWait([this](const std::function<bool()> &done, int ms) { return app->pumpUntil(done, ms); });
        peer->start(DEVICES_TEST_PEER_PATH, arguments);
        return peer;
    }
    // The peer's next line; its errors when it ended without one.
    QString readLine(HelperProcess *peer)
    {
        // A null line means that none came within 20 seconds or before the end. A peer still
        // running is then reported as silent, an ended one by its diagnostics, so the failed
        // comparison in the test shows the cause.
        const QString line = peer->nextLine(20000);
        if (line.isNull())
            return peer->isRunning() ? QStringLiteral("(no answer)") : peer->diagnostics();
        return line.trimmed();
    }

private slots:
    void init()
    {
        // Qt Test calls this before each test function and each data row, so both rows of
        // barReadsOnPrimary get a new fixture of their own.
        app = std::make_unique<StartupFixture>();
        app::prepareRootView();
    }
    void cleanup()
    {
        // Taken down in order of dependence: the state pointer goes before the page it points
        // into, and the peers go before the fixture, because their wait function calls
        // app->pumpUntil() and their folders lie in its backend. The registry is emptied last, so
        // the next test starts with no instances left over.
        state = nullptr;
        peers.clear();
        app.reset();
        platform::resetRegistry();
    }

    // The bar's title, back arrow and buttons read on its primary colour in both themes (the dark
    // theme's primary is a light lavender).
    void barReadsOnPrimary_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void barReadsOnPrimary()
    {
        QFETCH(bool, dark);
        core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
        app->clock.advance(500);
        QVERIFY(app->ui().loadPage(core::Screen::type("MainScreen")));
        QVERIFY(app->ui().loadPage(core::Screen::type("ConnectedDevicesScreen")));
        QVERIFY(app->ui().waitForText("Bağlı Cihazlar"));
        app->ui().settle();
        const QColor primary = core::Theme::instance().primary();
        QStringList inks;
        // A std::function, because the walk calls itself by name. An invisible item ends its
        // branch, so hidden texts are not measured.
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            // Matched by class name, as QQuickText is a private Qt Quick class. The icons are
            // texts too, with names such as "refresh" for content, so the same check covers the
            // title and the buttons.
            if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
                const QColor color = item->property("color").value<QColor>();
                // 4.5 to 1 is the WCAG AA minimum for text of normal size.
                QVERIFY2(core::Theme::contrastRatio(color, primary) >= 4.5,
                         qPrintable(item->property("text").toString() + ": " + color.name() + " on " + primary.name()));
                inks << item->property("text").toString();
            }
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(app->ui().find("appBar"));
        // Proves that the walk really met the title and the buttons; a bar without texts would
        // otherwise pass with nothing checked.
        QVERIFY2(inks.contains("Bağlı Cihazlar") && inks.contains("refresh") && inks.contains("help_outline"),
                 qPrintable(inks.join(',')));
    }

    void timeAgo_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("text");
        // The rows sit on both sides of each change of unit, and units are rounded down: 59
        // minutes stay minutes and 60 become 1 hour, while 23 h 59 min is 1439 minutes and still
        // reads 23 hours. The extra 30 seconds and 5 minutes in two rows must not change the
        // number.
        QTest::newRow("now") << qint64(0) << "0 dakika önce";
        QTest::newRow("59 minutes") << 59 * minute << "59 dakika önce";
        QTest::newRow("60 minutes") << 60 * minute << "1 saat önce";
        QTest::newRow("2 hours") << 120 * minute + 30000 << "2 saat önce";
        QTest::newRow("23 h 59 min") << (23 * 60 + 59) * minute << "23 saat önce";
        QTest::newRow("24 hours") << 24 * 60 * minute << "1 gün önce";
        QTest::newRow("3 days") << 3 * 24 * 60 * minute + 5 * minute << "3 gün önce";
    }
    void timeAgo()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, text);
        // The present is passed in as an argument, so the result does not depend on a running
        // clock.
        const qint64 now = 1736942400000;
        QCOMPARE(ConnectedDevicesScreenState::_formatTimeAgo(now - ago, now), text);
    }

    void listsTheUsersSignedInDevicesAndSignsThemOut()
    {
        signIn();
        const qint64 now = app->clock.nowMs();
        // Writes one session through the console, which may also write for another owner. The age
        // is taken back from the fixture's clock, the one the rest of the test runs on.
        const auto session = [&](const QString &device, const QString &owner, bool active, qint64 ago,
                                 bool web = false) {
            awaitTask(console()
                          .doc("user_sessions/" + owner + "_" + device)
                          .set({{"uid", owner},
                                {"deviceId", device},
                                {"platform", web ? "Windows" : "macOS"},
                                {"isWeb", web},
                                {"isActive", active},
                                {"lastActivity", QVariant::fromValue(backend::Timestamp(now - ago))}}));
        };
        session("web_1", uid, true, 2 * 60 * minute, true);
        session("mac_1", uid, false, minute);            // signed out: not listed
        session("mac_2", "someone-else", true, 0);       // another person's: not listed
        session("linux_1", uid, true, 26 * 60 * minute); // a desktop signed in by QR: a session like any other

        QVERIFY(openScreen());
        // Three are this device, web_1 and linux_1. mac_1 drops out as inactive and mac_2 for its
        // other owner.
        QCOMPARE(state->deviceCount(), 3);
        QVERIFY(app->ui().waitForText("Aktif Oturumlar (3)"));
        QVERIFY(app->ui().findText("Tümünden Çıkış"));
        // The current device is expected first in the list; signedOutInstallationLeavesOnItsOwn()
        // relies on this when it takes the last entry as the other device.
        const QVariantMap current = state->devices().first().toMap();
        QCOMPARE(current.value("name").toString(), QStringLiteral("Bu Cihaz (Linux)"));
        QCOMPARE(current.value("id").toString(), SessionManager::instance().deviceId());
        QCOMPARE(current.value("statusText").toString(), QStringLiteral("🟢 Aktif şimdi"));
        QVERIFY(app->ui().findText("Bu Cihaz"));
        // The current device has no menu.
        QQuickItem *currentMenu = app->ui().find("deviceMenuButton_" + current.value("id").toString());
        QVERIFY(currentMenu && !currentMenu->isVisible());
        // Calls the action directly, past the hidden menu: the state itself has to refuse to sign
        // out the current device, so no dialog may open.
        state->handleDeviceAction("logout", current.value("id").toString());
        app->ui().settle();
        QVERIFY(!overlays().topOverlay());

        const QVariantMap web = deviceNamed("Web Tarayıcısı (Windows)");
        QCOMPARE(web.value("statusText").toString(), QStringLiteral("⚪ Son: 2 saat önce"));
        QCOMPARE(web.value("type").toString(), QStringLiteral("web"));
        // This is linux_1: 26 hours are past the 24-hour limit and round down to 1 day.
        QVERIFY(app->ui().findText("⚪ Son: 1 gün önce"));

        // Details, then the sign-out of one device through its dialog.
        QVERIFY(app->ui().click("deviceMenuButton_web_1"));
        QVERIFY(app->ui().click("deviceDetailsItem_web_1"));
        QVERIFY(app->ui().waitForText("Cihaz ID:"));
        QVERIFY(app->ui().findText("web_1"));
        // The details call web_1 passive although its session document still has isActive true;
        // its last activity is two hours old.
        QVERIFY(app->ui().findText("Pasif"));
        // Closes the details without a result, so that the next dialog is the one on top.
        overlays().close();
        state->handleDeviceAction("logout", "web_1");
        QVERIFY(
            app->ui().waitForText("Web Tarayıcısı (Windows) cihazında oturumu kapatmak istediğinizden emin misiniz?\n\n"
                                  "Bu cihazda tekrar giriş yapabilmek için kimlik doğrulama gerekecek."));
        // The value true is the answer that confirms the dialog; the list then falls from 3
        // devices to 2.
        overlays().close(true);
        QVERIFY(app->pumpUntil([&] { return state->deviceCount() == 2; }));
        QCOMPARE(lastSnack(), QStringLiteral("Web Tarayıcısı (Windows) oturumu kapatıldı"));
        // A sign-out keeps the session document: it turns isActive to false and adds the time in
        // loggedOutAt.
        const QVariantMap signedOut = document("user_sessions/" + uid + "_web_1");
        QCOMPARE(signedOut.value("isActive"), QVariant(false));
        QVERIFY(signedOut.value("loggedOutAt").canConvert<backend::Timestamp>());

        // Everything but this device.
        state->showLogoutAllDialog();
        QVERIFY(app->ui().waitForText("Tüm Oturumları Kapat"));
        overlays().close(true);
        QVERIFY(app->pumpUntil([&] { return state->deviceCount() == 1; }));
        QCOMPARE(lastSnack(), QStringLiteral("Diğer tüm cihazlarda oturum kapatıldı"));
        QVERIFY(app->ui().waitForText("Aktif Oturumlar (1)"));
        // With this device alone in the list there is nothing else to sign out, so the button for
        // all sessions is gone.
        QVERIFY(!app->ui().findText("Tümünden Çıkış"));
        QCOMPARE(document("user_sessions/" + uid + "_linux_1").value("isActive"), QVariant(false));

        // A reload reads the stored state: the signed-out devices stay gone.
        state->reload();
        QVERIFY(app->pumpUntil([&] { return !state->isLoading(); }));
        QCOMPARE(state->deviceCount(), 1);
    }

    // A device card as a person reads it: in a wide window the whole name shows; in a narrow one
    // the name gives way and its menu button stays in the card. The menu's two texts start at one
    // x, and a notice keeps above "Yeni Cihaz Bağla".
    void cardsAndMenuReadInWideAndNarrowWindows()
    {
        signIn();
        awaitTask(console()
                      .doc("user_sessions/" + uid + "_linux_1")
                      .set({{"uid", uid},
                            {"deviceId", "linux_1"},
                            {"platform", "Linux"},
                            {"isWeb", false},
                            {"isActive", true},
                            {"lastActivity", QVariant::fromValue(backend::Timestamp(app->clock.nowMs()))}}));
        app->ui().window()->resize(1100, 860);
        QVERIFY(openScreen());
        QVERIFY(app->ui().waitForText("Masaüstü Uygulama (Linux)"));
        // This same item is measured again after the window is made narrow, so the two states of
        // one name are compared.
        QQuickItem *name = app->ui().findText("Masaüstü Uygulama (Linux)");
        app->ui().settle();
        QVERIFY2(!name->property("truncated").toBool(), "the whole name fits a wide card");

        QVERIFY(app->ui().click("deviceMenuButton_linux_1"));
        QVERIFY(app->ui().waitForText("Oturumu Kapat"));
        app->ui().settle();
        // Compared in scene coordinates, because the x of an item is relative to its parent and
        // the two texts may have different parents.
        const qreal detailsX = app->ui().findText("Detaylar")->mapToScene(QPointF(0, 0)).x();
        QCOMPARE(app->ui().findText("Oturumu Kapat")->mapToScene(QPointF(0, 0)).x(), detailsX);
        QVERIFY(app->ui().click("deviceDetailsItem_linux_1"));
        QVERIFY(app->ui().waitForText("Cihaz ID:"));
        overlays().close();

        app->ui().window()->resize(360, 480);
        app->ui().settle();
        QQuickItem *menuButton = app->ui().find("deviceMenuButton_linux_1");
        QQuickItem *card = app->ui().find("deviceCard_linux_1");
        QVERIFY(menuButton && card);
        const qreal cardRight = card->mapToScene(QPointF(card->width(), 0)).x();
        // A button squeezed to zero width would satisfy the edge check below, so its width is
        // checked first.
        QVERIFY(menuButton->width() > 0);
        QVERIFY(menuButton->mapToScene(QPointF(menuButton->width(), 0)).x() <= cardRight);
        // The right edge of the name must end at or before the left edge of the button. Together
        // with the truncation check this shows that the name was shortened instead of running
        // under the button.
        QVERIFY(name->mapToScene(QPointF(name->width(), 0)).x() <= menuButton->mapToScene(QPointF(0, 0)).x());
        QVERIFY(name->property("truncated").toBool());

        // A notice keeps above the action button.
        QQuickItem *connect = app->ui().find("connectNewDeviceButton");
        QVERIFY(connect);
        core::SnackBar notice;
        notice.text = QStringLiteral("Kopyalandı");
        notice.durationMs = 4000;
        overlays().showSnackBar(notice);
        QVERIFY(app->ui().waitForText("Kopyalandı"));
        // Two frames are drawn before measuring, so the boxes come from a bar that has been laid
        // out.
        QVERIFY(drawFrames(app->ui().window(), 2));
        QQuickItem *bar = app->ui().find("snackBar");
        QVERIFY(bar);
        const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        // Both boxes are in scene coordinates. Edges that merely touch do not count as an
        // intersection.
        QVERIFY(!barBox.intersects(connect->mapRectToScene(QRectF(0, 0, connect->width(), connect->height()))));
    }

    // In a small window the list scrolls each control Tab reaches clear of the floating "Yeni
    // Cihaz Bağla" button: a card's menu button is never focused under it.
    void tabKeepsTheFocusedControlClearOfTheFloatingButton()
    {
        signIn();
        for (const char *device : {"linux_1", "linux_2"})
            awaitTask(console()
                          .doc("user_sessions/" + uid + "_" + device)
                          .set({{"uid", uid},
                                {"deviceId", device},
                                {"platform", "Linux"},
                                {"isWeb", false},
                                {"isActive", true},
                                {"lastActivity", QVariant::fromValue(backend::Timestamp(app->clock.nowMs()))}}));
        app->ui().window()->resize(360, 480);
        QVERIFY(openScreen());
        QVERIFY(app->ui().waitForText("Aktif Oturumlar (3)"));
        app->ui().settle();
        QQuickItem *connect = app->ui().find("connectNewDeviceButton");
        QVERIFY(connect);
        // Measured once, before the Tab presses: the button floats over the list and does not
        // scroll with it.
        const QRectF floating = connect->mapRectToScene(QRectF(0, 0, connect->width(), connect->height()));
        QStringList reached;
        for (int press = 0; press < 12; ++press) {
            app->ui().pressKey(Qt::Key_Tab);
            QVERIFY(drawFrames(app->ui().window(), 2));
            QQuickItem *focused = app->ui().window()->activeFocusItem();
            QVERIFY(focused);
            reached << focused->objectName();
            // The button itself is one of the stops and would overlap its own box, so it is left
            // out of the check.
            if (focused == connect)
                continue;
            // A function and not a stored box, because the list may still be scrolling:
            // QTRY_VERIFY2 repeats the check and needs the present position each time.
            const auto box = [focused] {
                return focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            };
            QTRY_VERIFY2(!box().intersects(floating),
                         qPrintable(QStringLiteral("%1 at %2..%3 under the button at %4..%5")
                                        .arg(focused->objectName())
                                        .arg(box().top())
                                        .arg(box().bottom())
                                        .arg(floating.top())
                                        .arg(floating.bottom())));
        }
        // Guards against a loop that passes without having tested a card: focus must have reached
        // the menu button of linux_2 within the 12 presses.
        QVERIFY2(reached.contains("deviceMenuButton_linux_2"), qPrintable(reached.join(',')));
    }

    // The two ways to connect a device as their options read, each with its subtitle; the scanner
    // option opens the scanner.
    void newDeviceDialogOffersItsTwoWays()
    {
        signIn();
        QVERIFY(openScreen());
        QVERIFY(app->ui().click("connectNewDeviceButton"));
        QVERIFY(app->ui().waitForText("QR Kod Tarayıcı"));
        // The texts are UTF-8 bytes, so they are converted for the search; the raw pointer serves
        // as the failure message.
        for (const char *text : {"Diğer cihazın QR kodunu tarayın", "QR Kod Göster", "Bu cihazın QR kodunu gösterin"})
            QVERIFY2(app->ui().findText(QString::fromUtf8(text)), text);
        QVERIFY(app->ui().click("connectOption_scanner"));
        // The choice must do two things: close the dialog and put the scanner on top of the
        // navigator. Each is waited for on its own, so a failure tells which is missing.
        QVERIFY(app->pumpUntil([] { return !overlays().topOverlay(); }));
        QVERIFY(app->pumpUntil([] { return core::Navigator::instance().top()->screen.name() == "QRScannerScreen"; }));
    }

    void withoutSessionTheLoadFails()
    {
        // signIn() is left out on purpose, so the load finds no session. openScreen() still
        // returns true, because a failed load also ends the loading.
        QVERIFY(openScreen());
        QVERIFY(state->hasError());
        QVERIFY(app->ui().waitForText("Bağlı cihazlar yüklenirken hata: Exception: Oturum bulunamadı"));
        QVERIFY(app->ui().findText("Tekrar Dene"));
    }

    // Two installations on one backend folder: this one signs the other out, and the other is back
    // on the login screen while it runs, and at its next start.
    void signedOutInstallationLeavesOnItsOwn()
    {
        signIn();
        HelperProcess *peer = startPeer({"follow", phone}, "second");
        const QString ready = readLine(peer);
        QVERIFY2(ready.startsWith("ready "), qPrintable(ready));
        // Drops the six characters of "ready ", leaving the peer's device id.
        const QString peerDevice = ready.mid(6);

        QVERIFY(openScreen());
        QCOMPARE(state->deviceCount(), 2);
        const QVariantMap other = state->devices().last().toMap();
        QCOMPARE(other.value("id").toString(), peerDevice);
        // Calls the sign-out itself, without the confirmation dialog, which
        // listsTheUsersSignedInDevicesAndSignsThemOut() covers.
        awaitTask(state->_logoutDevice(other));
        // The peer prints exactly "login" when it is on the login screen with its user data and
        // account cleared. If something is left it prints "login, not cleared" and this comparison
        // fails.
        QCOMPARE(readLine(peer), QStringLiteral("login"));
        QVERIFY(peer->waitForFinished(20000));
        QCOMPARE(peer->exitCode(), 0);
        QCOMPARE(document("user_sessions/" + uid + "_" + peerDevice).value("isActive"), QVariant(false));

        // Signed in again there, then signed out from here while it is not running.
        peer = startPeer({"signin", phone}, "second");
        // The same folder gives the same device id, so the new sign-in makes the old session
        // document active again instead of adding a second device.
        QCOMPARE(readLine(peer), "ready " + peerDevice);
        // The peer must have ended before the sign-out below; otherwise it could notice it while
        // running, and the check at its next start would prove nothing.
        QVERIFY(peer->waitForFinished(20000));
        state->reload();
        // Waits for the count as well as for the end of loading, since the list held one device
        // after the first sign-out.
        QVERIFY(app->pumpUntil([&] { return !state->isLoading() && state->deviceCount() == 2; }));
        awaitTask(state->_logoutDevice(state->devices().last().toMap()));
        peer = startPeer({"start"}, "second");
        QCOMPARE(readLine(peer), QStringLiteral("login"));
        QVERIFY(peer->waitForFinished(20000));
        // The start of the signed-out installation must not turn its session active again.
        QCOMPARE(document("user_sessions/" + uid + "_" + peerDevice).value("isActive"), QVariant(false));
        // This installation stays signed in.
        QVERIFY(SessionManager::instance().isLoggedIn());
    }

    // A refusal is told in Turkish; its code goes to the log.
    void aRefusedSignOutIsToldInTurkish()
    {
        signIn();
        // A document nobody may write stands in for any refused one.
        awaitTask(console().doc("admins/someone-else").set({{"isActive", true}}));
        QVERIFY(openScreen());
        LogCapture log;
        // A record made by hand: the sign-out writes to the path it carries, so pointing that path
        // at the admins document provokes the refusal. The task still ends normally, with the
        // failure shown as a snack bar.
        awaitTask(state->_logoutDevice(DeviceSessionRecord{
            {"id", "mac_2"}, {"name", "Mac"}, {"isCurrent", false}, {"path", "admins/someone-else"}}));
        QCOMPARE(lastSnack(), QStringLiteral("Oturum kapatılamadı: Bu işlem için yetkiniz yok"));
        QVERIFY(log.contains("❌ Device sign-out failed: [cloud_firestore/permission-denied] The caller does not have "
                             "permission to execute the specified operation."));
    }
};

// The test class with Q_OBJECT is defined in this .cpp file, so its generated moc source has to be
// included here, after the class.
QTEST_MAIN(TestConnectedDevices)
#include "test_connected_devices.moc"
