#pragma once
#include <QObject>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/auth.h"
#include "core/singleton.h"
#include "backend/firestore.h"
#include "services/user_service.h"

// The local session of a person signed in on this installation, built from the authentication
// user when a session starts; keys in this order: uid, email, phoneNumber, displayName, photoURL,
// emailVerified, creationTime, lastSignInTime, sessionId, createdAt, platform, isWeb.
using LocalSessionRecord = OrderedRecord;

// One active user_sessions document of the signed-in person.
struct SignedInDevice
{
    QString deviceId;
    QString path; // the document that keeps the device signed in
    QString platform;
    QString deviceType; // what another program on the account calls itself; empty for the app
    bool isWeb = false;
    qint64 lastActivityMs = 0; // 0 when the document has no readable time
    bool isCurrent = false;    // this installation's own document
};

// Follows the authentication state, keeps the local session and one user_sessions document per
// user and device, pulls the users document into the user record when there is none, decides
// auto-login (at most 30 whole days after the session began) and signs out.
class SessionManager : public QObject, public core::Singleton<SessionManager>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Takes the default backend app's authentication and database; throws when the backend is not
    // initialised.
    explicit SessionManager(core::SingletonKey);

    // Loads the stored session and the auto-login switch, then follows the authentication state.
    // Never fails.
    QCoro::Task<> initialize();
    // The end of a sign-in road: the session manager takes up the person who just signed in.
    // The authentication subscription hears the sign-in itself, once; without a subscription yet
    // this starts following the state as initialize does. Never fails.
    QCoro::Task<> completeSignIn();
    // Tests the auto-login conditions; signs out a session that is too old.
    QCoro::Task<bool> shouldAutoLogin();
    // Re-tests, refreshes the user, touches the session document, syncs the user record.
    QCoro::Task<bool> performAutoLogin();
    // Ends the session and signs out of the authentication service. Never fails.
    QCoro::Task<> logout();

    // A local session exists and the authentication service has a current user.
    Q_INVOKABLE bool isLoggedIn() const;
    // The session's uid.
    std::optional<QString> currentUserId() const;
    const std::optional<LocalSessionRecord> &currentSession() const { return m_currentSession; }
    // This installation's device id (made and stored on first use): the second half of its
    // user_sessions document id.
    QString deviceId() { return _getOrCreateDeviceId(); }
    // What this installation is, where it is not the application itself: written into its
    // session document so that the device lists can tell it from the application. Set before
    // the first sign-in of the process.
    static QString &installationDeviceType();

    // The signed-in person's active devices as their user_sessions documents say. Throws
    // "Oturum bulunamadı" without a session; a store failure as it comes.
    QCoro::Task<QList<SignedInDevice>> activeDevices();
    // Marks another device's document inactive; that installation then signs itself out (it
    // follows its document). Throws a store failure as it comes.
    QCoro::Task<> signOutDevice(QString devicePath);

private:
    void _loadSessionData();
    void _setupAuthListener();
    // Numbers each authentication event in the order it arrives, then handles it.
    void _onAuthStateEvent(const std::optional<backend::User> &user);
    QCoro::Task<> _handleAuthState(std::optional<backend::User> user, quint64 event);
    // A later event said something else (a sign-out, another user, a new sign-in): the state an
    // earlier event's handler still works on is over, and it must not undo the newer one.
    bool _overtaken(quint64 event) const { return m_lastChangedEvent > event; }
    QCoro::Task<> _createSession(backend::User user, quint64 event);
    // event: the authentication event that ends the session, none for a sign-out asked here.
    QCoro::Task<> _clearSession(std::optional<quint64> event = std::nullopt);
    void _saveSessionData();
    QCoro::Task<> _saveSessionToFirestore(LocalSessionRecord record);
    QCoro::Task<> _syncUserDataFromFirestore(QString uid);
    QCoro::Task<> _updateLastActivity();
    QString _getOrCreateDeviceId();
    // Signed out from another device: the document says isActive false.
    static bool _markedInactive(const QVariantMap &sessionDocument);
    QCoro::Task<bool> _wasSignedOutElsewhere(QString uid, std::optional<QDateTime> signedInAt);
    void _watchSessionDocument(const QString &uid);
    // Ends everything here (session, authentication, user record, image) and shows the login
    // screen alone.
    QCoro::Task<> _leaveSignedOutInstallation();
    QString _generateDeviceId() const;
    QString _generateSessionId() const;
    backend::DocumentReference sessionDocument(const QString &uid, const QString &deviceId) const;

    backend::Auth &m_auth;
    backend::Firestore &m_firestore;
    std::optional<LocalSessionRecord> m_currentSession;
    bool m_autoLoginEnabled = true;
    // One subscription for the life of the service, however often initialize runs.
    backend::ListenerRegistration m_authSubscription;
    // This installation's own session document while signed in.
    backend::ListenerRegistration m_sessionWatch;
    bool m_leaving = false;
    // The authentication events so far, the last one whose user differed from its predecessor's,
    // and that user (none: signed out).
    quint64 m_authEvents = 0;
    quint64 m_lastChangedEvent = 0;
    std::optional<QString> m_lastEventUid;
    // The session an authentication event is ending right now: a sign-in meanwhile starts anew.
    std::optional<QString> m_endingSessionId;
    // The last session this process began: it was not restored from storage, and an "inactive"
    // its document still shows is this process's own end of the one before.
    std::optional<QString> m_begunSessionId;
};
