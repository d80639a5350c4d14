/*
 * Signs out through the backend's Auth instance, which the service refers to but does not own; a
 * std exception is logged and rethrown, so the awaiting caller must handle it.
 */
#include "services/firebase_auth_service.h"

#include "backend/backend_app.h"
#include "foundation/log.h"

FirebaseAuthService::FirebaseAuthService(core::SingletonKey) : m_auth(backend::Auth::instance()) {}

QCoro::Task<void> FirebaseAuthService::signOut()
{
    try {
        QCoro::Task<void> signingOut = m_auth.signOut();
        co_await signingOut;
        core::log(QStringLiteral("✅ User signed out successfully"));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ SignOut error: ") + failureText(e));
        throw;
    }
}
