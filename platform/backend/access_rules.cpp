#include "access_rules.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

#include "backend_failure.h"
#include "document_values.h"

namespace backend::detail {
namespace {

[[noreturn]] void deny() { throw BackendFailure::permissionDenied(); }

QSet<QString> changedFields(const QVariantMap &before, const QVariantMap &after)
{
    QSet<QString> changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        auto old = before.constFind(it.key());
        if (old == before.cend() || indexKey(*old) != indexKey(it.value()))
            changed.insert(it.key());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changed.insert(it.key());
    return changed;
}

bool onlyChanges(const QSet<QString> &changed, std::initializer_list<const char *> allowed)
{
    QSet<QString> permitted;
    for (const char *name : allowed)
        permitted.insert(QString::fromLatin1(name));
    return permitted.contains(changed);
}

QString text(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

constexpr qint64 requestLifetimeMs = 5 * 60 * 1000;
constexpr qint64 clockSkewMs = 60 * 1000;

// A time in milliseconds the request's fields may hold: an integer, or a whole finite double
// (as JavaScript clients write numbers). None for anything else (NaN, text, a bool).
std::optional<qint64> millisecondsIn(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (value.metaType().id() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.metaType().id() == QMetaType::Double) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::abs(number) < 1e15 && number == std::floor(number))
            return qint64(number);
    }
    return std::nullopt;
}

bool near(std::optional<qint64> value, qint64 expected)
{
    return value && *value >= expected - clockSkewMs && *value <= expected + clockSkewMs;
}

bool beforeExpiry(const QVariantMap &stored, qint64 serverNowMs)
{
    const std::optional<qint64> expiration = millisecondsIn(stored, "expirationTime");
    return expiration && serverNowMs <= *expiration;
}

// The server-time marker resolves to the write's own time: any other value was made by the caller.
bool isServerTime(const QVariantMap &map, const char *key, qint64 serverNowMs)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    return value.metaType() == QMetaType::fromType<Timestamp>() && value.value<Timestamp>().toMSecsSinceEpoch() == serverNowMs;
}

bool isWellFormedSessionId(const QString &id)
{
    // Anchored on the whole text: "$" alone would also match before a final newline.
    static const QRegularExpression hex32(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return hex32.match(id).hasMatch();
}

void checkQrSession(const Caller &caller, const QString &id, const StoredState &before,
                    const std::optional<QVariantMap> &after, qint64 serverNowMs)
{
    const bool isCreator = !before.owner.isEmpty() && before.owner == caller.installationId;

    if (!before.data) {
        if (!after)
            return;
        // A request lives five minutes from its creation, stamped by a clock near the server's.
        if (!isWellFormedSessionId(id) || text(*after, "status") != QLatin1String("pending")
            || !near(millisecondsIn(*after, "timestamp"), serverNowMs)
            || !near(millisecondsIn(*after, "expirationTime"), serverNowMs + requestLifetimeMs))
            deny();
        return;
    }
    if (!after) {
        if (!isCreator)
            deny();
        return;
    }

    const QVariantMap &old = *before.data;
    const QString oldStatus = text(old, "status");
    const QString newStatus = text(*after, "status");
    const QSet<QString> changed = changedFields(old, *after);

    if (newStatus == QLatin1String("cancelled")) {
        if (!isCreator || !onlyChanges(changed, {"status", "cancelledAt"}))
            deny();
        return;
    }
    if (oldStatus != QLatin1String("pending") || !caller.uid || !beforeExpiry(old, serverNowMs))
        deny();
    if (newStatus == QLatin1String("approved")) {
        const QVariantMap userData = after->value(QStringLiteral("userData")).toMap();
        const bool approverIsCaller = text(*after, "approvedBy") == *caller.uid && text(userData, "uid") == *caller.uid;
        if (!approverIsCaller || !isServerTime(*after, "approvedAt", serverNowMs)
            || !onlyChanges(changed, {"status", "userData", "approvedAt", "approvedBy"}))
            deny();
        return;
    }
    if (newStatus == QLatin1String("rejected")) {
        if (!onlyChanges(changed, {"status", "rejectedAt", "rejectionReason"}))
            deny();
        return;
    }
    deny();
}

// An approved QR login is a linked desktop until it is signed out: the approving person or the
// desktop that made the request may mark it inactive, changing nothing else.
bool isQrLinkSignOut(const Caller &caller, const StoredState &before, const std::optional<QVariantMap> &after)
{
    if (!before.data || !after || text(*before.data, "status") != QLatin1String("approved")
        || text(*after, "status") != QLatin1String("approved"))
        return false;
    const QVariant active = after->value(QStringLiteral("isActive"));
    if (active.metaType().id() != QMetaType::Bool || active.toBool()
        || !onlyChanges(changedFields(*before.data, *after), {"isActive", "loggedOutAt"}))
        return false;
    const bool isApprover = caller.uid && text(*before.data, "approvedBy") == *caller.uid;
    const bool isCreator = !before.owner.isEmpty() && before.owner == caller.installationId;
    return isApprover || isCreator;
}

// ---- administration ----

bool isAdmin(const Caller &caller) { return caller.uid && caller.isActiveAdmin && caller.isActiveAdmin(); }

bool isAdminCollection(const QString &collection)
{
    static const QSet<QString> collections{QStringLiteral("security_logs"), QStringLiteral("admin_logs"),
                                           QStringLiteral("system_backups"), QStringLiteral("security_scans"),
                                           QStringLiteral("system_updates")};
    return collections.contains(collection);
}

// `users/<uid>` belongs to that user: only they create it and change its fields. Banning and
// unbanning belong to administrators, on any account (a user cannot lift their own ban either),
// and so does deleting a user document.
void checkUserDocument(const Caller &caller, const QString &uid, const StoredState &before,
                       const std::optional<QVariantMap> &after)
{
    static const QSet<QString> banFields{
        QStringLiteral("isBanned"),    QStringLiteral("bannedAt"),     QStringLiteral("bannedBy"),
        QStringLiteral("banReason"),   QStringLiteral("banDuration"),  QStringLiteral("banExpiresAt"),
        QStringLiteral("unbannedAt"),  QStringLiteral("unbannedBy")};
    if (!after) {
        if (!isAdmin(caller))
            deny();
        return;
    }
    const bool owner = caller.uid && *caller.uid == uid;
    for (const QString &field : changedFields(before.data.value_or(QVariantMap()), *after)) {
        if (banFields.contains(field) ? !isAdmin(caller) : !owner)
            deny();
    }
    if (!before.data && !owner)
        deny();
}

// A session document belongs to the user named in its `uid` (one without a uid to nobody); the
// installation that wrote it may also mark it ended after its user signed out.
void checkUserSession(const Caller &caller, const StoredState &before, const std::optional<QVariantMap> &after)
{
    const auto ownedByCaller = [&](const std::optional<QVariantMap> &data) {
        const QString owner = data ? text(*data, "uid") : QString();
        return owner.isEmpty() || (caller.uid && owner == *caller.uid);
    };
    const bool writtenHere = before.data && !before.owner.isEmpty() && before.owner == caller.installationId &&
                             (!after || text(*after, "uid") == text(*before.data, "uid"));
    if ((ownedByCaller(before.data) && ownedByCaller(after)) || writtenHere)
        return;
    if (!isAdmin(caller))
        deny();
}

} // namespace

void checkWrite(const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 serverNowMs)
{
    if (caller.trusted || segments.isEmpty())
        return;
    const QString &collection = segments.first();
    if (collection == QLatin1String("admins"))
        deny();
    if (collection == QLatin1String("qr_sessions") && segments.size() == 2 && isQrLinkSignOut(caller, before, after))
        return;
    if (collection == QLatin1String("qr_sessions")) {
        if (segments.size() != 2)
            deny();
        checkQrSession(caller, segments.last(), before, after, serverNowMs);
    }
    if (isAdminCollection(collection) && !isAdmin(caller))
        deny();
    if (collection == QLatin1String("users") && segments.size() == 2)
        checkUserDocument(caller, segments.last(), before, after);
    if (collection == QLatin1String("user_sessions") && segments.size() == 2)
        checkUserSession(caller, before, after);
}

} // namespace backend::detail
