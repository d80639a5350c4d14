#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/auth.h"
#include "backend/document_store.h"

// Phone authentication over the shared store: accounts and pending verifications live in the
// backend's tables; the signed-in user of this installation lives in its own owner-only file.
namespace backend::detail {

class AuthEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 codeLifetimeMs = 5 * 60 * 1000;
    static constexpr int maxWrongCodes = 5; // per verification
    // Per phone number, over the last hour, across verifications and installations: codes sent
    // and not used to sign in (and the shortest time between two) and wrong codes tried. Past a
    // limit the number gets "too-many-requests", for sending and for signing in alike.
    static constexpr qint64 limitWindowMs = 60 * 60 * 1000;
    static constexpr int maxCodesPerWindow = 5;
    static constexpr qint64 minCodeGapMs = 30 * 1000;
    static constexpr int maxWrongCodesPerWindow = 10;
    // Per installation, over the same hour: codes sent (to any numbers) and not used to sign in.
    static constexpr int maxCodesPerInstallationWindow = 10;

    AuthEngine(std::shared_ptr<StoreThread> store, QString signedInUserFile, QString smsOutboxFile,
               QString installationId);

    // Restores the installation's signed-in user from the credential in its file: nobody when there
    // is none or the stand-in no longer accepts it (signed out here or from another device).
    static QCoro::Task<void> restoreSignedInUser(std::shared_ptr<AuthEngine> engine);
    const std::optional<User> &currentUser() const { return m_current; }
    // The hash of this installation's credential, empty when signed out.
    QByteArray credentialHash() const;

    static QCoro::Task<void> verifyPhoneNumber(std::shared_ptr<AuthEngine> engine, QString phoneNumber,
                                               PhoneVerificationCallbacks callbacks, qint64 timeoutMs,
                                               std::optional<int> forceResendingToken);
    static QCoro::Task<UserCredential> signIn(std::shared_ptr<AuthEngine> engine, PhoneAuthCredential credential);
    static QCoro::Task<void> reload(std::shared_ptr<AuthEngine> engine);
    static QCoro::Task<void> signOut(std::shared_ptr<AuthEngine> engine);
    static QCoro::Task<void> setDisabled(std::shared_ptr<AuthEngine> engine, QString uid, bool disabled);
    static QCoro::Task<void> createUser(std::shared_ptr<AuthEngine> engine, QString uid, QString phoneNumber);
    static QCoro::Task<void> deleteUser(std::shared_ptr<AuthEngine> engine, QString uid);
    static QCoro::Task<std::optional<User>> findUser(std::shared_ptr<AuthEngine> engine, QString uid);
    static QCoro::Task<QString> idToken(std::shared_ptr<AuthEngine> engine, bool forceRefresh);
    static QCoro::Task<QString> verifyIdToken(std::shared_ptr<AuthEngine> engine, QString idToken);
    static QCoro::Task<UserCredential> redeemQrApproval(std::shared_ptr<AuthEngine> engine, QString sessionId,
                                                        QString secret);

    using StateHandler = std::function<void(const std::optional<User> &)>;
    quint64 addListener(const QObject *context, StateHandler onChange);
    void removeListener(quint64 id);

    // The one spelling of a phone number the accounts, codes and limits use; none when it is no
    // number ("+" and 8 to 15 digits, the first not 0).
    static std::optional<QString> canonicalPhoneNumber(const QString &phoneNumber);

private:
    struct Listener
    {
        QPointer<const QObject> context;
        bool hasContext = false;
        bool delivered = false;
        StateHandler onChange;
    };
    void deliver(quint64 id);
    void notifyAll();
    void storeSignedInUser(const std::optional<User> &user, const QString &credential = {});
    void becomeSignedIn(const User &user, const QString &credential);

    std::shared_ptr<StoreThread> m_store;
    QString m_userFile;
    QString m_outboxFile;
    QString m_installationId;
    std::optional<User> m_current;
    QString m_credential; // the token itself: this installation's proof, kept in its private file
    QString m_idToken;
    qint64 m_idTokenExpiresMs = 0;
    std::map<quint64, Listener> m_listeners;
    quint64 m_nextId = 1;
};

} // namespace backend::detail
