#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

// The access rules the hosted backend enforces, checked inside the store for every write of every
// caller (within the write's transaction, against the stored document):
// - nobody writes `admins`;
// - `users/<uid>` is created and its fields changed only by the signed-in caller with that uid;
// - a `qr_sessions` document is created only with status "pending" under a 32-hex id, with a
//   `timestamp` within a minute of the server time and an `expirationTime` within a minute of the
//   server time + 5 minutes; it moves from "pending" to "approved" once, only by a signed-in caller
//   whose uid is both `approvedBy` and `userData.uid` and with `approvedAt` the server-time marker,
//   or to "rejected" by any signed-in caller, and only while the server time is at or before its
//   `expirationTime`; the installation that created it may set "cancelled" at any time or delete
//   it. Once approved, the approver or the creating installation may mark it inactive (`isActive`
//   false, `loggedOutAt`): the linked desktop's sign-out. Nothing else may change it.
// - administration writes need a signed-in caller whose `admins/<uid>` has `isActive` true: the
//   ban fields of any `users` document, deleting a `users` document, another user's
//   `user_sessions` document, and every write of `security_logs`, `admin_logs`, `system_backups`,
//   `security_scans` and `system_updates`.
// The server time is the backend's own clock (server_clock.h), read inside the store.
// A refusal throws BackendFailure ("permission-denied").
namespace backend::detail {

struct Caller
{
    std::optional<QString> uid; // the signed-in user, none when signed out
    QString installationId;
    bool trusted = false; // the operator's console: no rules
    // Whether the caller's `admins/<uid>` document is active, read in the write's transaction;
    // asked only by the rules that need it.
    std::function<bool()> isActiveAdmin;
};

struct StoredState
{
    std::optional<QVariantMap> data; // none when the document does not exist
    QString owner;                    // the installation that created it
};

void checkWrite(const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 serverNowMs);

} // namespace backend::detail
