#include "access_rules.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "backend_failure.h"
#include "document_values.h"
#include "shared_rules.h"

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

void checkQrSession(const Caller &caller, const QString &id, const StoredState &before,
                    const std::optional<QVariantMap> &after, qint64 serverNowMs)
{
    const bool isCreator = !before.owner.isEmpty() && before.owner == caller.installationId;

    if (!before.data) {
        if (!after)
            return;
        // A request lives five minutes from its creation, stamped by a clock near the server's.
        if (!rules::isWellFormedQrSessionId(id) || text(*after, "status") != QLatin1String("pending")
            || !near(millisecondsIn(*after, "timestamp"), serverNowMs)
            || !near(millisecondsIn(*after, "expirationTime"), serverNowMs + rules::qrRequestLifetimeMs))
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
    if (writtenHere)
        return;
    if (!caller.uid)
        deny();
    if (ownedByCaller(before.data) && ownedByCaller(after))
        return;
    if (!isAdmin(caller))
        deny();
}

// A session document belongs to the user named in its `uid`; before it exists, to the user whose
// uid starts its id ("<uid>_<device id>": uids hold no "_").
bool sessionBelongsTo(const QString &id, const std::optional<QVariantMap> &stored, const QString &uid)
{
    if (stored && stored->contains(QStringLiteral("uid")))
        return text(*stored, "uid") == uid;
    return id.startsWith(uid + QLatin1Char('_'));
}

// A message is written once, by its sender, into the chat of its sender and receiver; only an
// administrator removes it.
void checkChatMessage(const Caller &caller, const QString &chatId, const StoredState &before,
                      const std::optional<QVariantMap> &after)
{
    if (!after) {
        if (!isAdmin(caller))
            deny();
        return;
    }
    if (before.data)
        deny();
    const QString sender = text(*after, "senderId");
    if (sender != *caller.uid || rules::chatIdOf(sender, text(*after, "receiverId")) != chatId)
        deny();
}

// A story is its owner's: made in their own name, changed and removed by them (removed also by an
// administrator).
void checkStory(const Caller &caller, const StoredState &before, const std::optional<QVariantMap> &after)
{
    const QString &uid = *caller.uid;
    if (before.data && text(*before.data, "userId") != uid && !(!after && isAdmin(caller)))
        deny();
    if (after && text(*after, "userId") != uid)
        deny();
}

} // namespace

void checkWrite(const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 serverNowMs)
{
    if (caller.trusted || segments.isEmpty())
        return;
    const QString &collection = segments.first();
    if (collection == QLatin1String("qr_sessions")) {
        if (segments.size() != 2)
            deny();
        checkQrSession(caller, segments.last(), before, after, serverNowMs);
        return;
    }
    if (collection == QLatin1String("user_sessions") && segments.size() == 2)
        return checkUserSession(caller, before, after); // its installation may end it after signing out
    if (!caller.uid)
        deny(); // everything else needs a signed-in caller
    const QString &uid = *caller.uid;
    if (segments.size() > 2) {
        if (collection == QLatin1String("chats") && segments.size() == 4 && segments[2] == QLatin1String("messages"))
            return checkChatMessage(caller, segments[1], before, after);
        // Under a person's own document only that person writes.
        if (collection == QLatin1String("users") && segments[1] == uid)
            return;
        if (collection == QLatin1String("user_sessions") && sessionBelongsTo(segments[1], std::nullopt, uid))
            return;
        deny();
    }
    if (collection == QLatin1String("users"))
        return checkUserDocument(caller, segments.last(), before, after);
    if (collection == QLatin1String("stories"))
        return checkStory(caller, before, after);
    if (collection == QLatin1String("invitations")) {
        if (!before.data && after)
            return;
        if (!isAdmin(caller))
            deny();
        return;
    }
    if (isAdminCollection(collection) || collection == QLatin1String("communities")
        || collection == QLatin1String("messages")) {
        if (!isAdmin(caller))
            deny();
        return;
    }
    deny(); // `admins` and every collection the table does not name
}

// Below a person's document (its sub-collections): only that person or an administrator.
static bool mayReachBelow(const Caller &caller, const QString &collection, const QString &id, const QString &uid)
{
    if (collection == QLatin1String("users"))
        return id == uid || isAdmin(caller);
    if (collection == QLatin1String("user_sessions"))
        return sessionBelongsTo(id, std::nullopt, uid) || isAdmin(caller);
    return false;
}

void checkRead(const Caller &caller, const QStringList &segments, const std::optional<QVariantMap> &stored)
{
    if (caller.trusted || segments.isEmpty())
        return;
    const QString &collection = segments.first();
    if (collection == QLatin1String("qr_sessions") && segments.size() == 2)
        return; // by id only: the id is the request's secret name
    if (!caller.uid)
        deny();
    const QString &uid = *caller.uid;
    if (collection == QLatin1String("chats")) {
        if (!rules::isInChat(segments[1], uid))
            deny();
        return;
    }
    if (segments.size() > 2) {
        if (!mayReachBelow(caller, collection, segments[1], uid))
            deny();
        return;
    }
    if (collection == QLatin1String("users") || collection == QLatin1String("stories")
        || collection == QLatin1String("communities"))
        return;
    if (collection == QLatin1String("user_sessions")) {
        if (!sessionBelongsTo(segments[1], stored, uid) && !isAdmin(caller))
            deny();
        return;
    }
    if (collection == QLatin1String("admins")) {
        if (segments[1] != uid)
            deny();
        return;
    }
    if (isAdminCollection(collection) || collection == QLatin1String("invitations")
        || collection == QLatin1String("messages")) {
        if (!isAdmin(caller))
            deny();
        return;
    }
    deny();
}

void checkQuery(const Caller &caller, const QStringList &segments, const QList<QueryFilter> &filters)
{
    if (caller.trusted || segments.isEmpty())
        return;
    const QString &collection = segments.first();
    if (!caller.uid || collection == QLatin1String("qr_sessions") || collection == QLatin1String("admins"))
        deny(); // requests are found by scanning their code, never by listing
    const QString &uid = *caller.uid;
    if (collection == QLatin1String("chats")) {
        if (segments.size() != 3 || segments[2] != QLatin1String("messages") || !rules::isInChat(segments[1], uid))
            deny();
        return;
    }
    if (segments.size() > 1) {
        if (!mayReachBelow(caller, collection, segments[1], uid))
            deny();
        return;
    }
    if (collection == QLatin1String("users") || collection == QLatin1String("stories")
        || collection == QLatin1String("communities"))
        return;
    if (collection == QLatin1String("user_sessions")) {
        // Only one's own sessions, unless an administrator asks.
        const bool ownOnly = std::any_of(filters.cbegin(), filters.cend(), [&](const QueryFilter &filter) {
            return filter.field == QLatin1String("uid") && filter.op == Op::Equal
                   && filter.value.metaType().id() == QMetaType::QString && filter.value.toString() == uid;
        });
        if (!ownOnly && !isAdmin(caller))
            deny();
        return;
    }
    if (isAdminCollection(collection) || collection == QLatin1String("invitations")
        || collection == QLatin1String("messages")) {
        if (!isAdmin(caller))
            deny();
        return;
    }
    deny();
}

} // namespace backend::detail
