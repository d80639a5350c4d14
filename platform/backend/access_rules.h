#pragma once
#include <QString>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "firestore.h"

// The access rules the hosted backend enforces, checked inside the store for every read, query
// and write of every caller (a write within its transaction, against the stored document). The
// caller's uid is the one its credential proves (credentials.h), never what its process claims.
// Nothing is read or written without a signed-in caller, except what the QR login needs before
// sign-in (creating, reading by id, cancelling and deleting one's own request).
//
// | collection                  | read                                  | write                                      |
// |-----------------------------|---------------------------------------|--------------------------------------------|
// | users/<uid>                 | signed in (get and query)             | fields: that uid; ban fields: admin;      |
// |                             |                                       | delete: admin                              |
// | users/<uid>/...             | that uid, admin                       | that uid                                   |
// | user_sessions/<uid>_<dev>   | its user (`uid`), admin; a query only | its user; the writing installation may    |
// |                             | with `uid` == the caller, or admin    | end it; another user's: admin              |
// | user_sessions/<id>/...      | its user, admin                       | its user                                   |
// | admins/<uid>                | that uid, by id only                  | nobody                                     |
// | qr_sessions/<32 hex>        | anyone by id; never listed            | create pending (any installation);        |
// |                             |                                       | approve once: signed in, approvedBy =      |
// |                             |                                       | userData.uid = caller, before expiry;      |
// |                             |                                       | reject: signed in, before expiry; cancel,  |
// |                             |                                       | delete: the creating installation          |
// | chats/<chat id>/messages/*  | callers whose uid is in the chat id   | create: senderId = caller, chat id made    |
// |                             |                                       | from senderId and receiverId; delete: admin|
// |                             |                                       | never changed                              |
// | stories/*                   | signed in                             | create with userId = caller; change and   |
// |                             |                                       | delete: the owner (delete also admin)      |
// | invitations/*               | admin                                 | create: signed in; change, delete: admin   |
// | communities/*               | signed in                             | admin                                      |
// | messages, admin_logs,       | admin                                 | admin                                      |
// | security_logs, system_*,    |                                       |                                            |
// | security_scans              |                                       |                                            |
// | anything else               | nobody                                | nobody                                     |
//
// "admin" is a signed-in caller whose `admins/<uid>` has `isActive` true. The server time is the
// backend's own clock (server_clock.h), read inside the store. A refusal throws BackendFailure
// ("permission-denied").
namespace backend::detail {

struct Caller
{
    std::optional<QString> uid; // the signed-in user, none when signed out
    QString installationId;
    QByteArray credentialHash; // what proves uid; the store sets uid from it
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
// A read of one document by its path (get, snapshots); stored is none for a missing document.
void checkRead(const Caller &caller, const QStringList &segments, const std::optional<QVariantMap> &stored);
// A query of the collection at segments with these filters (normalised values).
void checkQuery(const Caller &caller, const QStringList &collection, const QList<QueryFilter> &filters);

} // namespace backend::detail
