/*
 * Keeps sign-in credentials and the ID tokens minted from them in the store's SQL tables, and
 * decides from them who a caller is. A token's clear text leaves here once, in the returned
 * IssuedToken; the tables hold its hash, and lookups compare hashes. A credential counts together
 * with the installation it was issued to and until it is revoked, and an ID token stops counting
 * when its credential does. authenticated() replaces the uid a caller claims with the proven one,
 * and afterWrite() turns a sign-out written to a session document into a revocation.
 */
#include "credentials.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include "backend/backend_failure.h"
#include "backend/document_store.h"
#include "backend/secure_random.h"
#include "backend/shared_rules.h"
#include "backend/user_session_document.h"

namespace backend::detail {
namespace {

AuthFailure authFailure(const char *code, const char *message)
{
    return AuthFailure(QString::fromLatin1(code), QString::fromLatin1(message));
}

} // namespace

// Credentials and ID tokens share this hash, a raw 32-byte digest of the UTF-8 text. Changing it
// would make the rows already stored impossible to find.
QByteArray tokenHash(const QString &token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

IssuedToken issueCredential(DocumentStore &store, const QString &uid, const QString &installation, qint64 nowMs)
{
    IssuedToken issued{randomAlphanumeric(48), 0};
    QSqlQuery &insert = store.statement(
        QStringLiteral("INSERT INTO auth_credentials (token_hash, uid, installation, created_ms) VALUES (?, ?, ?, ?)"));
    insert.bindValue(0, tokenHash(issued.token));
    insert.bindValue(1, uid);
    insert.bindValue(2, installation);
    insert.bindValue(3, nowMs);
    DocumentStore::execute(insert);
    return issued;
}

std::optional<QString> credentialOwner(DocumentStore &store, const QByteArray &credentialHash,
                                       const QString &installation)
{
    // A caller without a credential or an installation ends here as signed out, without a query.
    if (credentialHash.isEmpty() || installation.isEmpty())
        return std::nullopt;
    QSqlQuery &find = store.statement(QStringLiteral(
        "SELECT uid FROM auth_credentials WHERE token_hash = ? AND installation = ? AND revoked_ms IS NULL"));
    find.bindValue(0, credentialHash);
    find.bindValue(1, installation);
    DocumentStore::execute(find);
    std::optional<QString> uid;
    if (find.next())
        uid = find.value(0).toString();
    // The statement is the store's and outlives this call, so its result is closed here. The uid
    // is copied out first, because finish() discards the row.
    find.finish();
    return uid;
}

// The condition on revoked_ms keeps the time of the first revocation. A repeated call, or one from
// another installation, matches no row and changes nothing.
void revokeCredential(DocumentStore &store, const QByteArray &credentialHash, const QString &installation, qint64 nowMs)
{
    QSqlQuery &revoke = store.statement(QStringLiteral(
        "UPDATE auth_credentials SET revoked_ms = ? WHERE token_hash = ? AND installation = ? AND revoked_ms IS NULL"));
    revoke.bindValue(0, nowMs);
    revoke.bindValue(1, credentialHash);
    revoke.bindValue(2, installation);
    DocumentStore::execute(revoke);
}

IssuedToken issueIdToken(DocumentStore &store, const QByteArray &credentialHash, const QString &installation,
                         qint64 nowMs)
{
    IssuedToken issued{randomAlphanumeric(48), nowMs + idTokenLifetimeMs};
    // The credential is checked and the token inserted in one write transaction, so no revocation
    // can fall between the two.
    store.inWriteTransaction([&] {
        const std::optional<QString> uid = credentialOwner(store, credentialHash, installation);
        if (!uid)
            throw authFailure("user-token-expired",
                              "The user's credential is no longer valid. The user must sign in again.");
        QSqlQuery &insert = store.statement(QStringLiteral(
            "INSERT INTO auth_id_tokens (token_hash, credential_hash, uid, expires_ms) VALUES (?, ?, ?, ?)"));
        insert.bindValue(0, tokenHash(issued.token));
        insert.bindValue(1, credentialHash);
        insert.bindValue(2, *uid);
        insert.bindValue(3, issued.expiresMs);
        DocumentStore::execute(insert);
        // Tokens long past their time are of no use to anyone. Only this credential's own, and those
        // of credentials revoked: a clock that runs ahead here must not void other installations' tokens.
        QSqlQuery &prune = store.statement(QStringLiteral(
            "DELETE FROM auth_id_tokens WHERE expires_ms < ? AND (credential_hash = ? OR credential_hash IN"
            " (SELECT token_hash FROM auth_credentials WHERE revoked_ms IS NOT NULL))"));
        // A token minted at 10:00 expires at 11:00 and can be deleted after 12:00. In the hour
        // between, verifyIdToken() still finds its row and can answer that it expired instead of
        // calling it invalid.
        prune.bindValue(0, nowMs - idTokenLifetimeMs);
        prune.bindValue(1, credentialHash);
        DocumentStore::execute(prune);
    });
    return issued;
}

namespace {

// A token minted by a clock that ran ahead counts as minted now: it lives its lifetime from here,
// however far ahead that clock was. Answers its new expiry.
qint64 lifetimeFromNow(DocumentStore &store, const QString &idToken, qint64 nowMs)
{
    // The new expiry is stored as well as returned. If it were only returned, later checks would
    // keep granting a fresh hour until the real time caught up with the fast clock.
    const qint64 expiresMs = nowMs + idTokenLifetimeMs;
    QSqlQuery &shorten =
        store.statement(QStringLiteral("UPDATE auth_id_tokens SET expires_ms = ? WHERE token_hash = ?"));
    shorten.bindValue(0, expiresMs);
    shorten.bindValue(1, tokenHash(idToken));
    DocumentStore::execute(shorten);
    return expiresMs;
}

} // namespace

// The order of the checks decides which failure is reported: unknown, revoked, expired, then
// disabled. Revocation comes before the expiry is shortened, so a revoked token's row is left as
// it is.
QString verifyIdToken(DocumentStore &store, const QString &idToken, qint64 nowMs)
{
    if (idToken.isEmpty() || idToken.size() > 256)
        throw authFailure("invalid-id-token", "The provided ID token is not a valid Firebase ID token.");
    // The LEFT JOIN keeps the token's row when its account is gone. An inner join would drop it
    // and report an invalid token instead of a disabled user.
    QSqlQuery &find =
        store.statement(QStringLiteral("SELECT t.uid, t.expires_ms, c.revoked_ms, u.disabled FROM auth_id_tokens t"
                                       " JOIN auth_credentials c ON c.token_hash = t.credential_hash"
                                       " LEFT JOIN auth_users u ON u.uid = t.uid WHERE t.token_hash = ?"));
    find.bindValue(0, tokenHash(idToken));
    DocumentStore::execute(find);
    if (!find.next()) {
        find.finish();
        throw authFailure("invalid-id-token", "The provided ID token is not a valid Firebase ID token.");
    }
    const QString uid = find.value(0).toString();
    qint64 expiresMs = find.value(1).toLongLong();
    const bool revoked = !find.value(2).isNull();
    const bool disabled = find.value(3).isNull() || find.value(3).toBool(); // a deleted account counts as disabled
    find.finish();
    if (revoked)
        throw authFailure("id-token-revoked", "The Firebase ID token has been revoked.");
    // With nowMs at 1,000,000 the latest expiry a token minted by now can have is 4,600,000. A
    // later one is cut to that value, and an earlier one is left alone.
    if (expiresMs > nowMs + idTokenLifetimeMs)
        expiresMs = lifetimeFromNow(store, idToken, nowMs);
    if (nowMs > expiresMs)
        throw authFailure("id-token-expired", "The provided Firebase ID token is expired.");
    if (disabled)
        throw authFailure("user-disabled", "The user account has been disabled by an administrator.");
    return uid;
}

bool accountExists(DocumentStore &store, const QString &uid)
{
    QSqlQuery &find = store.statement(QStringLiteral("SELECT 1 FROM auth_users WHERE uid = ?"));
    find.bindValue(0, uid);
    DocumentStore::execute(find);
    const bool exists = find.next();
    find.finish();
    return exists;
}

// The callbacks hold the store by reference, so the returned caller must not be used beyond the
// store's life or off its thread. A trusted caller passes unchanged, without a credential lookup.
Caller authenticated(DocumentStore &store, Caller caller)
{
    if (caller.trusted)
        return caller;
    caller.uid = credentialOwner(store, caller.credentialHash, caller.installationId);
    caller.isActiveAdmin = {};
    caller.isAccount = [&store](const QString &uid) { return accountExists(store, uid); };
    if (caller.uid) {
        // The administrator document is read when a rule asks, not here, so the answer reflects
        // the store at that moment.
        caller.isActiveAdmin = [&store, uid = *caller.uid] {
            const DocumentRead admin = store.read({QLatin1String(rules::adminsCollection), uid});
            return rules::isActiveAdministrator(admin.document.exists, admin.document.data);
        };
    }
    return caller;
}

void afterWrite(DocumentStore &store, const Caller &caller, const QStringList &segments, const StoredState &before,
                const std::optional<QVariantMap> &after, qint64 nowMs)
{
    // Only a change to an existing session document counts: creating or deleting one revokes
    // nothing.
    if (segments.size() != 2 || segments.first() != user_sessions::collection || !before.data || !after)
        return;
    // The user is taken from the state before the write, so a write that also changes the owner
    // field still affects the user the session belonged to.
    const QString uid = user_sessions::ownerOf(*before.data);
    const bool signedOutNow = user_sessions::isSignedOut(*after) && !user_sessions::isSignedOut(*before.data);
    // An installation that signs itself out revokes nothing here, and neither does a second write
    // to a session already signed out.
    if (uid.isEmpty() || !signedOutNow || before.owner.isEmpty() || before.owner == caller.installationId)
        return;
    QSqlQuery &revoke = store.statement(QStringLiteral(
        "UPDATE auth_credentials SET revoked_ms = ? WHERE uid = ? AND installation = ? AND revoked_ms IS NULL"));
    revoke.bindValue(0, nowMs);
    revoke.bindValue(1, uid);
    revoke.bindValue(2, before.owner);
    DocumentStore::execute(revoke);
}

} // namespace backend::detail
