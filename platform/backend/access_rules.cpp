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

} // namespace

void checkWrite(const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 serverNowMs)
{
    if (caller.trusted || segments.isEmpty())
        return;
    const QString &collection = segments.first();
    if (collection == QLatin1String("admins"))
        deny();
    if (collection == QLatin1String("users") && segments.size() == 2) {
        // A user's document is made and changed only by that user.
        if (!caller.uid || *caller.uid != segments.last())
            deny();
        return;
    }
    if (collection == QLatin1String("qr_sessions")) {
        if (segments.size() != 2)
            deny();
        checkQrSession(caller, segments.last(), before, after, serverNowMs);
    }
}

} // namespace backend::detail
