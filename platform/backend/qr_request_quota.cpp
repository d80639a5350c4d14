/*
 * Limits the QR session documents created without a signed-in user, by keeping one timestamped row
 * per creation and counting the rows of a sliding window. ageSignedOutQrRequests() tidies the rows
 * before the write; countSignedOutQrRequest() then counts and records within it. Both choose their
 * writes through isCounted().
 */
#include "qr_request_quota.h"

#include <QSqlQuery>

#include "backend/backend_failure.h"
#include "backend/document_store.h"
#include "backend/qr_session_document.h"
#include "backend/server_clock.h"

namespace backend::detail {
namespace {

BackendFailure quotaExhausted()
{
    return BackendFailure(QStringLiteral("resource-exhausted"),
                          QStringLiteral("Some resource has been exhausted, perhaps a per-user quota, or perhaps the "
                                         "entire file system is out of space."));
}

// Two segments are a collection and a document id, so documents in deeper sub-collections are not
// counted.
bool isCounted(const Caller &caller, const QStringList &segments)
{
    return !caller.trusted && !caller.uid && segments.size() == 2
        && segments.first() == QLatin1String(qr_sessions::collection);
}

int countOf(QSqlQuery &query)
{
    DocumentStore::execute(query);
    const int count = query.next() ? query.value(0).toInt() : 0;
    // Ends the read, so the statement does not stay active after its one value is taken.
    query.finish();
    return count;
}

} // namespace

void ageSignedOutQrRequests(DocumentStore &store, const Caller &caller, const QStringList &segments)
{
    if (!isCounted(caller, segments))
        return;
    store.inWriteTransaction([&] {
        const qint64 nowMs = serverNowMs();
        // Runs before the delete: a row stamped an hour ahead would otherwise count for 70
        // minutes, but restamped it ages out after ten.
        QSqlQuery &ahead = store.statement(QStringLiteral("UPDATE qr_request_events SET at_ms = ? WHERE at_ms > ?"));
        ahead.bindValue(0, nowMs);
        ahead.bindValue(1, nowMs);
        DocumentStore::execute(ahead);
        QSqlQuery &aged = store.statement(QStringLiteral("DELETE FROM qr_request_events WHERE at_ms <= ?"));
        aged.bindValue(0, nowMs - signedOutQrWindowMs);
        DocumentStore::execute(aged);
    });
}

void countSignedOutQrRequest(DocumentStore &store, const Caller &caller, const QStringList &segments, bool creates,
                             qint64 serverNowMs)
{
    if (!creates || !isCounted(caller, segments))
        return;
    const qint64 windowStartMs = serverNowMs - signedOutQrWindowMs;
    QSqlQuery &own =
        store.statement(QStringLiteral("SELECT COUNT(*) FROM qr_request_events WHERE installation = ? AND at_ms > ?"));
    own.bindValue(0, caller.installationId);
    own.bindValue(1, windowStartMs);
    QSqlQuery &all = store.statement(QStringLiteral("SELECT COUNT(*) FROM qr_request_events WHERE at_ms > ?"));
    all.bindValue(0, windowStartMs);
    // The new request has no row yet, hence >=: with 19 rows of its own an installation may make
    // its 20th, with 20 it is refused.
    if (countOf(own) >= maxSignedOutQrRequestsPerInstallation || countOf(all) >= maxSignedOutQrRequestsInAll)
        throw quotaExhausted();
    QSqlQuery &record =
        store.statement(QStringLiteral("INSERT INTO qr_request_events (installation, at_ms) VALUES (?, ?)"));
    record.bindValue(0, caller.installationId);
    record.bindValue(1, serverNowMs);
    DocumentStore::execute(record);
}

} // namespace backend::detail
