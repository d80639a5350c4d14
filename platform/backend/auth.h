#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/backend_failure.h"
#include "backend/listener_registration.h"

// Phone-number authentication (the hosted Firebase Authentication's stand-in), used from the UI
// thread. A code is six random digits, delivered as a line of the SMS outbox file in the backend
// folder (folders::smsOutboxFile(): "<ISO time>\t<phone number>\t<code>"), valid for five minutes,
// once, with at most five wrong tries. A number gets at most five unused codes an hour, 30 seconds
// apart, and ten wrong tries an hour over all its codes, and an installation ten unused codes an
// hour over all numbers; past that, "too-many-requests". A number is spelled one way: "+90" then
// "0" is the same number without the "0". Expired codes leave the store, and the outbox (which
// sending appends to) within a code lifetime. Times are the server's. The signed-in user is kept
// per installation.
//
//   co_await auth.verifyPhoneNumber("+905551112233", callbacks, 60000);
//   UserCredential signedIn = co_await auth.signInWithCredential(
//       PhoneAuthProvider::credential(verificationId, smsCode));
//
// Failures are AuthFailure with the hosted service's codes: "invalid-phone-number",
// "invalid-verification-code", "invalid-verification-id", "missing-verification-code",
// "missing-verification-id", "session-expired", "too-many-requests", "user-not-found",
// "user-disabled", "no-current-user", "user-token-expired".
// The signed-in user of an installation is a credential the stand-in issued and can revoke (signing
// out here, or the device signed out from another one), kept in an owner-only file.
namespace backend {

class BackendApp;

namespace detail {
class AuthEngine;
} // namespace detail

struct UserMetadata
{
    std::optional<QDateTime> creationTime;
    std::optional<QDateTime> lastSignInTime;
};

struct User
{
    QString uid; // 28 letters and digits
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> photoURL;
    bool emailVerified = false;
    UserMetadata metadata;
};

struct PhoneAuthCredential
{
    QString providerId = QStringLiteral("phone");
    QString signInMethod = QStringLiteral("phone");
    QString verificationId;
    QString smsCode;
};

class PhoneAuthProvider
{
public:
    static constexpr const char *providerId = "phone";
    static PhoneAuthCredential credential(const QString &verificationId, const QString &smsCode);
};

struct AdditionalUserInfo
{
    bool isNewUser = false;
    QString providerId = QStringLiteral("phone");
};

struct UserCredential
{
    User user;
    AdditionalUserInfo additionalUserInfo;
    PhoneAuthCredential credential;
};

// The events of one phone verification, delivered on the UI thread while context (when given)
// exists. The desktop has no SMS reader, so a code is never retrieved automatically:
// verificationCompleted is part of the interface but is not called here.
struct PhoneVerificationCallbacks
{
    QPointer<const QObject> context;
    std::function<void(const QString &verificationId, std::optional<int> resendToken)> codeSent;
    std::function<void(const QString &verificationId)> codeAutoRetrievalTimeout;
    std::function<void(const AuthFailure &failure)> verificationFailed;
    std::function<void(const PhoneAuthCredential &credential)> verificationCompleted;
};

class Auth
{
public:
    // The default backend app's authentication; throws BackendFailure ("no-app") before initialisation.
    static Auth &instance();
    // "FirebaseAuth"
    static QString typeName() { return QStringLiteral("FirebaseAuth"); }
    BackendApp &app() const;

    // Sends a code to phoneNumber (E.164, "+" and 8 to 15 digits). Completes once the request has
    // been taken; codeSent (with a new verification id and resend token) or verificationFailed is
    // called before that, and codeAutoRetrievalTimeout after autoRetrievalTimeoutMs on the scheduler.
    // A forceResendingToken from an earlier codeSent of the same number replaces that earlier code.
    QCoro::Task<void> verifyPhoneNumber(const QString &phoneNumber, PhoneVerificationCallbacks callbacks,
                                        qint64 autoRetrievalTimeoutMs = 30000,
                                        std::optional<int> forceResendingToken = {});

    // Signs in with the code of a verification. The first sign-in of a number creates its user.
    QCoro::Task<UserCredential> signInWithCredential(const PhoneAuthCredential &credential);

    // Signs this installation in as the approver of a QR login request it made, once: the request
    // must be approved, unexpired by server time and never redeemed, and secret must be the one whose
    // hash the request holds. A hosted deployment does the same with a custom token minted by
    // trusted server code (signInWithCustomToken). Fails with AuthFailure "invalid-custom-token"
    // (which message says why), "user-not-found" or "user-disabled".
    QCoro::Task<UserCredential> signInWithQrApproval(const QString &sessionId, const QString &secret);

    std::optional<User> currentUser() const;
    // A short-lived (one hour) proof of the current user for a server, refreshed when it is near its
    // end or when forceRefresh. Fails with "no-current-user", or "user-token-expired" once this
    // installation's sign-in was revoked.
    QCoro::Task<QString> getIdToken(bool forceRefresh = false);
    // Trusted server code: the uid an ID token proves. Fails with "invalid-id-token",
    // "id-token-expired", "id-token-revoked" or "user-disabled".
    QCoro::Task<QString> verifyIdToken(const QString &idToken);
    // Refreshes the current user from the service; fails for a deleted or disabled user.
    QCoro::Task<void> reload();
    // The current state first (on the next turn of the event loop), then every sign-in and sign-out.
    ListenerRegistration authStateChanges(const QObject *context,
                                          std::function<void(const std::optional<User> &user)> onChange);
    QCoro::Task<void> signOut();

    // The operator's console (tests, server tools): create an account with a chosen uid (28 or
    // fewer letters, digits, "_" or "-") for a phone number, disable or delete one. Creating fails
    // with "invalid-uid", "invalid-phone-number", "uid-already-exists" or "phone-number-already-exists".
    QCoro::Task<void> operatorCreateUser(const QString &uid, const QString &phoneNumber);
    QCoro::Task<void> operatorSetUserDisabled(const QString &uid, bool disabled);
    QCoro::Task<void> operatorDeleteUser(const QString &uid);
    // Trusted server code: the account of uid, none when there is no such account.
    QCoro::Task<std::optional<User>> operatorGetUser(const QString &uid);
    // The one spelling of a phone number the accounts keep; none when it is no number ("+" and 8
    // to 15 digits, the first not 0).
    static std::optional<QString> canonicalPhoneNumber(const QString &phoneNumber);

private:
    friend class BackendApp;
    Auth(BackendApp &app, std::shared_ptr<detail::AuthEngine> engine);
    BackendApp &m_app;
    std::shared_ptr<detail::AuthEngine> m_engine;
};

} // namespace backend
