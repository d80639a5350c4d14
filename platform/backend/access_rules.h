#pragma once
#include <QString>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "backend/firestore.h"

// The access rules the hosted backend enforces, checked inside the store for every read, query
// and write of every caller (a write within its transaction, against the stored document; a
// listener at each delivery, with its caller's rights at that moment). The caller's uid is the one
// its credential proves (credentials.h), never what its process claims. Nothing is read or written
// without a signed-in caller, except what the QR login needs before sign-in (creating, at a bounded
// rate (qr_request_quota.h), reading by id, cancelling and deleting one's own request). The rules
// are one table, one row per collection (access_rules.cpp); "admin" is a signed-in caller whose
// `admins/<uid>` has `isActive` true. The server time is the backend's own clock (server_clock.h),
// read inside the store. A refusal throws BackendFailure ("permission-denied").
namespace backend::detail {

struct Caller
{
    std::optional<QString> uid; // the signed-in user, none when signed out
    QString installationId;
    QByteArray credentialHash; // what proves uid; the store sets uid from it
    bool trusted = false;      // the operator's console: no rules
    // Whether the caller's `admins/<uid>` document is active, read in the write's transaction;
    // asked only by the rules that need it.
    std::function<bool()> isActiveAdmin;
    // Whether an account has a uid, read in the same transaction; asked only by the chat rules.
    std::function<bool(const QString &uid)> isAccount;
};

struct StoredState
{
    std::optional<QVariantMap> data; // none when the document does not exist
    QString owner;                   // the installation that created it
};

void checkWrite(const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 serverNowMs);
// A read of one document by its path (get, each snapshot); stored.data is none for a missing document.
void checkRead(const Caller &caller, const QStringList &segments, const StoredState &stored);
// A query of the collection at segments with these filters (normalised values).
void checkQuery(const Caller &caller, const QStringList &collection, const QList<QueryFilter> &filters);

class UpkeepStore;

// What the trusted side does beyond the rules when a document of a collection is written, after
// the rules allowed the write and inside its transaction (the collection's row names it): what it
// keeps of the written document (after, changed in place) and the upkeep of the collection's other
// documents. previousWriteMs is the time of the store's write before this one.
using Upkeep = void (*)(UpkeepStore &store, const QStringList &segments, std::optional<QVariantMap> &after,
                        qint64 serverNowMs, qint64 previousWriteMs);
void keepUp(UpkeepStore &store, const QStringList &segments, std::optional<QVariantMap> &after, qint64 serverNowMs,
            qint64 previousWriteMs);
// Whether a write to the document at segments changes what callers may do (an administrator's
// document): every listener is judged again after it.
bool changesRights(const QStringList &segments);

} // namespace backend::detail
