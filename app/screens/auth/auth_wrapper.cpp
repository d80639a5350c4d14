/*
 * Decides once, right after construction, whether the first screen is the main shell or the login
 * screen. The constructor starts a coroutine that tries auto-login first and otherwise asks
 * UserService and SessionManager whether both count the person as signed in. Outcomes reach the
 * view through decide(), which ends the loading state.
 */
#include "auth_wrapper.h"

#include <QPointer>

#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "foundation/unexpected_failure.h"

namespace {
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

AuthWrapperState::AuthWrapperState(QObject *parent) : QObject(parent)
{
    // The coroutine runs at once up to its first suspension; dropping the returned task does not
    // cancel it.
    _checkAuthStatus();
}

void AuthWrapperState::onPopRefused()
{
    core::log(QStringLiteral("🚫 Back button pressed in main screen - navigation blocked"));
}

// Both services must agree: a logged-in user without a logged-in session gives false.
bool AuthWrapperState::combinedAuthStatus()
{
    return UserService::instance().isLoggedIn() && SessionManager::instance().isLoggedIn();
}

void AuthWrapperState::decide(bool authenticated)
{
    // Both fields are set before the one shared signal, so a handler never sees loading ended with
    // an old answer.
    m_isAuthenticated = authenticated;
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> AuthWrapperState::_checkAuthStatus()
{
    // The object can be destroyed during an await, so self is tested after each one before members
    // are touched.
    QPointer<AuthWrapperState> self(this);
    try {
        core::log(QStringLiteral("🔍 Starting auth status check..."));
        core::log(QStringLiteral("🔄 Checking if auto-login should be performed..."));
        // The answer is applied after the splash has had its turn, even when it is known at once.
        co_await core::sleep(0);
        if (!self)
            co_return;
        SessionManager &sessions = SessionManager::instance();
        const bool autoLogin = co_await sessions.shouldAutoLogin();
        if (!self)
            co_return;
        if (autoLogin) {
            core::log(QStringLiteral("✅ Auto-login conditions met, performing auto-login..."));
            // This answer is final: when auto-login fails, combinedAuthStatus() is not consulted.
            const bool signedIn = co_await sessions.performAutoLogin();
            if (!self)
                co_return;
            decide(signedIn);
            core::log(QStringLiteral("🔄 Auto-login result: ") + boolText(signedIn));
            core::log(signedIn ? QStringLiteral("✅ Auto-login successful - redirecting to main screen")
                               : QStringLiteral("❌ Auto-login failed - showing login screen"));
            co_return;
        }

        core::log(QStringLiteral("❌ Auto-login conditions not met"));
        core::log(QStringLiteral("🔄 Checking UserService and SessionManager status..."));
        const bool authenticated = combinedAuthStatus();
        core::log(QStringLiteral("📱 UserService.isLoggedIn: ") + boolText(UserService::instance().isLoggedIn()));
        core::log(QStringLiteral("🔐 SessionManager.isLoggedIn: ") + boolText(sessions.isLoggedIn()));
        core::log(QStringLiteral("✅ Combined auth status: ") + boolText(authenticated));
        decide(authenticated);
        core::log(authenticated ? QStringLiteral("✅ User authenticated - showing main screen")
                                : QStringLiteral("❌ User not authenticated - showing login screen"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        core::log(QStringLiteral("❌ Auth check error: ") + failureText(e));
        // A failed check counts as signed out, which also ends the splash.
        decide(false);
    } catch (...) {
        core::logUnexpected(QStringLiteral("the auth check"));
    }
}
