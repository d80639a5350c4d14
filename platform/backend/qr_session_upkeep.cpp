/*
 * Tidies the QR login requests around a single write. The request being written is changed in
 * place through after, while the others are read from the store and replaced there. The steps run
 * in order: strip a used written request, pull back stamps from the future, strip expired
 * requests, then delete those long expired.
 */
#include "qr_session_upkeep.h"

#include <algorithm>

#include "backend/qr_session_document.h"
#include "backend/shared_rules.h"
#include "backend/store_types.h"

namespace backend::detail {
namespace {

using namespace qr_sessions;

// Clocks a little apart are the same clock: the rules accept a request stamped a minute off.
constexpr qint64 clockSkewMs = 60 * 1000;

// An approved request that is not yet redeemed is not used, so it keeps its approver's data until
// it expires.
bool isUsed(const QVariantMap &request)
{
    const Status status = statusFromWord(request.value(keyStatus));
    return request.contains(keyRedeemedAt) || status == Status::rejected || status == Status::cancelled;
}

// A missing or unreadable expiration counts as expired. At the very millisecond of its expiration
// a request is still live.
bool expiredAt(const QVariantMap &request, qint64 atMs)
{
    const std::optional<qint64> expiration = millisecondsIn(request, keyExpirationTime);
    return !expiration || atMs > *expiration;
}

// A request stamped later than now: made now, for its lifetime from now.
std::optional<QVariantMap> madeNow(QVariantMap request, qint64 nowMs)
{
    const std::optional<qint64> timestamp = millisecondsIn(request, keyTimestamp);
    if (!timestamp || *timestamp <= nowMs + clockSkewMs)
        return std::nullopt;
    request.insert(keyTimestamp, nowMs);
    const qint64 latestExpiry = nowMs + rules::qrRequestLifetimeMs;
    // An unreadable expiration is taken as one too late and gets the latest allowed; an earlier
    // one stays. With now at 1000000, a stamp of 1100000 is past the 1060000 limit and becomes
    // 1000000.
    if (millisecondsIn(request, keyExpirationTime).value_or(latestExpiry + 1) > latestExpiry)
        request.insert(keyExpirationTime, latestExpiry);
    return request;
}

QueryFilter numberFilter(QLatin1String field, Op op, qint64 value)
{
    return QueryFilter{QString(field), op, QVariant::fromValue(value)};
}

// Replaces every other request that change gives a new form; the written one is changed in place.
template<typename Change>
void changeEach(UpkeepStore &store, const QStringList &ids, const QString &written, std::optional<QVariantMap> &after,
                Change change)
{
    const QString parent = collection;
    for (const QString &id : ids) {
        if (id == written) {
            if (after)
                if (std::optional<QVariantMap> changed = change(*after))
                    after = std::move(changed);
            continue;
        }
        const std::optional<StoredDocument> stored = store.document(parent, id);
        if (!stored)
            continue;
        // No value from change means leave the request alone. It must not reach replace, where no
        // value deletes the document.
        if (std::optional<QVariantMap> changed = change(stored->data))
            store.replace(parent, id, *stored, changed);
    }
}

} // namespace

void keepQrRequests(UpkeepStore &store, const QStringList &segments, std::optional<QVariantMap> &after,
                    qint64 serverNowMs, qint64 previousWriteMs)
{
    if (segments.size() != 2)
        return;
    const QString parent = collection;
    const QString &written = segments.last();
    if (after && isUsed(*after) && holdsApproverData(*after))
        after = withoutApproverData(*after);

    // Comes before the expiry pass, because madeNow can give a request without a readable
    // expiration a valid one, which the next pass would otherwise treat as expired.
    changeEach(store, store.idsWhere(parent, numberFilter(keyTimestamp, Op::GreaterThan, serverNowMs + clockSkewMs)),
               written, after, [&](const QVariantMap &request) { return madeNow(request, serverNowMs); });

    // If the previous write was at 5000 and now is 9000, a request that expires at 7000 is still
    // spared in this run.
    const qint64 judgedAt = std::min(serverNowMs, previousWriteMs);
    changeEach(store, store.idsHolding(parent, {QString(keyUserData), QString(keyApprovedBy)}), written, after,
               [&](const QVariantMap &request) -> std::optional<QVariantMap> {
                   if (!expiredAt(request, judgedAt))
                       return std::nullopt;
                   return withoutApproverData(request);
               });

    const QStringList longExpired =
        store.idsWhere(parent, numberFilter(keyExpirationTime, Op::LessThan, judgedAt - qrRequestKeptAfterExpiryMs));
    // The written request is skipped, so a write never deletes its own document here.
    for (const QString &id : longExpired)
        if (id != written)
            if (const std::optional<StoredDocument> stored = store.document(parent, id))
                store.replace(parent, id, *stored, std::nullopt);
}

} // namespace backend::detail
