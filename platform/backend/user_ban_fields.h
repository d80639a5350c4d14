#pragma once
#include <QLatin1String>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "backend/backend_values.h"

// The ban of an account, kept in its users document: the field names, owned here for the
// administration that bans and unbans and for the store's rules, which let only administrators
// change these fields.
namespace backend::user_bans {

inline constexpr QLatin1String keyIsBanned("isBanned");
inline constexpr QLatin1String keyBannedAt("bannedAt");
inline constexpr QLatin1String keyBannedBy("bannedBy");
inline constexpr QLatin1String keyBanReason("banReason");
inline constexpr QLatin1String keyBanDuration("banDuration");
inline constexpr QLatin1String keyBanExpiresAt("banExpiresAt");
inline constexpr QLatin1String keyUnbannedAt("unbannedAt");
inline constexpr QLatin1String keyUnbannedBy("unbannedBy");

// Every field a ban or its lifting writes.
inline const QSet<QString> &fieldNames()
{
    static const QSet<QString> names{keyIsBanned,    keyBannedAt,     keyBannedBy,   keyBanReason,
                                     keyBanDuration, keyBanExpiresAt, keyUnbannedAt, keyUnbannedBy};
    return names;
}

// A ban by bannedBy, now (the server's time): days and expiresAt are null for a ban without end.
inline QVariantMap banFields(const QVariant &bannedBy, const QString &reason, const QVariant &days,
                             const QVariant &expiresAt)
{
    return {
        {keyIsBanned, true},     {keyBannedAt, FieldValue::serverTimestamp()},
        {keyBannedBy, bannedBy}, {keyBanReason, reason},
        {keyBanDuration, days},  {keyBanExpiresAt, expiresAt},
    };
}

// The ban lifted by unbannedBy, now: its reason, duration and end go.
inline QVariantMap unbanFields(const QVariant &unbannedBy)
{
    return {
        {keyIsBanned, false},
        {keyUnbannedAt, FieldValue::serverTimestamp()},
        {keyUnbannedBy, unbannedBy},
        {keyBanReason, FieldValue::deleteField()},
        {keyBanDuration, FieldValue::deleteField()},
        {keyBanExpiresAt, FieldValue::deleteField()},
    };
}

} // namespace backend::user_bans
