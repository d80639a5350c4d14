#include "session_manager.h"

#include "backend/backend_values.h"
#include "backend/user_session_document.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/masked.h"
#include "preferences/preferences.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "core/navigator.h"
#include "core/platform_name.h"
#include "services/firebase_auth_service.h"
#include "foundation/unexpected_failure.h"

using backend::FieldValue;
namespace user_sessions = backend::user_sessions;

namespace {

const QString sessionKey = QStringLiteral("user_session");
const QString lastLoginKey = QStringLiteral("last_login");
const QString deviceIdKey = QStringLiteral("device_id");
const QString autoLoginKey = QStringLiteral("auto_login_enabled");
constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;
constexpr qint64 maxSessionAgeDays = 30;

platform::Preferences &preferences()
{
    return platform::require<platform::Preferences>();
}

QVariant textOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

QVariant timeOrNull(const std::optional<QDateTime> &time)
{
    return time ? QVariant(isoLocalText(*time)) : QVariant::fromValue(nullptr);
}

} // namespace

SessionManager::SessionManager(core::SingletonKey)
    : m_auth(backend::Auth::instance()), m_firestore(backend::Firestore::instance())
{
}

// ---- initialisation and the authentication state ----

QCoro::Task<> SessionManager::initialize()
{
    try {
        _loadSessionData();
        if (m_authSubscription.isActive()) {
            // Already following the state: handle the current one once more, on the next turn of
            // the event loop as a new subscription would get it.
            QMetaObject::invokeMethod(
                this, [this] { _onAuthStateEvent(m_auth.currentUser()); }, Qt::QueuedConnection);
        } else {
            _setupAuthListener();
        }
        core::log(QStringLiteral("🔐 SessionManager initialized"));
    } catch (const std::exception &e) {
        core::log("❌ SessionManager initialization failed: " + failureText(e));
    }
    co_return;
}

QCoro::Task<> SessionManager::completeSignIn()
{
    // Handling the current state once more would begin a second session for the same sign-in: a
    // new session id and a second write of the session document.
    if (!m_authSubscription.isActive())
        co_await initialize();
}

void SessionManager::_loadSessionData()
{
    try {
        if (auto text = preferences().getString(sessionKey))
            m_currentSession = LocalSessionRecord::fromJsonText(*text);
        m_autoLoginEnabled = preferences().getBool(autoLoginKey).value_or(true);
        core::log(QStringLiteral("📱 Session data loaded: ")
                  + (m_currentSession ? QLatin1String("true") : QLatin1String("false")));
    } catch (const std::exception &e) {
        core::log("❌ Failed to load session data: " + failureText(e));
    }
}

void SessionManager::_setupAuthListener()
{
    m_authSubscription =
        m_auth.authStateChanges(this, [this](const std::optional<backend::User> &user) { _onAuthStateEvent(user); });
}

void SessionManager::_onAuthStateEvent(const std::optional<backend::User> &user)
{
    const quint64 event = ++m_authEvents;
    const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
    if (uid != m_lastEventUid) {
        m_lastChangedEvent = event;
        m_lastEventUid = uid;
    }
    _handleAuthState(user, event);
}

// Handlers are not queued: a new event may start while an earlier one still waits, so each one
// checks after every wait that no later event has changed the state it works on.
QCoro::Task<> SessionManager::_handleAuthState(std::optional<backend::User> user, quint64 event)
{
    if (user)
        co_await _createSession(*user, event);
    else
        co_await _clearSession(event);
}

// ---- starting and ending a session ----

QCoro::Task<> SessionManager::_createSession(backend::User user, quint64 event)
{
    QPointer<SessionManager> self(this);
    try {
        // A session restored at start-up whose document another device marked inactive is over:
        // it is not made active again. One that an earlier event is ending is not restored, nor
        // one this process began: those come from a sign-in after that end.
        const QString currentId =
            m_currentSession ? m_currentSession->value(QStringLiteral("sessionId")).toString() : QString();
        const bool restored = m_currentSession && m_currentSession->value(QStringLiteral("uid")).toString() == user.uid
            && currentId != m_endingSessionId && currentId != m_begunSessionId;
        if (restored) {
            const bool signedOut = co_await _wasSignedOutElsewhere(user.uid, user.metadata.lastSignInTime);
            if (!self || _overtaken(event))
                co_return;
            if (signedOut) {
                co_await _leaveSignedOutInstallation();
                co_return;
            }
        }
        const LocalSessionRecord record{
            {QStringLiteral("uid"), user.uid},
            {QStringLiteral("email"), textOrNull(user.email)},
            {QStringLiteral("phoneNumber"), textOrNull(user.phoneNumber)},
            {QStringLiteral("displayName"), textOrNull(user.displayName)},
            {QStringLiteral("photoURL"), textOrNull(user.photoURL)},
            {QStringLiteral("emailVerified"), user.emailVerified},
            {QStringLiteral("creationTime"), timeOrNull(user.metadata.creationTime)},
            {QStringLiteral("lastSignInTime"), timeOrNull(user.metadata.lastSignInTime)},
            {QStringLiteral("sessionId"), _generateSessionId()},
            {QStringLiteral("createdAt"), isoLocalText(core::scheduler().now())},
            {QStringLiteral("platform"), core::platformName()},
            {QStringLiteral("isWeb"), false},
        };
        m_currentSession = record;
        m_begunSessionId = record.value(QStringLiteral("sessionId")).toString();
        _saveSessionData();
        if (!UserService::instance().isLoggedIn()) {
            co_await _syncUserDataFromFirestore(user.uid);
            if (!self || _overtaken(event))
                co_return;
        }
        co_await _saveSessionToFirestore(record);
        if (!self || _overtaken(event))
            co_return;
        if (m_currentSession && m_currentSession->value(QStringLiteral("uid")).toString() == user.uid)
            _watchSessionDocument(user.uid);
        core::log("✅ Session created for user: " + core::masked(user.uid));
    } catch (const std::exception &e) {
        core::log("❌ Failed to create session: " + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("creating the session"));
    }
}

// The local session, its two keys and the user record always go; marking the session document
// inactive is best effort (it may not exist, or the network may fail).
QCoro::Task<> SessionManager::_clearSession(std::optional<quint64> event)
{
    QPointer<SessionManager> self(this);
    // Our own "inactive" write must not read as a sign-out from elsewhere.
    m_sessionWatch.remove();
    const std::optional<LocalSessionRecord> ended = m_currentSession;
    if (ended) {
        const QString endedId = ended->value(QStringLiteral("sessionId")).toString();
        if (event)
            m_endingSessionId = endedId;
        try {
            // Only a signed-in installation writes its session document: one signed out already
            // (or from another device, which ended the document itself) leaves it as it is.
            if (m_auth.currentUser() && !m_leaving) {
                const QString uid = ended->value(QStringLiteral("uid")).toString();
                co_await sessionDocument(uid, _getOrCreateDeviceId()).update(user_sessions::signedOutFields());
            }
        } catch (const std::exception &e) {
            core::log("❌ Failed to clear session: " + failureText(e));
        } catch (...) {
            core::logUnexpected(QStringLiteral("clearing the session"));
        }
        if (!self)
            co_return;
        if (event && m_endingSessionId == endedId)
            m_endingSessionId.reset();
        // A sign-in while the end was being written started a session of its own, or is starting
        // it now: it stays, and so does the user record.
        if (event && _overtaken(*event))
            co_return;
        if (m_currentSession && m_currentSession->value(QStringLiteral("sessionId")) != endedId)
            co_return;
    }
    m_currentSession.reset();
    _saveSessionData();
    // Without a session there is nothing to end: a user record saved by the QR login stays.
    if (ended)
        co_await UserService::instance().clearUserData();
    if (!self)
        co_return;
    core::log(QStringLiteral("🚪 Session cleared"));
}

void SessionManager::_saveSessionData()
{
    try {
        if (m_currentSession) {
            preferences().setString(sessionKey, m_currentSession->toJsonText());
            preferences().setString(lastLoginKey, isoLocalText(core::scheduler().now()));
        } else {
            preferences().remove(sessionKey);
            preferences().remove(lastLoginKey);
        }
        core::log(QStringLiteral("💾 Session data saved"));
    } catch (const std::exception &e) {
        core::log("❌ Failed to save session data: " + failureText(e));
    }
}

// ---- the hosted documents ----

namespace {

// Milliseconds since the epoch of a stored time (a timestamp or ISO text); 0 when unreadable.
qint64 storedTimeMs(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<backend::Timestamp>())
        return value.value<backend::Timestamp>().toMSecsSinceEpoch();
    if (value.typeId() == QMetaType::QString) {
        try {
            return parseIsoDateTime(value.toString()).toMSecsSinceEpoch();
        } catch (...) {
        }
    }
    return 0;
}

} // namespace

QString &SessionManager::installationDeviceType()
{
    static QString type;
    return type;
}

QCoro::Task<QList<SignedInDevice>> SessionManager::activeDevices()
{
    const std::optional<QString> uid = currentUserId();
    if (!uid)
        throw Failure(QStringLiteral("Oturum bulunamadı"));
    const QString ownDocumentId = user_sessions::documentId(*uid, _getOrCreateDeviceId());
    const backend::QuerySnapshot documents = co_await m_firestore.collection(user_sessions::collection)
                                                 .where(user_sessions::keyUid, backend::Op::Equal, *uid)
                                                 .where(user_sessions::keyIsActive, backend::Op::Equal, true)
                                                 .get();
    QList<SignedInDevice> devices;
    for (const backend::DocumentSnapshot &document : documents.docs()) {
        const QVariantMap data = document.data();
        const QVariant storedDeviceId = data.value(user_sessions::keyDeviceId);
        SignedInDevice device;
        device.deviceId = storedDeviceId.typeId() == QMetaType::QString
            ? storedDeviceId.toString()
            : user_sessions::deviceIdIn(document.id(), *uid);
        device.path = document.reference().path();
        device.platform = data.value(user_sessions::keyPlatform).toString();
        const QVariant deviceType = data.value(user_sessions::keyDeviceType);
        if (deviceType.typeId() == QMetaType::QString)
            device.deviceType = deviceType.toString();
        device.isWeb = data.value(user_sessions::keyIsWeb).toBool();
        device.lastActivityMs = storedTimeMs(data.value(user_sessions::keyLastActivity));
        device.isCurrent = document.id() == ownDocumentId;
        devices.append(device);
    }
    co_return devices;
}

QCoro::Task<> SessionManager::signOutDevice(QString devicePath)
{
    co_await m_firestore.doc(devicePath).update(user_sessions::signedOutFields());
}

backend::DocumentReference SessionManager::sessionDocument(const QString &uid, const QString &deviceId) const
{
    return m_firestore.collection(user_sessions::collection).doc(user_sessions::documentId(uid, deviceId));
}

QCoro::Task<> SessionManager::_saveSessionToFirestore(LocalSessionRecord record)
{
    try {
        const QString deviceId = _getOrCreateDeviceId();
        QVariantMap document = record.toVariantMap();
        document.insert(user_sessions::keyDeviceId, deviceId);
        if (!installationDeviceType().isEmpty())
            document.insert(user_sessions::keyDeviceType, installationDeviceType());
        document.insert(user_sessions::keyLastActivity, FieldValue::serverTimestamp());
        document.insert(user_sessions::keyIsActive, true);
        co_await sessionDocument(record.value(QStringLiteral("uid")).toString(), deviceId)
            .set(document, backend::SetOptions{.merge = true});
        core::log(QStringLiteral("☁️ Session saved to Firestore"));
    } catch (const std::exception &e) {
        core::log("❌ Failed to save session to Firestore: " + failureText(e));
    }
}

QCoro::Task<> SessionManager::_syncUserDataFromFirestore(QString uid)
{
    QPointer<SessionManager> self(this);
    try {
        const backend::DocumentSnapshot user = co_await m_firestore.collection(QStringLiteral("users")).doc(uid).get();
        if (!self || !user.exists())
            co_return;
        co_await UserService::instance().saveUserData(UserProfileRecord::fromVariantMap(user.data()));
        core::log(QStringLiteral("📱 User data synced from Firestore"));
    } catch (const std::exception &e) {
        core::log("❌ Failed to sync user data from Firestore: " + failureText(e));
    }
}

QCoro::Task<> SessionManager::_updateLastActivity()
{
    if (!m_currentSession)
        co_return;
    try {
        const QString uid = m_currentSession->value(QStringLiteral("uid")).toString();
        const QVariantMap activity{{user_sessions::keyLastActivity, FieldValue::serverTimestamp()}};
        co_await sessionDocument(uid, _getOrCreateDeviceId()).update(activity);
    } catch (const std::exception &e) {
        core::log("❌ Failed to update last activity: " + failureText(e));
    }
}

// ---- auto-login and sign-out ----

QCoro::Task<bool> SessionManager::shouldAutoLogin()
{
    core::log(QStringLiteral("🔍 Checking auto-login conditions..."));
    if (!m_autoLoginEnabled) {
        core::log(QStringLiteral("❌ Auto-login disabled by user"));
        co_return false;
    }
    if (!m_currentSession) {
        core::log(QStringLiteral("❌ No current session found"));
        co_return false;
    }
    core::log("✅ Current session exists: " + core::masked(m_currentSession->value(QStringLiteral("uid")).toString()));
    const std::optional<backend::User> user = m_auth.currentUser();
    if (!user) {
        core::log(QStringLiteral("❌ Firebase user is null"));
        co_return false;
    }
    core::log("✅ Firebase user exists: " + core::masked(user->uid));

    qint64 ageDays = 0;
    try {
        const QDateTime createdAt = parseIsoDateTime(m_currentSession->value(QStringLiteral("createdAt")).toString());
        ageDays = createdAt.msecsTo(core::scheduler().now()) / dayMs;
    } catch (const std::exception &e) {
        core::log("❌ Error parsing session date: " + failureText(e));
        co_return false;
    }
    core::log(QStringLiteral("📅 Session age: %1 days").arg(ageDays));
    if (ageDays > maxSessionAgeDays) {
        core::log(QStringLiteral("❌ Session too old (%1 days), logging out").arg(ageDays));
        co_await logout();
        co_return false;
    }
    core::log(QStringLiteral("✅ All auto-login conditions met"));
    co_return true;
}

QCoro::Task<bool> SessionManager::performAutoLogin()
{
    QPointer<SessionManager> self(this);
    try {
        core::log(QStringLiteral("🔄 Starting auto-login process..."));
        const bool allowed = co_await shouldAutoLogin();
        if (!self)
            co_return false;
        if (!allowed) {
            core::log(QStringLiteral("❌ shouldAutoLogin returned false"));
            co_return false;
        }
        const std::optional<backend::User> user = m_auth.currentUser();
        if (!user) {
            core::log(QStringLiteral("❌ Firebase user became null during auto-login"));
            co_return false;
        }
        core::log(QStringLiteral("🔄 Reloading Firebase user..."));
        co_await m_auth.reload();
        if (!self)
            co_return false;
        core::log(QStringLiteral("🔄 Updating last activity..."));
        co_await _updateLastActivity();
        if (!self)
            co_return false;
        const bool signedOut = co_await _wasSignedOutElsewhere(user->uid, user->metadata.lastSignInTime);
        if (!self)
            co_return false;
        if (signedOut) {
            co_await _leaveSignedOutInstallation();
            co_return false;
        }
        if (!UserService::instance().isLoggedIn()) {
            core::log(QStringLiteral("🔄 Syncing user data from Firestore..."));
            co_await _syncUserDataFromFirestore(user->uid);
            if (!self)
                co_return false;
        }
        core::log("✅ Auto-login successful for user: " + core::masked(user->uid));
        co_return true;
    } catch (const std::exception &e) {
        core::log("❌ Auto-login failed with error: " + failureText(e));
        core::log(QStringLiteral("🔄 Clearing invalid session and logging out..."));
    }
    // A coroutine cannot wait inside a catch block.
    if (self)
        co_await logout();
    co_return false;
}

QCoro::Task<> SessionManager::logout()
{
    QPointer<SessionManager> self(this);
    try {
        co_await _clearSession();
        if (!self)
            co_return;
        co_await FirebaseAuthService::instance().signOut();
        core::log(QStringLiteral("👋 User logged out"));
    } catch (const std::exception &e) {
        core::log("❌ Logout failed: " + failureText(e));
    }
}

bool SessionManager::isLoggedIn() const
{
    return m_currentSession.has_value() && m_auth.currentUser().has_value();
}

std::optional<QString> SessionManager::currentUserId() const
{
    if (!m_currentSession)
        return std::nullopt;
    return m_currentSession->value(QStringLiteral("uid")).toString();
}

// ---- signed out from another device ----

bool SessionManager::_markedInactive(const QVariantMap &sessionDocument)
{
    return user_sessions::isSignedOut(sessionDocument);
}

// A sign-in after the sign-out (the person signed this installation in again) is not undone by it.
QCoro::Task<bool> SessionManager::_wasSignedOutElsewhere(QString uid, std::optional<QDateTime> signedInAt)
{
    try {
        const backend::DocumentSnapshot stored = co_await sessionDocument(uid, _getOrCreateDeviceId()).get();
        if (!stored.exists() || !_markedInactive(stored.data()))
            co_return false;
        const QVariant loggedOutAt = stored.data().value(user_sessions::keyLoggedOutAt);
        const bool signedInSince = signedInAt && loggedOutAt.metaType() == QMetaType::fromType<backend::Timestamp>()
            && *signedInAt > loggedOutAt.value<backend::Timestamp>().toDateTime();
        co_return !signedInSince;
    } catch (const std::exception &e) {
        // Unknown: the session goes on; the watch catches a sign-out once the backend answers.
        core::log("❌ Failed to read session state: " + failureText(e));
    }
    co_return false;
}

void SessionManager::_watchSessionDocument(const QString &uid)
{
    m_sessionWatch = sessionDocument(uid, _getOrCreateDeviceId())
                         .snapshots(
                             this,
                             [this, uid](const backend::DocumentSnapshot &snapshot) {
                                 if (snapshot.exists() && _markedInactive(snapshot.data()) && currentUserId() == uid)
                                     _leaveSignedOutInstallation();
                             },
                             [this, uid](const backend::BackendFailure &failure) {
                                 // Refused: this installation's sign-in was revoked, which is
                                 // what signing it out from another device does.
                                 if (failure.code() == QLatin1String("permission-denied") && currentUserId() == uid
                                     && m_auth.currentUser()) {
                                     _leaveSignedOutInstallation();
                                     return;
                                 }
                                 // A failed watch ends: a sign-out from another device goes unseen
                                 // until the next start, so it is said once.
                                 core::log("❌ Session watch failed: " + failure.toString());
                             });
}

QCoro::Task<> SessionManager::_leaveSignedOutInstallation()
{
    if (m_leaving)
        co_return;
    QPointer<SessionManager> self(this);
    m_leaving = true;
    m_sessionWatch.remove();
    core::log(QStringLiteral("🚪 Signed out from another device"));
    try {
        co_await logout();
        if (!self)
            co_return;
        co_await UserService::instance().logout();
        if (!self)
            co_return;
        // The login screen alone, unless it already is (the desktop's replaces itself with the
        // QR login screen). A process that shows no pages (the companion) has none to go back to.
        core::Navigator &navigator = core::Navigator::instance();
        const QString top = navigator.top() ? navigator.top()->screen.name() : QString();
        const bool onLogin = top == QLatin1String("LoginScreen") || top == QLatin1String("QRLoginScreen");
        if (navigator.depth() > 0 && (navigator.depth() != 1 || !onLogin))
            navigator.pushNamedAndRemoveUntil(QStringLiteral("/login"), core::Navigator::removeAll());
    } catch (const std::exception &e) {
        core::log("❌ Sign-out from another device failed: " + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("leaving a signed-out installation"));
    }
    if (self)
        m_leaving = false;
}

// ---- identifiers ----

QString SessionManager::_getOrCreateDeviceId()
{
    QString deviceId;
    try {
        if (auto stored = preferences().getString(deviceIdKey))
            return *stored;
        deviceId = _generateDeviceId();
        preferences().setString(deviceIdKey, deviceId);
        return deviceId;
    } catch (const std::exception &e) {
        core::log("❌ Failed to get device ID: " + failureText(e));
        // Used this once and not stored.
        return deviceId.isEmpty() ? _generateDeviceId() : deviceId;
    }
}

// The platform's name in lower case ("linux_"), the milliseconds, "_" and those digits reversed.
QString SessionManager::_generateDeviceId() const
{
    const QString millis = QString::number(core::scheduler().nowMs());
    QString reversed = millis;
    std::reverse(reversed.begin(), reversed.end());
    return (core::platformName() + u'_' + millis + u'_' + reversed).toLower();
}

// The milliseconds and the microsecond part of a second reading. The scheduler's clock counts
// milliseconds only, so the microsecond part comes from the system clock.
QString SessionManager::_generateSessionId() const
{
    const QString millis = QString::number(core::scheduler().nowMs());
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return millis + u'_' + QString::number(micros % 1000);
}
