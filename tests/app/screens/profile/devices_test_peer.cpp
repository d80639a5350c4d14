// The other installation of the connected-devices tests, in a process of its own (its own
// installation on the test's backend folder, given by TOLVIX_BACKEND_DIR and
// TOLVIX_INSTALLATION_DIR), running the real session services:
//
//   devices_test_peer signin <phone>    signs in, prints "ready <device id>", exits
//   devices_test_peer follow <phone>    signs in, prints "ready <device id>", then waits until it
//                                       is signed out from elsewhere and prints "login"
//   devices_test_peer qrlink <qr id>    a desktop let in by that approved QR login: prints
//                                       "ready", waits until signed out, prints "login"
//   devices_test_peer start             a start of this installation: prints "main" or "login"
//
// Exit code 0 when the expected end was reached; the failure is printed otherwise.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

#include "backend/auth.h"
#include "await_task.h"
#include "backend/backend_app.h"
#include "core/navigator.h"
#include "foundation/failure.h"
#include "desktop/folders.h"
#include "preferences/ini_preferences.h"
#include "main.h"
#include "foundation/registry.h"
#include "screens/auth/auth_wrapper.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "temp_backend.h"

namespace {

template<class Done> bool waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool onLoginScreen()
{
    const core::Navigator::Page *top = core::Navigator::instance().top();
    return core::Navigator::instance().depth() == 1 && top && top->routeName == QLatin1String("/login");
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString mode = args.value(1);
    try {
        test_support::awaitTask(backend::BackendApp::initializeApp(TempBackend::testOptions()));
        platform::provideInstance<platform::Preferences>(
            std::make_shared<platform::IniPreferences>(platform::folders::preferencesFile()));
        app::installRoutes(core::Navigator::instance());
        test_support::awaitTask(UserService::instance().initialize());

        if (mode == QLatin1String("start")) {
            test_support::awaitTask(SessionManager::instance().initialize());
            AuthWrapperState wrapper;
            if (!waitUntil([&] { return !wrapper.isLoading(); }, 10000))
                throw Failure(QStringLiteral("no start-up decision"));
            // A sign-out found at start-up ends on the login screen as well.
            waitUntil([] { return onLoginScreen(); }, 1000);
            say(wrapper.isAuthenticated() && !onLoginScreen() ? QStringLiteral("main") : QStringLiteral("login"));
            return 0;
        }

        {
            const backend::User user = TempBackend::signInWithPhone(args.value(2));
            test_support::awaitTask(UserService::instance().saveUserData(
                UserProfileRecord{{QStringLiteral("uid"), user.uid}, {QStringLiteral("phoneNumber"), args.value(2)}}));
            test_support::awaitTask(SessionManager::instance().initialize());
            const backend::DocumentReference session = backend::Firestore::instance().doc(
                QStringLiteral("user_sessions/") + user.uid + u'_' + SessionManager::instance().deviceId());
            if (!waitUntil(
                    [&] {
                        return test_support::awaitTask(session.get()).get(QStringLiteral("isActive")) == QVariant(true);
                    },
                    10000))
                throw Failure(QStringLiteral("no session document"));
        }
        core::Navigator::instance().pushNamed(QStringLiteral("/main"));
        say(QStringLiteral("ready ") + SessionManager::instance().deviceId());
        if (mode == QLatin1String("signin"))
            return 0;
        if (!waitUntil([] { return onLoginScreen(); }, 20000))
            throw Failure(QStringLiteral("still signed in"));
        say(UserService::instance().userData() || backend::Auth::instance().currentUser()
                ? QStringLiteral("login, not cleared")
                : QStringLiteral("login"));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(failureText(e)));
        return 1;
    }
}
