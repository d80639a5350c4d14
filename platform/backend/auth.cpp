/*
 * Gives the rest of the program its entry points for authentication and leaves the work to a
 * shared AuthEngine. The methods that return a task are not coroutines themselves: they pass
 * m_engine by value and hand back the engine's own task, so a running operation keeps the engine
 * alive even if this object goes first. State such as the current user lives in the engine, so
 * nothing is cached here.
 */
#include "auth.h"

#include "backend/auth_engine.h"
#include "backend/backend_app.h"

namespace backend {

// Only packs the two values; an empty id or code is refused later, when the credential is used to
// sign in.
PhoneAuthCredential PhoneAuthProvider::credential(const QString &verificationId, const QString &smsCode)
{
    PhoneAuthCredential credential;
    credential.verificationId = verificationId;
    credential.smsCode = smsCode;
    return credential;
}

Auth::Auth(BackendApp &app, std::shared_ptr<detail::AuthEngine> engine) : m_app(app), m_engine(std::move(engine)) {}

Auth &Auth::instance()
{
    return BackendApp::app().auth();
}

BackendApp &Auth::app() const
{
    return m_app;
}

QCoro::Task<void> Auth::verifyPhoneNumber(const QString &phoneNumber, PhoneVerificationCallbacks callbacks,
                                          qint64 autoRetrievalTimeoutMs, std::optional<int> forceResendingToken)
{
    return detail::AuthEngine::verifyPhoneNumber(m_engine, phoneNumber, std::move(callbacks), autoRetrievalTimeoutMs,
                                                 forceResendingToken);
}

QCoro::Task<UserCredential> Auth::signInWithCredential(const PhoneAuthCredential &credential)
{
    return detail::AuthEngine::signIn(m_engine, credential);
}

QCoro::Task<UserCredential> Auth::signInWithQrApproval(const QString &sessionId, const QString &secret)
{
    return detail::AuthEngine::redeemQrApproval(m_engine, sessionId, secret);
}

// A copy of the engine's state at this moment; it does not ask the store, so a change made there
// shows up after reload().
std::optional<User> Auth::currentUser() const
{
    return m_engine->currentUser();
}

QCoro::Task<QString> Auth::getIdToken(bool forceRefresh)
{
    return detail::AuthEngine::idToken(m_engine, forceRefresh);
}

QCoro::Task<QString> Auth::verifyIdToken(const QString &idToken)
{
    return detail::AuthEngine::verifyIdToken(m_engine, idToken);
}

QCoro::Task<void> Auth::reload()
{
    return detail::AuthEngine::reload(m_engine);
}

ListenerRegistration Auth::authStateChanges(const QObject *context,
                                            std::function<void(const std::optional<User> &)> onChange)
{
    // The id is the handle for removal, so it is taken before the registration that captures it is
    // built.
    const quint64 id = m_engine->addListener(context, std::move(onChange));
    // The registration holds the engine weakly: a registration kept for long does not prolong the
    // engine's life, and ending it after the engine is gone does nothing.
    std::weak_ptr<detail::AuthEngine> engine = m_engine;
    return ListenerRegistration([engine, id] {
        if (auto alive = engine.lock())
            alive->removeListener(id);
    });
}

QCoro::Task<void> Auth::signOut()
{
    return detail::AuthEngine::signOut(m_engine);
}

QCoro::Task<void> Auth::operatorSetUserDisabled(const QString &uid, bool disabled)
{
    return detail::AuthEngine::setDisabled(m_engine, uid, disabled);
}

QCoro::Task<void> Auth::operatorCreateUser(const QString &uid, const QString &phoneNumber)
{
    return detail::AuthEngine::createUser(m_engine, uid, phoneNumber);
}

QCoro::Task<void> Auth::operatorDeleteUser(const QString &uid)
{
    return detail::AuthEngine::deleteUser(m_engine, uid);
}

QCoro::Task<std::optional<User>> Auth::operatorGetUser(const QString &uid)
{
    return detail::AuthEngine::findUser(m_engine, uid);
}

std::optional<QString> Auth::canonicalPhoneNumber(const QString &phoneNumber)
{
    return detail::AuthEngine::canonicalPhoneNumber(phoneNumber);
}

} // namespace backend
