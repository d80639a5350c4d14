#include "main.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQuickWindow>
#include <memory>
#include <utility>

#include "build_settings.h"
#include "core/root_window.h"
#include "desktop/folders.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/masked.h"
#include "media/call_preparation.h"
#include "services/call_readiness.h"
#include "services/firebase_auth_service.h"
#include "services/firebase_firestore_service.h"
#include "services/phone_auth_service.h"
#include "services/qr_auth_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "services/webrtc_service.h"
#include "foundation/unexpected_failure.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {
namespace {

// Memory freed by a chat of long messages (megabytes per message, and as much again while they are
// read) stays in the process for the next such chat. By default the C library maps each block of
// a megabyte on its own and gives freed memory back to the system at once; every page of it is
// then faulted in anew, and on a virtual machine that made such a chat take 150 ms longer to open.
void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

// A generated route whose screen is built with the `phoneNumber` text of a string-keyed map.
core::Route phoneNumberRoute(const QString &name, const QString &screenType)
{
    return core::Route::generated(name, [screenType](const QVariant &arguments) -> std::optional<core::Screen> {
        if (arguments.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariant phoneNumber = arguments.toMap().value(QStringLiteral("phoneNumber"));
        if (phoneNumber.typeId() != QMetaType::QString)
            return std::nullopt;
        return core::Screen::type(screenType, {{QStringLiteral("phoneNumber"), phoneNumber.toString()}});
    });
}

core::Route screenRoute(const QString &name, const QString &screenType)
{
    return core::Route::generated(
        name, [screenType](const QVariant &) -> std::optional<core::Screen> { return core::Screen::type(screenType); });
}

QCoro::Task<> initializeBackend()
{
    try {
        backend::BackendApp *backendApp = co_await backend::BackendApp::initializeApp(backendOptions());
        const std::optional<backend::User> user = backendApp->auth().currentUser();
        core::log(QStringLiteral("✅ Firebase initialized successfully"));
        core::log(QStringLiteral("🔥 Firebase Auth instance: ") + backend::Auth::typeName());
        core::log(QStringLiteral("🔥 Firebase Auth app: ") + backendApp->name());
        core::log(QStringLiteral("🔥 Firebase Auth tenant: None"));
        core::log(QStringLiteral("🔥 Firebase Auth current user: ")
                  + (user ? core::masked(user->uid) : QStringLiteral("None")));
        core::log(QStringLiteral("🔥 Firebase project ID: ") + backendApp->options().projectId);
        core::log(QStringLiteral("🔥 Firebase app ID: ") + backendApp->options().appId);
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Firebase initialization error: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("the backend start-up"));
    }
}

QCoro::Task<> initializeServices()
{
    try {
        co_await UserService::instance().initialize();
        co_await SessionManager::instance().initialize();
        co_await WebRTCService::instance().initialize();
        FirebaseAuthService::instance();
        FirebaseFirestoreService::instance();
        PhoneAuthService::instance();
        QRAuthService::instance();
        core::log(QStringLiteral("✅ All services initialized"));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("Service initialization error: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("the service start-up"));
    }
}

// The root view Tolvix: the window at route "/".
void runRootView()
{
    prepareRootView();
    QQuickWindow *window = core::showRootWindow(QStringLiteral("/"));
    if (!window) {
        // Without its window the application has nothing to show; queued, since the event loop
        // may not run yet.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

// The longest step of a first call's set-up, the DTLS certificate, is made on a thread of its own
// from the moment the start-up knows someone is signed in: at once when the backend restored this
// installation's stored sign-in, otherwise when a sign-in completes. It takes up to most of a
// second under load, so a chat's call button finds it made; the sign-in screens, where nobody can
// call, never carry its memory. Once per process: a sign-out and a new sign-in make nothing again.
void runOnceSignedIn(std::function<void()> run)
{
    try {
        backend::Auth &auth = backend::Auth::instance();
        // The stored sign-in the backend restored at its start: known before the first frame.
        if (auth.currentUser()) {
            run();
            return;
        }
        // The subscription keeps its own handle and ends it at the first sign-in.
        auto signIns = std::make_shared<backend::ListenerRegistration>();
        *signIns = auth.authStateChanges(QCoreApplication::instance(),
                                         [signIns, run = std::move(run)](const std::optional<backend::User> &user) {
                                             if (!user)
                                                 return;
                                             signIns->remove();
                                             run();
                                         });
    } catch (const std::exception &) {
        // Without the backend nobody signs in: a call, were one made, prepares itself.
    }
}

} // namespace

backend::BackendOptions backendOptions()
{
    return {
        QString::fromUtf8(build_settings::firebaseApiKey),        QString::fromUtf8(build_settings::firebaseAppId),
        QString::fromUtf8(build_settings::firebaseSenderId),      QString::fromUtf8(build_settings::firebaseProjectId),
        QString::fromUtf8(build_settings::firebaseStorageBucket), QString::fromUtf8(build_settings::firebaseBundleId),
    };
}

QList<core::Route> routeTable()
{
    return {
        core::Route::fixed(QStringLiteral("/"), core::Screen::type(QStringLiteral("AuthWrapper"))),
        core::Route::fixed(QStringLiteral("/login"), core::Screen::type(QStringLiteral("LoginScreen"))),
        core::Route::fixed(QStringLiteral("/register"), core::Screen::type(QStringLiteral("UserRegistrationScreen"))),
        core::Route::fixed(QStringLiteral("/main"), core::Screen::type(QStringLiteral("MainScreen"))),
        phoneNumberRoute(QStringLiteral("/otp-verification"), QStringLiteral("OTPVerificationScreen")),
        phoneNumberRoute(QStringLiteral("/mandatory-profile"), QStringLiteral("MandatoryProfileScreen")),
        screenRoute(QStringLiteral("/qr-scanner"), QStringLiteral("QRScannerScreen")),
        screenRoute(QStringLiteral("/qr-login"), QStringLiteral("QRLoginScreen")),
    };
}

core::Screen unknownRoute(const QString &name)
{
    core::log(QStringLiteral("⚠️ Unknown route: ") + name);
    return core::Screen::type(QStringLiteral("AuthWrapper"));
}

void installRoutes(core::Navigator &navigator)
{
    navigator.setRoutes(routeTable());
    navigator.setUnknownRouteHandler(unknownRoute);
}

void prepareRootView()
{
    keepFreedMemoryForReuse();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installRoutes(core::Navigator::instance());
}

QCoro::Task<> startUp(std::function<void()> onceSignedIn, std::function<void()> callPreparation)
{
    // The UI binding: the host made the application object; nothing below may run without it.
    Q_ASSERT(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    calls::setCallPreparation(std::move(callPreparation));
    // A sign-in kept from an earlier run: the certificate starts beside the backend's start rather
    // than after it. The backend's start confirms the sign-in.
    if (onceSignedIn && platform::folders::signedInUserStored())
        std::exchange(onceSignedIn, nullptr)();
    co_await initializeBackend();
    if (onceSignedIn)
        runOnceSignedIn(std::move(onceSignedIn));
    co_await initializeServices();
}

QCoro::Task<> main()
{
    co_await startUp([] { media::makeCertificateInBackground(); }, [] { media::prepareCallsInBackground(); });
    runRootView();
}

} // namespace app
