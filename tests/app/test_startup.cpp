#include <QtTest>

#include "await_task.h"
#include "core/overlay_host.h"
#include "fake_preferences.h"
#include "log_capture.h"
#include "main.h"
#include "foundation/registry.h"
#include "images/image_picker.h"
#include "screens/auth/qr_login_screen.h"
#include "screens/home/main_screen.h"
#include "services/call_readiness.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "startup_fixture.h"

using test_support::awaitTask;

namespace {

int indexOf(const QStringList &lines, const QString &prefix, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix))
            return i;
    return -1;
}

// The lines appear in this order (others may come between them).
bool inOrder(const QStringList &lines, const QStringList &expected)
{
    int at = 0;
    for (const QString &line : expected) {
        at = indexOf(lines, line, at);
        if (at < 0) {
            qWarning("missing in order: %s", qPrintable(line));
            return false;
        }
        ++at;
    }
    return true;
}

int countItemsNamed(QQuickItem *item, const QString &objectName)
{
    int count = item->objectName() == objectName ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        count += countItemsNamed(child, objectName);
    return count;
}

int countQrLoginScreens(QQuickWindow *window)
{
    return window ? countItemsNamed(window->contentItem(), QStringLiteral("qrLoginScreen")) : 0;
}

const QString qrTitle = QStringLiteral("Web/Desktop Girişi");
const QString storedRecord =
    QStringLiteral(R"({"uid":"u1","firstName":"Ayşe","lastName":"Kaya","phoneNumber":"+905551112233"})");

} // namespace

// Start-up in its order, the first-screen decision and the road to the QR login screen.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        calls::setCallPreparation(nullptr);
        platform::resetRegistry();
    }

    void cleanFirstStartReachesOneQrLoginScreen()
    {
        StartupFixture app;
        LogCapture log;
        awaitTask(app::startUp());
        QVERIFY(inOrder(log.lines(),
                        {
                            "✅ Firebase initialized successfully",
                            "🔥 Firebase Auth instance: FirebaseAuth",
                            "🔥 Firebase Auth app: [DEFAULT]",
                            "🔥 Firebase Auth tenant: None",
                            "🔥 Firebase Auth current user: None",
                            "🔥 Firebase project ID: " + TempBackend::testOptions().projectId,
                            "🔥 Firebase app ID: " + TempBackend::testOptions().appId,
                            "🔐 SessionManager initialized",
                            "✅ All services initialized",
                        }));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(TempBackend::testOptions().apiKey), qPrintable(line));

        // Every frame that shows the login page's note is counted.
        app::prepareRootView();
        app.ui().loadRootWindow();
        int framesWithRedirectNote = 0;
        QObject::connect(
            app.ui().window(), &QQuickWindow::frameSwapped, app.ui().window(),
            [&] {
                if (app.ui().findText("QR Kod login sayfasına yönlendiriliyor..."))
                    ++framesWithRedirectNote;
            },
            Qt::DirectConnection);
        core::Navigator::instance().start("/");
        app.ui().settle();
        QVERIFY(app.ui().findText("Yükleniyor..."));
        QVERIFY(log.contains("🔍 Starting auth status check..."));

        QVERIFY(app.pumpUntil([&] { return app.ui().findText(qrTitle) != nullptr; }));
        QVERIFY(inOrder(log.lines(),
                        {
                            "🔄 Checking if auto-login should be performed...",
                            "❌ Auto-login conditions not met",
                            "📱 UserService.isLoggedIn: false",
                            "🔐 SessionManager.isLoggedIn: false",
                            "✅ Combined auth status: false",
                            "❌ User not authenticated - showing login screen",
                        }));
        QVERIFY(framesWithRedirectNote >= 1);
        // Further frames, and what they queue, pass: the login screen redirects only once.
        QVERIFY(drawFrames(app.ui().window(), 3));
        app.clock.runDue();
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QCOMPARE(app.topScreen(), QStringLiteral("QRLoginScreen"));
        QCOMPARE(countQrLoginScreens(app.ui().window()), 1);
        QVERIFY(app.pumpUntil([&] { return app.ui().findText("QR kodu telefonunuzla tarayın") != nullptr; }));
    }

    // Nobody can call from the sign-in screens: the calls' certificate is made once someone signs
    // in, once, and never for the QR screen.
    void theCertificateIsMadeOnceSomeoneSignsIn()
    {
        StartupFixture app;
        int preparations = 0;
        awaitTask(app::startUp([&] { ++preparations; }));
        app.openRootView();
        QVERIFY(app.pumpUntil([&] { return app.ui().findText("QR kodu telefonunuzla tarayın") != nullptr; }));
        QVERIFY(drawFrames(app.ui().window(), 3));
        app.clock.runDue();
        QCoreApplication::processEvents();
        QCOMPARE(preparations, 0);

        app.backend->signInWithPhone("+905551112233");
        QVERIFY(app.pumpUntil([&] { return preparations > 0; }));
        awaitTask(backend::Auth::instance().signOut());
        app.backend->signInWithPhone("+905551112233");
        QVERIFY(drawFrames(app.ui().window(), 3));
        QCoreApplication::processEvents();
        QCOMPARE(preparations, 1);
    }

    // The rest of what calls need is readied once a screen a call can start from opens: never for
    // the sign-in screens nor for the shell's areas alone (a person who only reads never carries
    // it), once for a chat, whose header has the call buttons, however many chats open after it.
    void callsAreReadiedOnceAChatOpens()
    {
        StartupFixture app;
        app.backend->signInWithPhone("+905551112233");
        app.backend->preferences().setString("user_data", storedRecord);
        int preparations = 0;
        awaitTask(app::startUp({}, [&] { ++preparations; }));
        app.openRootView();
        QVERIFY(app.pumpUntil([&] { return app.ui().find("mainScreen") != nullptr; }));
        auto *shell = app.ui().find("mainScreen")->findChild<MainScreenState *>();
        QVERIFY(shell);
        // Each area once, and back to the first.
        const std::pair<int, const char *> areas[] = {
            {1, "Herkese Açık Topluluklar"},
            {2, "Pazaryeri - E-ticaret ürünleri burada listelenecek"},
            {3, "Toplam Bakiye"},
            {0, "Mesajlar"},
        };
        for (const auto &[area, shown] : areas) {
            shell->_selectTab(area);
            QVERIFY2(app.pumpUntil([&] { return app.ui().findText(shown) != nullptr; }), shown);
        }
        QVERIFY(drawFrames(app.ui().window(), 3));
        QCOMPARE(preparations, 0);

        const core::Screen chat = core::Screen::type(QStringLiteral("ChatScreen"),
                                                     {{QStringLiteral("contactName"), QStringLiteral("Ali")},
                                                      {QStringLiteral("contactAvatar"), QStringLiteral("A")}});
        core::Navigator &navigator = core::Navigator::instance();
        for (int opening = 0; opening < 2; ++opening) {
            navigator.push(chat);
            QVERIFY(app.pumpUntil([&] { return app.topScreen() == QLatin1String("ChatScreen"); }));
            QVERIFY(app.pumpUntil([&] { return preparations > 0; }));
            QVERIFY(drawFrames(app.ui().window(), 2));
            QCOMPARE(preparations, 1);
            QVERIFY(navigator.pop());
            QVERIFY(app.pumpUntil([&] { return app.topScreen() != QLatin1String("ChatScreen"); }));
        }
    }

    // The QR screen's process carries none of the calls' network libraries: the ICE library (and
    // the TLS, UPnP and HTTP libraries it brings) is loaded with the call plug-ins, not with the
    // program.
    void theQrScreenLoadsNoCallNetworkLibrary()
    {
        StartupFixture app;
        awaitTask(app::startUp());
        app.openRootView();
        QVERIFY(app.pumpUntil([&] { return app.ui().findText("QR kodu telefonunuzla tarayın") != nullptr; }));
        QVERIFY(drawFrames(app.ui().window(), 3));
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        for (const char *library : {"/libnice.so", "/libgnutls.so", "/libgupnp-", "/libsoup-"})
            QVERIFY2(!loaded.contains(library), library);
    }

    // The QR screen's process holds none of the image dialogs (the gallery's, the camera's, the
    // crop's): their compiled code and resources come when the first of them is asked for.
    void theQrScreenLoadsNoImageDialog()
    {
        StartupFixture app;
        awaitTask(app::startUp());
        app.openRootView();
        QVERIFY(app.pumpUntil([&] { return app.ui().findText("QR kodu telefonunuzla tarayın") != nullptr; }));
        QVERIFY(drawFrames(app.ui().window(), 3));
        const QString crop = QStringLiteral(":/platform/Tolvix/PlatformViews/qml/ImageCropDialog.qml");
        QVERIFY(!QFile::exists(crop));
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("/libtolvix_platform_views"));
        QCOMPARE(QLatin1Char(':') + platform::dialogUrl(QStringLiteral("ImageCropDialog.qml")).path(), crop);
        QVERIFY(QFile::exists(crop));
    }

    // A stored sign-in is known from the installation's folder before the backend starts: the
    // certificate starts beside the backend's start, so that it is under way while the backend and
    // the shell are being built.
    void storedSignInStartsTheCertificateBeforeTheFirstFrame()
    {
        StartupFixture app;
        app.backend->signInWithPhone("+905551112233");
        app.backend->preferences().setString("user_data", storedRecord);
        LogCapture log;
        int preparations = 0;
        bool backendStartedFirst = false;
        awaitTask(app::startUp([&] {
            ++preparations;
            backendStartedFirst = log.contains("✅ Firebase initialized successfully");
        }));
        QCOMPARE(preparations, 1);
        QVERIFY(!backendStartedFirst);

        app.openRootView();
        QVERIFY(app.pumpUntil([&] { return app.ui().find("mainScreen") != nullptr; }));
        QVERIFY(drawFrames(app.ui().window(), 3));
        QCoreApplication::processEvents();
        QCOMPARE(preparations, 1);
    }

    // A desktop signed in through a QR login has a user record but no authentication user.
    void storedRecordWithoutAuthUserShowsLogin()
    {
        StartupFixture app;
        app.backend->preferences().setString("user_data", storedRecord);
        LogCapture log;
        awaitTask(app::startUp());
        app.openRootView();
        QVERIFY(app.pumpUntil([&] { return app.topScreen() == QLatin1String("QRLoginScreen"); }));
        QVERIFY(log.contains("📱 UserService.isLoggedIn: true"));
        QVERIFY(log.contains("🔐 SessionManager.isLoggedIn: false"));
        QVERIFY(log.contains("✅ Combined auth status: false"));
        QVERIFY(app.pumpUntil([&] { return app.ui().findText("QR kodu telefonunuzla tarayın") != nullptr; }));
    }

    void failingAutoLoginShowsLogin()
    {
        StartupFixture app;
        const backend::User user = app.backend->signInWithPhone("+905551112233");
        app.backend->preferences().setString("user_data", storedRecord);
        awaitTask(app::startUp());
        // The start-up subscription makes the session.
        QVERIFY(app.pumpUntil([] { return SessionManager::instance().isLoggedIn(); }));
        // The account is disabled meanwhile: refreshing the user fails during auto-login.
        awaitTask(app.backend->auth().operatorSetUserDisabled(user.uid, true));

        LogCapture log;
        app.openRootView();
        QVERIFY(app.pumpUntil([&] { return app.topScreen() == QLatin1String("QRLoginScreen"); }));
        QVERIFY(inOrder(log.lines(),
                        {
                            "✅ Auto-login conditions met, performing auto-login...",
                            "🔄 Auto-login result: false",
                            "❌ Auto-login failed - showing login screen",
                        }));
        QVERIFY(!log.contains("📱 UserService.isLoggedIn: true"));
        QVERIFY(app.pumpUntil([&] { return app.ui().findText("QR kodu telefonunuzla tarayın") != nullptr; }));
    }

    void failingBackendStillReachesLogin()
    {
        core::ScopedManualScheduler clock;
        QTemporaryDir root;
        // A backend folder below a plain file cannot be made.
        QFile blocker(root.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("TOLVIX_BACKEND_DIR", root.filePath("file/backend").toUtf8());
        qputenv("TOLVIX_INSTALLATION_DIR", root.filePath("installation").toUtf8());
        platform::provideInstance<platform::Preferences>(std::make_shared<FakePreferences>());

        LogCapture log;
        awaitTask(app::startUp());
        QCOMPARE(log.startingWith("❌ Firebase initialization error: ").size(), 1);
        QCOMPARE(log.startingWith("Service initialization error: ").size(), 1);
        QVERIFY(!log.contains("✅ All services initialized"));

        {
            QmlViewFixture ui;
            app::prepareRootView();
            ui.loadRootWindow();
            core::Navigator::instance().start("/");
            QVERIFY(QTest::qWaitFor(
                [&] {
                    clock.runDue();
                    return ui.findText(qrTitle) != nullptr;
                },
                5000));
            QCOMPARE(log.startingWith("❌ Auth check error: ").size(), 1);
            // No code can be made: the placeholder, the full time and the failure, button enabled.
            QVERIFY(ui.waitForText("QR kod hazırlanıyor..."));
            QVERIFY(ui.findText("Süre: 5:00"));
            QVERIFY(ui.find("statusMessage")->property("text").toString().startsWith("QR kod oluşturulamadı: "));
            QVERIFY(ui.find("refreshButton")->isEnabled());
        }
        core::resetSingletons();
        qunsetenv("TOLVIX_BACKEND_DIR");
        qunsetenv("TOLVIX_INSTALLATION_DIR");
    }

    // The decision builds one screen: a signed-in start never builds the login screen on the way
    // to the shell (whose redirect would throw the person onto the QR screen).
    void signedInStartBuildsOnlyTheShell()
    {
        StartupFixture app;
        app.backend->signInWithPhone("+905551112233");
        app.backend->preferences().setString("user_data", storedRecord);
        awaitTask(app::startUp());
        QVERIFY(app.pumpUntil([] { return SessionManager::instance().isLoggedIn(); }));

        app.openRootView();
        auto *content = app.ui().find("authWrapperContent");
        QVERIFY(content);
        // Every item the loader is given, as it is given.
        QStringList built;
        QMetaObject::Connection recording = QObject::connect(content, &QQuickItem::childrenChanged, content, [&] {
            for (QQuickItem *child : content->childItems())
                if (!built.contains(child->objectName()))
                    built << child->objectName();
        });
        QVERIFY(app.pumpUntil([&] { return app.ui().find("mainScreen") != nullptr; }));
        QVERIFY(drawFrames(app.ui().window(), 3));
        app.clock.runDue();
        QObject::disconnect(recording);
        QCOMPARE(built, QStringList{"mainScreen"});
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QCOMPARE(app.topScreen(), QStringLiteral("AuthWrapper"));
        QCOMPARE(countQrLoginScreens(app.ui().window()), 0);
    }

    // The login screen replaces only its own page: a page pushed above it before its first frame
    // stays, and the redirect happens once that page is gone.
    void loginRedirectReplacesOnlyItsOwnPage()
    {
        StartupFixture app;
        awaitTask(app::startUp());
        app::prepareRootView();
        app.ui().loadRootWindow();
        core::Navigator &navigator = core::Navigator::instance();
        navigator.start("/login");
        navigator.push(core::Screen::type("ProfilePlaceholderPage", {{"title", "Üstteki"}, {"text", "Üstteki sayfa"}}));
        QVERIFY(drawFrames(app.ui().window(), 3));
        app.clock.runDue();
        app.ui().settle();
        QCOMPARE(navigator.routeNames(), (QStringList{"/login", ""}));
        QCOMPARE(app.topScreen(), QStringLiteral("ProfilePlaceholderPage"));

        QVERIFY(navigator.pop());
        QVERIFY(app.pumpUntil([&] { return app.topScreen() == QLatin1String("QRLoginScreen"); }));
        QCOMPARE(navigator.depth(), 1);
    }

    // A signed-in start shows the shell inside route "/", whose page cannot be popped; leaving
    // through the exit dialog with nothing below closes the window.
    void shellInsideAuthWrapperRefusesPop()
    {
        StartupFixture app;
        app.backend->signInWithPhone("+905551112233");
        app.backend->preferences().setString("user_data", storedRecord);
        awaitTask(app::startUp());
        QVERIFY(app.pumpUntil([] { return SessionManager::instance().isLoggedIn(); }));

        LogCapture log;
        app.openRootView();
        QVERIFY(app.pumpUntil([&] { return app.ui().find("mainScreen") != nullptr; }));
        QVERIFY(log.contains("✅ Auto-login successful - redirecting to main screen"));

        QVERIFY(!core::Navigator::instance().back());
        QVERIFY(log.contains("🚫 Back button pressed in main screen - navigation blocked"));
        QCOMPARE(core::Navigator::instance().depth(), 1);
        // Area 0: the exit dialog.
        QVERIFY(app.ui().waitForText("Uygulamadan çıkmak istediğinize emin misiniz?"));
        QVERIFY(app.ui().click("verbButton"));
        QVERIFY(QTest::qWaitFor([&] { return !app.ui().window()->isVisible(); }, 2000));
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
