#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The access rules the hosted backend enforces, checked inside the store for every write of every
// caller (within the write's transaction, against the stored document):
// - nobody writes `admins`;
// - `users/<uid>` is created, changed and deleted only by the signed-in caller with that uid;
// - a `qr_sessions` document is created only with status "pending" under a 32-hex id, with a
//   `timestamp` within a minute of the server time and an `expirationTime` within a minute of the
//   server time + 5 minutes; it moves from "pending" to "approved" once, only by a signed-in caller
//   whose uid is both `approvedBy` and `userData.uid` and with `approvedAt` the server-time marker,
//   or to "rejected" by any signed-in caller, and only while the server time is at or before its
//   `expirationTime`; the installation that created it may set "cancelled" at any time or delete
//   it. Nothing else may change it.
// The server time is the backend's own clock (server_clock.h), read inside the store.
// A refusal throws BackendFailure ("permission-denied").
namespace backend::detail {

struct Caller
{
    std::optional<QString> uid; // the signed-in user, none when signed out
    QString installationId;
    bool trusted = false; // the operator's console: no rules
};

struct StoredState
{
    std::optional<QVariantMap> data; // none when the document does not exist
    QString owner;                    // the installation that created it
};

void checkWrite(const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 serverNowMs);

} // namespace backend::detail
