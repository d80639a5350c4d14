#pragma once
#include <QLatin1String>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "backend/backend_values.h"

// One document of user_sessions, a signed-in installation of a person: its id, field names and
// sign-out, owned here for every reader and writer. The application's session manager writes and
// reads it, the store's rules check who writes it by its id and its uid, the store revokes the
// credential of an installation that another one signed out, and the administration cleans it up.
namespace backend::user_sessions {

inline constexpr QLatin1String collection("user_sessions");

// The session's own fields (the local session's entries are written beside them).
inline constexpr QLatin1String keyUid("uid");
inline constexpr QLatin1String keyDeviceId("deviceId");
inline constexpr QLatin1String keyDeviceType("deviceType");
inline constexpr QLatin1String keyPlatform("platform");
inline constexpr QLatin1String keyIsWeb("isWeb");
inline constexpr QLatin1String keyLastActivity("lastActivity");
inline constexpr QLatin1String keyIsActive("isActive");
inline constexpr QLatin1String keyLoggedOutAt("loggedOutAt");

// "<uid>_<device id>": uids hold no "_", so the id names its user.
inline QString documentId(const QString &uid, const QString &deviceId)
{
    return uid + QLatin1Char('_') + deviceId;
}

// The id begins with the user's uid and "_".
inline bool idNamesUser(const QString &id, const QString &uid)
{
    return id.startsWith(uid + QLatin1Char('_'));
}

// The id is one of the user's sessions: their uid, "_" and a device id.
inline bool isIdOf(const QString &id, const QString &uid)
{
    return id.size() > uid.size() + 1 && idNamesUser(id, uid);
}

// The device id of one of the user's session ids.
inline QString deviceIdIn(const QString &id, const QString &uid)
{
    return id.mid(uid.size() + 1);
}

// The uid the document names; empty when it names none as text.
inline QString ownerOf(const QVariantMap &document)
{
    const QVariant uid = document.value(keyUid);
    return uid.typeId() == QMetaType::QString ? uid.toString() : QString();
}

// The fields that end a session: no longer active, signed out at the server's time.
inline QVariantMap signedOutFields()
{
    return {
        {keyIsActive, false},
        {keyLoggedOutAt, FieldValue::serverTimestamp()},
    };
}

// The document says the session ended (isActive false).
inline bool isSignedOut(const QVariantMap &document)
{
    const QVariant active = document.value(keyIsActive);
    return active.typeId() == QMetaType::Bool && !active.toBool();
}

} // namespace backend::user_sessions
