#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "backend/access_rules.h"

class QSqlQuery;

// What the authentication stand-in keeps of the people signed in on each installation: one
// credential per sign-in (a random token shown once to its installation; only its hash is stored)
// and the short-lived ID tokens minted from it for servers that must know who calls. Store
// thread only; every function takes the store the caller's job runs on.
namespace backend::detail {

class DocumentStore;

struct IssuedToken
{
    QString token;        // the only copy: never stored, never logged
    qint64 expiresMs = 0; // 0 for a credential (it lasts until revoked)
};

QByteArray tokenHash(const QString &token);

// A new credential of uid for installation; call inside a write transaction. It proves uid only
// when presented by that installation: a copy of the signed-in file in another installation's
// folder proves nothing there, and cannot revoke the original.
IssuedToken issueCredential(DocumentStore &store, const QString &uid, const QString &installation, qint64 nowMs);
// The uid a live (unrevoked) credential of installation belongs to.
std::optional<QString> credentialOwner(DocumentStore &store, const QByteArray &credentialHash,
                                       const QString &installation);
void revokeCredential(DocumentStore &store, const QByteArray &credentialHash, const QString &installation,
                      qint64 nowMs);

constexpr qint64 idTokenLifetimeMs = 60 * 60 * 1000;
// An ID token for a live credential of installation; throws AuthFailure ("user-token-expired")
// for a revoked one.
IssuedToken issueIdToken(DocumentStore &store, const QByteArray &credentialHash, const QString &installation,
                         qint64 nowMs);
// The uid an ID token proves: unexpired by nowMs, its credential live, its account enabled.
// Throws AuthFailure: "invalid-id-token", "id-token-expired", "id-token-revoked", "user-disabled".
QString verifyIdToken(DocumentStore &store, const QString &idToken, qint64 nowMs);

// Whether an account has uid, whether or not it is disabled; store thread, in or out of a transaction.
bool accountExists(DocumentStore &store, const QString &uid);

// The caller as the store judges it: the uid its credential proves for its installation (none
// without a live one), whatever uid the calling process believes it has.
Caller authenticated(DocumentStore &store, Caller caller);

// What follows a write inside its transaction: marking another installation's `user_sessions`
// document inactive (signing that device out) revokes that installation's credentials of the user.
void afterWrite(DocumentStore &store, const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 nowMs);

} // namespace backend::detail
