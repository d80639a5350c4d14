/*
 * Carries out phone and QR sign-in and keeps the installation's signed-in user, its ID token and
 * the listeners. Helpers in the unnamed namespace take a DocumentStore and run in jobs handed to
 * m_store; those jobs receive copies of what they need, and engine members change only outside
 * them. A phone sign-in goes through issueCode and then checkCodeAndSignIn, a QR sign-in through
 * redeem. Both end in becomeSignedIn, which saves the credential, replaces the current user and
 * tells the listeners. restoreSignedInUser reads the saved credential back, and signOut revokes
 * and forgets it.
 */
#include "auth_engine.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <QSqlQuery>
#include <qcoro/qcorofuture.h>

#include "backend/credentials.h"
#include "backend/document_values.h"
#include "backend/qr_session_document.h"
#include "foundation/private_file.h"
#include "backend/server_clock.h"
#include "foundation/scheduler.h"
#include "backend/secure_random.h"

namespace backend::detail {
namespace {

// Code and message are read as Latin-1, so the literals passed in must stay within that character
// set.
AuthFailure authFailure(const char *code, const char *message)
{
    return AuthFailure(QString::fromLatin1(code), QString::fromLatin1(message));
}

// The salt goes in front of the code's UTF-8 bytes. issueCode and checkCodeAndSignIn must build
// the hash the same way, or no stored code would ever match. With a salt per code, two equal codes
// get different hashes.
QByteArray codeHash(const QByteArray &salt, const QString &code)
{
    return QCryptographicHash::hash(salt + code.toUtf8(), QCryptographicHash::Sha256);
}

// Compares without stopping at the first difference, so the time taken does not tell how many
// leading bytes were right. Differences are gathered by OR: bytes 0x41 and 0x43 give 0x02, and no
// later equal byte can clear that bit. Only a difference in length returns early.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Keeps SQL NULL apart from an empty string: NULL becomes no value, while a stored empty string
// stays a present, empty one.
std::optional<QString> optionalText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toString();
}

// The column holds milliseconds since the epoch; NULL, as for an account that has never signed in,
// becomes no value rather than 1970.
std::optional<QDateTime> optionalTime(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

// An account as the store has it. The disabled flag stands beside the User because User has no
// field for it, so a caller that passes on only the user must check the flag first.
struct AccountRow
{
    User user;
    bool disabled = false;
};

// Looks an account up by one column and answers nothing when no row matches. It does not judge the
// disabled flag; that is left to the caller.
std::optional<AccountRow> findAccount(DocumentStore &store, const char *column, const QString &value)
{
    // A column name cannot be a bound parameter, so it is put into the SQL text. It must therefore
    // be a literal from this code, such as "uid" or "phone", and never input; the value itself is
    // bound.
    QSqlQuery &query = store.statement(
        QStringLiteral(
            "SELECT uid, phone, email, display_name, photo_url, email_verified, disabled, created_ms, last_sign_in_ms"
            " FROM auth_users WHERE %1 = ?")
            .arg(QLatin1String(column)));
    query.bindValue(0, value);
    DocumentStore::execute(query);
    std::optional<AccountRow> row;
    if (query.next()) {
        row.emplace();
        row->user.uid = query.value(0).toString();
        row->user.phoneNumber = optionalText(query.value(1));
        row->user.email = optionalText(query.value(2));
        row->user.displayName = optionalText(query.value(3));
        row->user.photoURL = optionalText(query.value(4));
        row->user.emailVerified = query.value(5).toBool();
        row->disabled = query.value(6).toBool();
        row->user.metadata.creationTime = optionalTime(query.value(7));
        row->user.metadata.lastSignInTime = optionalTime(query.value(8));
    }
    // Ends the read before returning, so that the statement, which belongs to the store, is not
    // left with an open result.
    query.finish();
    return row;
}

// What a caller learns about an issued code. The code itself is not part of it: it leaves
// issueCode only through the outbox.
struct SentCode
{
    QString verificationId;
    int resendToken = 0;
};

// The same answer for every limit, whether on a number, an installation or a single verification,
// so the caller cannot tell which one was reached.
AuthFailure tooManyRequests()
{
    return authFailure("too-many-requests",
                       "We have blocked all requests from this device due to unusual activity. Try again later.");
}

// How many events of kind the number had since sinceMs, and when the latest was.
struct PhoneEvents
{
    int count = 0;
    qint64 latestMs = 0;
};

// Counts strictly after sinceMs, which matches the clean-up in issueCode: that deletes events at
// or before the same limit, so no event that still counts is removed.
PhoneEvents phoneEvents(DocumentStore &store, const QString &phoneNumber, const char *kind, qint64 sinceMs)
{
    QSqlQuery &query = store.statement(QStringLiteral(
        "SELECT COUNT(*), MAX(at_ms) FROM auth_phone_events WHERE phone = ? AND kind = ? AND at_ms > ?"));
    query.bindValue(0, phoneNumber);
    query.bindValue(1, QString::fromLatin1(kind));
    query.bindValue(2, sinceMs);
    DocumentStore::execute(query);
    PhoneEvents events;
    if (query.next()) {
        events.count = query.value(0).toInt();
        // MAX over no rows is NULL and reads as 0, so latestMs means something only when count is
        // above zero.
        events.latestMs = query.value(1).toLongLong();
    }
    query.finish();
    return events;
}

// The verification id ties the event to its code, which lets a successful sign-in delete exactly
// the "sent" event of that code. It opens no transaction; both paths that use it already run in
// one, so the event stands or falls with their other writes.
void recordPhoneEvent(DocumentStore &store, const QString &phoneNumber, const char *kind, qint64 nowMs,
                      const QString &verificationId)
{
    QSqlQuery &insert = store.statement(
        QStringLiteral("INSERT INTO auth_phone_events (phone, kind, at_ms, verification) VALUES (?, ?, ?, ?)"));
    insert.bindValue(0, phoneNumber);
    insert.bindValue(1, QString::fromLatin1(kind));
    insert.bindValue(2, nowMs);
    insert.bindValue(3, verificationId);
    DocumentStore::execute(insert);
}

// A time stored by a clock that ran ahead counts as now: a machine whose clock jumped and was set
// right again gets its limits back one window later, and its codes live no longer than their
// lifetime from now. A transaction of its own, kept when the request it comes before is refused.
void countLaterTimesAsNowFor(DocumentStore &store)
{
    store.inWriteTransaction([&] {
        const qint64 nowMs = serverNowMs();
        QSqlQuery &events = store.statement(QStringLiteral("UPDATE auth_phone_events SET at_ms = ? WHERE at_ms > ?"));
        events.bindValue(0, nowMs);
        events.bindValue(1, nowMs);
        DocumentStore::execute(events);
        // No code may expire later than one issued now would. With a lifetime of five minutes and
        // the time at 12:00, a stored expiry of 12:20 becomes 12:05, while one of 12:03 is left
        // alone.
        const qint64 latestExpiry = nowMs + AuthEngine::codeLifetimeMs;
        QSqlQuery &codes =
            store.statement(QStringLiteral("UPDATE auth_verifications SET expires_ms = ? WHERE expires_ms > ?"));
        codes.bindValue(0, latestExpiry);
        codes.bindValue(1, latestExpiry);
        DocumentStore::execute(codes);
    });
}

// Guessing a code means many codes and many tries: both are counted per number over the last
// hour, whichever installation asked, and a number past either limit gets nothing until it ages
// out. A code that signed someone in reached the number's owner: it no longer counts against the
// number (signing out and in again is no abuse), while every unused code does.
void checkWrongCodeLimit(DocumentStore &store, const QString &phoneNumber, qint64 nowMs)
{
    // The test comes before the try it guards. With a limit of ten, the tenth wrong try is still
    // compared and recorded, and the next one is refused even if its code is right.
    if (phoneEvents(store, phoneNumber, "wrong", nowMs - AuthEngine::limitWindowMs).count
        >= AuthEngine::maxWrongCodesPerWindow)
        throw tooManyRequests();
}

// Who asked for a code, and for which number.
struct CodeRequest
{
    QString phoneNumber;
    QString installation;
};

// Takes no account of phone numbers, and like phoneEvents it counts strictly after sinceMs.
int installationCodes(DocumentStore &store, const QString &installation, qint64 sinceMs)
{
    QSqlQuery &query = store.statement(
        QStringLiteral("SELECT COUNT(*) FROM auth_installation_events WHERE installation = ? AND at_ms > ?"));
    query.bindValue(0, installation);
    query.bindValue(1, sinceMs);
    DocumentStore::execute(query);
    const int count = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return count;
}

// One installation asking codes for ever new numbers is held as a number is: its unused codes of
// the last hour are counted whichever number they went to.
void checkSendLimits(DocumentStore &store, const CodeRequest &request, qint64 nowMs)
{
    checkWrongCodeLimit(store, request.phoneNumber, nowMs);
    const PhoneEvents sent = phoneEvents(store, request.phoneNumber, "sent", nowMs - AuthEngine::limitWindowMs);
    // The count is tested first because latestMs is 0 when nothing was sent. With a gap of 30
    // seconds, a code sent at 12:00:00 blocks the number until 12:00:30, when the difference is no
    // longer below the gap and the request passes.
    if (sent.count >= AuthEngine::maxCodesPerWindow
        || (sent.count > 0 && nowMs - sent.latestMs < AuthEngine::minCodeGapMs))
        throw tooManyRequests();
    if (installationCodes(store, request.installation, nowMs - AuthEngine::limitWindowMs)
        >= AuthEngine::maxCodesPerInstallationWindow)
        throw tooManyRequests();
}

// Writes one event for the number and one for the installation under the same verification id, so
// that checkCodeAndSignIn can take both back once the code has been used.
void recordSentCode(DocumentStore &store, const CodeRequest &request, qint64 nowMs, const QString &verificationId)
{
    recordPhoneEvent(store, request.phoneNumber, "sent", nowMs, verificationId);
    QSqlQuery &insert = store.statement(
        QStringLiteral("INSERT INTO auth_installation_events (installation, at_ms, verification) VALUES (?, ?, ?)"));
    insert.bindValue(0, request.installation);
    insert.bindValue(1, nowMs);
    insert.bindValue(2, verificationId);
    DocumentStore::execute(insert);
}

// The outbox keeps the lines of codes that can still be used; older ones (the oldest come first)
// are dropped, and a leading line whose time cannot be read with them. Sending only appends: the
// file is read and rewritten at most once a code lifetime, whoever sends how much (the time of
// the last pass is the store's, for every installation; one later than now counts as now).
void pruneOutbox(DocumentStore &store, const QString &outboxFile, qint64 nowMs)
{
    QSqlQuery &last = store.statement(QStringLiteral("SELECT value FROM meta WHERE name = 'outbox_pruned_ms'"));
    DocumentStore::execute(last);
    // With no entry yet, there is no last pass and the file is looked at now.
    const std::optional<qint64> prunedMs =
        last.next() ? std::optional<qint64>(last.value(0).toLongLong()) : std::nullopt;
    last.finish();
    // Skips only when the last pass lies in the past and less than a lifetime ago. Without the
    // first comparison, a time left by a clock that ran ahead would make the difference negative
    // and put the clean-up off until the clock caught up.
    if (prunedMs && *prunedMs <= nowMs && nowMs - *prunedMs < AuthEngine::codeLifetimeMs)
        return;
    // The pass is marked before the file is read, so a missing or empty outbox also counts as a
    // pass and is not opened again for every code.
    QSqlQuery &mark =
        store.statement(QStringLiteral("INSERT OR REPLACE INTO meta (name, value) VALUES ('outbox_pruned_ms', ?)"));
    mark.bindValue(0, nowMs);
    DocumentStore::execute(mark);

    const std::optional<QByteArray> text = platform::readFile(outboxFile);
    if (!text || text->isEmpty())
        return;
    // Offset of the first line to keep. For example, at 12:05:30 with a five-minute lifetime, a
    // line of 12:00:00 ended at 12:05:00 and is skipped, while one of 12:04:00 lasts until
    // 12:09:00 and stops the loop; everything from there on stays unread and unchanged.
    qsizetype keepFrom = 0;
    while (keepFrom < text->size()) {
        const qsizetype end = text->indexOf('\n', keepFrom);
        const qsizetype lineEnd = end < 0 ? text->size() : end;
        const QByteArray line = text->mid(keepFrom, lineEnd - keepFrom);
        const QDateTime sentAt =
            QDateTime::fromString(QString::fromUtf8(line.left(line.indexOf('\t'))), Qt::ISODateWithMs);
        if (sentAt.isValid() && sentAt.toMSecsSinceEpoch() + AuthEngine::codeLifetimeMs >= nowMs)
            break;
        // A last line without a line break has no next line, so the offset goes to the end of the
        // text and the loop ends.
        keepFrom = end < 0 ? text->size() : end + 1;
    }
    // Nothing is rewritten when the first line is still usable. When no line is, the rest is empty
    // and the file is emptied.
    if (keepFrom > 0 && !platform::writePrivateFile(outboxFile, text->mid(keepFrom)))
        throw authFailure("internal-error", "The SMS outbox could not be cleaned.");
}

// Stores a new code for the number (replacing the one a valid resend token names) and writes it
// to the outbox, within the number's and the installation's limits. Only the code's salted hash
// is kept in the store; verifications, limit events and outbox lines that no longer matter go on
// the way.
SentCode issueCode(DocumentStore &store, const QString &outboxFile, const CodeRequest &request,
                   std::optional<int> resendToken)
{
    const QString &phoneNumber = request.phoneNumber;
    const QString code = randomDigits(6);
    const QByteArray salt = randomBytes(16);
    // The verification id and the resend token are drawn here and stored below with the code. The
    // id finds the row at sign-in; the token only serves to replace this code with a newer one.
    SentCode sent{randomAlphanumeric(40), randomPositiveInt()};
    // Comes first and in a transaction of its own, because the clean-up and the limits below
    // compare stored times with now and would misjudge those that lie ahead.
    countLaterTimesAsNowFor(store);
    store.inWriteTransaction([&] {
        const qint64 nowMs = serverNowMs();
        // A row is deleted only once its expiry is past, and checkCodeAndSignIn accepts a code up
        // to and including that moment, so no usable code is removed. After this, its id is
        // unknown and signing in with it gives "invalid-verification-id" instead of
        // "session-expired".
        QSqlQuery &expired = store.statement(QStringLiteral("DELETE FROM auth_verifications WHERE expires_ms < ?"));
        expired.bindValue(0, nowMs);
        DocumentStore::execute(expired);
        for (const char *table : {"auth_phone_events", "auth_installation_events"}) {
            QSqlQuery &aged =
                store.statement(QStringLiteral("DELETE FROM %1 WHERE at_ms <= ?").arg(QLatin1String(table)));
            aged.bindValue(0, nowMs - AuthEngine::limitWindowMs);
            DocumentStore::execute(aged);
        }
        pruneOutbox(store, outboxFile, nowMs);

        checkSendLimits(store, request, nowMs);
        // A resend is recorded like a first request, so a resend token gives no way around the gap
        // or the hourly limits.
        recordSentCode(store, request, nowMs, sent.verificationId);
        // Only a pending code of the same number with this token is replaced. A token that matches
        // nothing changes no row, and the new code is issued all the same, next to the older ones.
        if (resendToken) {
            QSqlQuery &replace =
                store.statement(QStringLiteral("UPDATE auth_verifications SET state = 'replaced' WHERE phone = ? AND "
                                               "resend_token = ? AND state = 'pending'"));
            replace.bindValue(0, phoneNumber);
            replace.bindValue(1, *resendToken);
            DocumentStore::execute(replace);
        }
        QSqlQuery &insert = store.statement(QStringLiteral(
            "INSERT INTO auth_verifications (id, phone, code_hash, salt, expires_ms, failed_tries, state, resend_token,"
            " created_ms) VALUES (?, ?, ?, ?, ?, 0, 'pending', ?, ?)"));
        // From here the code exists only as its salted hash and in the outbox line written below.
        // The row starts as 'pending' with no failed tries, the one state in which
        // checkCodeAndSignIn accepts it.
        insert.bindValue(0, sent.verificationId);
        insert.bindValue(1, phoneNumber);
        insert.bindValue(2, codeHash(salt, code));
        insert.bindValue(3, salt);
        insert.bindValue(4, nowMs + AuthEngine::codeLifetimeMs);
        insert.bindValue(5, sent.resendToken);
        insert.bindValue(6, nowMs);
        DocumentStore::execute(insert);
        const QString nowText = QDateTime::fromMSecsSinceEpoch(nowMs).toString(Qt::ISODateWithMs);
        // Delivery is the last step inside the transaction. A failed append throws from there, so
        // the code and its limit events are given up together instead of counting a code nobody
        // received. The fields are separated by tabs, with the time first, where pruneOutbox reads
        // it.
        if (!platform::appendPrivateLine(
                outboxFile, (nowText + QLatin1Char('\t') + phoneNumber + QLatin1Char('\t') + code).toUtf8()))
            throw authFailure("internal-error", "The SMS could not be delivered to the outbox.");
    });
    return sent;
}

// The outcome of a sign-in on its way from the store job to becomeSignedIn. The credential is the
// token itself, which is needed to write the installation's file.
struct SignInResult
{
    User user;
    bool isNewUser = false;
    QString credential;
};

// Updates the row and the User in hand with the same time, so the user given to the caller agrees
// with the store without a second read.
void touchLastSignIn(DocumentStore &store, User &user, qint64 nowMs)
{
    QSqlQuery &touch = store.statement(QStringLiteral("UPDATE auth_users SET last_sign_in_ms = ? WHERE uid = ?"));
    touch.bindValue(0, nowMs);
    touch.bindValue(1, user.uid);
    DocumentStore::execute(touch);
    user.metadata.lastSignInTime = QDateTime::fromMSecsSinceEpoch(nowMs);
}

// Checks a code and, when it is right, finds or creates the number's account, spends the code and
// issues a credential, all in one write transaction. Two attempts with the same code therefore
// cannot both succeed: the later one finds the state 'used'.
SignInResult checkCodeAndSignIn(DocumentStore &store, const PhoneAuthCredential &credential,
                                const QString &installation)
{
    // Carries a wrong code out of the transaction. Throwing inside would undo the counting of the
    // failed try, and the limits on guessing would never be reached.
    bool wrongCode = false;
    SignInResult result;
    countLaterTimesAsNowFor(store);
    store.inWriteTransaction([&] {
        const qint64 nowMs = serverNowMs();
        QSqlQuery &find = store.statement(QStringLiteral(
            "SELECT phone, code_hash, salt, expires_ms, failed_tries, state FROM auth_verifications WHERE id = ?"));
        find.bindValue(0, credential.verificationId);
        DocumentStore::execute(find);
        if (!find.next()) {
            find.finish();
            throw authFailure("invalid-verification-id",
                              "The verification ID used to create the phone auth credential is invalid.");
        }
        // The values are copied out before finish(), since the row cannot be read after it.
        const QString phone = find.value(0).toString();
        const QByteArray hash = find.value(1).toByteArray();
        const QByteArray salt = find.value(2).toByteArray();
        const qint64 expiresMs = find.value(3).toLongLong();
        const int failedTries = find.value(4).toInt();
        const QString state = find.value(5).toString();
        find.finish();

        // Codes that were used or replaced get the same answer as codes past their time. The exact
        // millisecond of expiry still counts as valid.
        if (state != QLatin1String("pending") || nowMs > expiresMs)
            throw authFailure("session-expired",
                              "The sms code has expired. Please re-send the verification code to try again.");
        // The limit of this one code, apart from the number's hourly limit below. With five
        // allowed, the fifth wrong try is still compared; after it even the right code is refused.
        if (failedTries >= AuthEngine::maxWrongCodes)
            throw tooManyRequests();
        // Tested before the comparison, so a number that is over its limit does not learn whether
        // this code would have been right.
        checkWrongCodeLimit(store, phone, nowMs);
        if (!sameBytes(hash, codeHash(salt, credential.smsCode))) {
            QSqlQuery &count = store.statement(
                QStringLiteral("UPDATE auth_verifications SET failed_tries = failed_tries + 1 WHERE id = ?"));
            count.bindValue(0, credential.verificationId);
            DocumentStore::execute(count);
            // The try is counted twice on purpose: on the verification for the limit per code, and
            // as an event of the number, so that asking for a new code does not reset the hourly
            // count.
            recordPhoneEvent(store, phone, "wrong", nowMs, credential.verificationId);
            wrongCode = true; // committed, then reported
            return;
        }

        std::optional<AccountRow> account = findAccount(store, "phone", phone);
        // Thrown before the code is marked as used, so a disabled account does not spend it.
        if (account && account->disabled)
            throw authFailure("user-disabled", "The user account has been disabled by an administrator.");
        // The first sign-in of a number makes its account. Lookup and insert share the write
        // transaction, so another sign-in cannot create the same number's account in between.
        if (!account) {
            account.emplace();
            account->user.uid = randomAlphanumeric(28);
            account->user.phoneNumber = phone;
            account->user.metadata.creationTime = QDateTime::fromMSecsSinceEpoch(nowMs);
            QSqlQuery &create =
                store.statement(QStringLiteral("INSERT INTO auth_users (uid, phone, created_ms) VALUES (?, ?, ?)"));
            create.bindValue(0, account->user.uid);
            create.bindValue(1, phone);
            create.bindValue(2, nowMs);
            DocumentStore::execute(create);
            result.isNewUser = true;
        }
        // From now on the state is no longer 'pending', and any further attempt with this id ends
        // in "session-expired".
        QSqlQuery &used = store.statement(QStringLiteral("UPDATE auth_verifications SET state = 'used' WHERE id = ?"));
        used.bindValue(0, credential.verificationId);
        DocumentStore::execute(used);
        // Also lifts the gap between two codes: with the "sent" event gone, the number can ask for
        // a new code right after this sign-in. The "wrong" events stay, so a success does not
        // clear earlier failed tries.
        QSqlQuery &delivered =
            store.statement(QStringLiteral("DELETE FROM auth_phone_events WHERE kind = 'sent' AND verification = ?"));
        delivered.bindValue(0, credential.verificationId);
        DocumentStore::execute(delivered);
        QSqlQuery &deliveredHere =
            store.statement(QStringLiteral("DELETE FROM auth_installation_events WHERE verification = ?"));
        deliveredHere.bindValue(0, credential.verificationId);
        DocumentStore::execute(deliveredHere);
        touchLastSignIn(store, account->user, nowMs);
        result.user = account->user;
        // Issued last, once the account row exists and the code is spent, and for this
        // installation only.
        result.credential = issueCredential(store, account->user.uid, installation, nowMs).token;
    });
    if (wrongCode)
        throw authFailure("invalid-verification-code",
                          "The verification code from SMS/TOTP is invalid. Please check and enter the correct "
                          "verification code again.");
    return result;
}

// Refusals of a QR login share one code; only the message tells them apart.
AuthFailure redemptionFailure(const char *message)
{
    return authFailure("invalid-custom-token", message);
}

// The trusted side of a QR login, as server code that mints a custom token would judge it: the
// request was made by this installation, approved, is not expired by server time, was never
// redeemed, and the secret's hash is the one the request stored. Answers the approver's uid.
QString checkRedemption(const StoredState &before, const QString &installation, const QString &secret, qint64 nowMs)
{
    if (!before.data)
        throw redemptionFailure("The login request does not exist.");
    const qr_sessions::SessionDocument request = qr_sessions::SessionDocument::fromDocument(QString(), *before.data);
    // An empty owner is refused by itself, because it would otherwise equal an empty installation
    // id. Ownership comes before the other tests, so another installation learns nothing about the
    // state of the request.
    if (before.owner.isEmpty() || before.owner != installation)
        throw redemptionFailure("The login request was made by another installation.");
    if (request.status != qr_sessions::Status::approved)
        throw redemptionFailure("The login request has not been approved.");
    if (request.redeemed)
        throw redemptionFailure("The login request has already been used.");
    const std::optional<qint64> expiration = qr_sessions::millisecondsIn(*before.data, qr_sessions::keyExpirationTime);
    // A request without a readable expiry counts as expired. As with codes, the exact moment of
    // expiry still passes.
    if (!expiration || nowMs > *expiration)
        throw redemptionFailure("The login request has expired.");
    // The request stores the hash as hex text: 64 digits give the 32 bytes required below. The
    // length is checked because decoding skips characters that are not hex and would turn a
    // damaged value into a shorter one.
    const QByteArray stored = QByteArray::fromHex(request.secretHash.toLatin1());
    if (secret.isEmpty() || stored.size() != 32 || !sameBytes(stored, tokenHash(secret)))
        throw redemptionFailure("The login secret does not match the request.");
    if (request.approvedBy.isEmpty())
        throw redemptionFailure("The login request names no approver.");
    return request.approvedBy;
}

// Works in two steps: the write that marks the request as redeemed, guarded by checkRedemption,
// and then a transaction that signs the approver in. The mark comes first, so no credential is
// issued for a request that could not be marked.
SignInResult redeem(DocumentStore &store, const QString &sessionId, const QString &secret, const QString &installation)
{
    WriteRequest request;
    request.segments = QStringList{qr_sessions::collection, sessionId};
    request.mode = WriteMode::Update;
    request.data = normalizeWrite(qr_sessions::redemptionFields(), WriteKind::Update);
    // The write is made as trusted code and not with the rights of a client; what the installation
    // may do here is decided by the precondition alone.
    request.caller.trusted = true;
    request.caller.installationId = installation;
    QString uid;
    qint64 nowMs = 0;
    // Hands the approver and the time of the check out to the steps below. Inside this lambda
    // serverNowMs is the parameter, the time given by the store, and not the function of the same
    // name. It refers to local variables, so the request must not outlive this function.
    request.precondition = [&](const StoredState &before, qint64 serverNowMs) {
        uid = checkRedemption(before, installation, secret, serverNowMs);
        nowMs = serverNowMs;
    };
    try {
        store.write(request); // marks it redeemed: a second redemption finds redeemedAt
    } catch (const AuthFailure &) {
        // The refusals of checkRedemption already have their final form and pass unchanged; only
        // the store's own "not-found" is translated below.
        throw;
    } catch (const BackendFailure &failure) {
        if (failure.code() == QLatin1String("not-found"))
            throw redemptionFailure("The login request does not exist.");
        throw;
    }
    SignInResult result;
    store.inWriteTransaction([&] {
        // The approver is looked up now because the request holds only a uid, and the account may
        // have been deleted or disabled since the approval.
        std::optional<AccountRow> account = findAccount(store, "uid", uid);
        if (!account)
            throw authFailure(
                "user-not-found",
                "There is no user record corresponding to this identifier. The user may have been deleted.");
        if (account->disabled)
            throw authFailure("user-disabled", "The user account has been disabled by an administrator.");
        // Uses the time at which the request was judged, so the sign-in time and the credential
        // agree with that check.
        touchLastSignIn(store, account->user, nowMs);
        result.user = account->user;
        result.credential = issueCredential(store, uid, installation, nowMs).token;
    });
    return result;
}

} // namespace

// Only takes over its parts and reads no file: nobody is signed in until restoreSignedInUser or a
// sign-in has finished.
AuthEngine::AuthEngine(std::shared_ptr<StoreThread> store, QString signedInUserFile, QString smsOutboxFile,
                       QString installationId)
    : m_store(std::move(store)), m_userFile(std::move(signedInUserFile)), m_outboxFile(std::move(smsOutboxFile)),
      m_installationId(std::move(installationId))
{
}

// Accepts "+" and 8 to 15 digits, the first not 0. The accounts and the limits are keyed by the
// result, so a number must go through here before it is stored or compared.
std::optional<QString> AuthEngine::canonicalPhoneNumber(const QString &phoneNumber)
{
    static const QRegularExpression e164(QRegularExpression::anchoredPattern(QStringLiteral("\\+[1-9][0-9]{7,14}")));
    // A Turkish number written with its national "0" after the country code (as "+90" in front
    // of "0555 ..." gives it) is the same number as without it: one account, one set of limits.
    static const QLatin1String turkey("+90");
    QString canonical = phoneNumber;
    // Takes out the one character after "+90": "+9005551112233" becomes "+905551112233".
    if (canonical.startsWith(turkey) && canonical.mid(turkey.size()).startsWith(QLatin1Char('0')))
        canonical.remove(turkey.size(), 1);
    // Only one "0" is removed. "+90005551112233" becomes "+9005551112233", which still has a zero
    // after the country code and is refused, though the general pattern would accept it.
    if (!e164.match(canonical).hasMatch()
        || (canonical.startsWith(turkey) && canonical.mid(turkey.size()).startsWith(u'0')))
        return std::nullopt;
    return canonical;
}

// Empty when there is no credential, which signOut takes as nothing to revoke. idToken compares
// this value before and after waiting to notice that the sign-in has changed.
QByteArray AuthEngine::credentialHash() const
{
    return m_credential.isEmpty() ? QByteArray() : tokenHash(m_credential);
}

// Like the other static coroutines here, it takes the engine as a shared pointer by value: the
// coroutine keeps it, so the engine stays alive while the store works.
QCoro::Task<void> AuthEngine::restoreSignedInUser(std::shared_ptr<AuthEngine> engine)
{
    const std::optional<QByteArray> text = platform::readFile(engine->m_userFile);
    if (!text)
        co_return;
    // Anything but a credential the stand-in issued to this installation (an old file naming a
    // uid, a revoked token, another installation's file copied here) signs nobody in.
    const QString credential = QJsonDocument::fromJson(*text).object().value(QStringLiteral("credential")).toString();
    std::optional<User> user;
    if (!credential.isEmpty()) {
        const QByteArray hash = tokenHash(credential);
        QFuture<std::optional<User>> pending = engine->m_store->run<std::optional<User>>(
            [hash, installation = engine->m_installationId](DocumentStore &store) {
                std::optional<User> found;
                // The credential must belong to this installation and its account must still
                // exist; if either fails, the user stays empty. The user is read afresh from the
                // store, because the file holds nothing but the credential.
                if (const std::optional<QString> uid = credentialOwner(store, hash, installation))
                    if (const std::optional<AccountRow> account = findAccount(store, "uid", *uid))
                        found = account->user;
                return found;
            });
        user = co_await pending;
    }
    if (!user) {
        // A file that signs nobody in is removed, so the next start does not check it again.
        QFile::remove(engine->m_userFile);
        co_return;
    }
    // Set directly and not through becomeSignedIn: the file already holds this credential, and
    // this is not a new sign-in to announce.
    engine->m_current = user;
    engine->m_credential = credential;
}

// With a user, writes the credential; without one, removes the file. It leaves the members alone,
// so callers have to change them as well.
void AuthEngine::storeSignedInUser(const std::optional<User> &user, const QString &credential)
{
    if (!user) {
        // A missing file is fine, as there is nothing to forget. Its existence is asked first
        // because removing a file that is not there also reports failure.
        if (QFile::exists(m_userFile) && !QFile::remove(m_userFile))
            throw authFailure("internal-error", "The signed-in user could not be forgotten on this installation.");
        return;
    }
    const QByteArray text =
        QJsonDocument(QJsonObject{{QStringLiteral("credential"), credential}}).toJson(QJsonDocument::Compact);
    if (!platform::writePrivateFile(m_userFile, text))
        throw authFailure("internal-error", "The signed-in user could not be stored on this installation.");
}

// The one place where a new sign-in takes effect, used by both kinds of sign-in.
void AuthEngine::becomeSignedIn(const User &user, const QString &credential)
{
    // The file is written first: if that throws, the members still describe the previous user and
    // no listener has been told of a sign-in that did not last.
    storeSignedInUser(user, credential);
    m_current = user;
    m_credential = credential;
    // The cached ID token was issued for the earlier credential, and idToken would otherwise hand
    // it out for the new user until it ran out.
    m_idToken.clear();
    m_idTokenExpiresMs = 0;
    // Last, because listeners may ask for the current user or a token from inside their callback.
    notifyAll();
}

QCoro::Task<void> AuthEngine::verifyPhoneNumber(std::shared_ptr<AuthEngine> engine, QString phoneNumber,
                                                PhoneVerificationCallbacks callbacks, qint64 timeoutMs,
                                                std::optional<int> forceResendingToken)
{
    // Remembered now because the guarded pointer is null both when no context was given and when
    // it has been destroyed since. Only the second case must silence the callbacks.
    const bool hasContext = !callbacks.context.isNull();
    auto contextAlive = [&callbacks, hasContext] { return !hasContext || callbacks.context; };

    const std::optional<QString> canonical = canonicalPhoneNumber(phoneNumber);
    if (!canonical) {
        if (callbacks.verificationFailed && contextAlive())
            callbacks.verificationFailed(authFailure(
                "invalid-phone-number",
                "The format of the phone number provided is incorrect. Please enter the phone number in a format that "
                "can be parsed into E.164 format. E.164 phone numbers are written in the format "
                "[+][country code][subscriber number including area code]."));
        co_return;
    }

    // The job gets copies of the paths and ids and does not touch the engine, whose members belong
    // to the calling side.
    QFuture<SentCode> pending =
        engine->m_store->run<SentCode>([outbox = engine->m_outboxFile, installation = engine->m_installationId,
                                        number = *canonical, forceResendingToken](DocumentStore &store) {
            return issueCode(store, outbox, {number, installation}, forceResendingToken);
        });
    std::optional<SentCode> issued;
    std::optional<AuthFailure> refused;
    try {
        // Only "too-many-requests" becomes a callback. Other failures, such as an outbox that
        // cannot be written, leave through the task to whoever awaits it.
        issued = co_await pending;
    } catch (const AuthFailure &failure) {
        if (failure.code() != QLatin1String("too-many-requests"))
            throw;
        refused = failure;
    }
    // Reported here and not in the handler, so the callback runs after the exception has been
    // dealt with.
    if (refused) {
        // The hosted service reports a refused number as a failed verification, not a failed call.
        if (callbacks.verificationFailed && contextAlive())
            callbacks.verificationFailed(*refused);
        co_return;
    }
    const SentCode sent = *issued;

    if (callbacks.codeSent && contextAlive())
        callbacks.codeSent(sent.verificationId, sent.resendToken);
    // A negative timeout turns this event off; zero asks for it without delay. Nothing here
    // cancels the timer when the code is used earlier, so the callback must cope with a
    // verification that is already finished.
    if (callbacks.codeAutoRetrievalTimeout && timeoutMs >= 0) {
        core::scheduler().singleShot(timeoutMs, callbacks.context.data(),
                                     [onTimeout = callbacks.codeAutoRetrievalTimeout, context = callbacks.context,
                                      hasContext, id = sent.verificationId] {
                                         if (!hasContext || context)
                                             onTimeout(id);
                                     });
    }
}

QCoro::Task<UserCredential> AuthEngine::signIn(std::shared_ptr<AuthEngine> engine, PhoneAuthCredential credential)
{
    // Empty input is refused before the store is asked, so it costs none of the tries a code
    // allows.
    if (credential.verificationId.isEmpty())
        throw authFailure("missing-verification-id",
                          "The phone auth credential was created with an empty verification ID.");
    if (credential.smsCode.isEmpty())
        throw authFailure("missing-verification-code",
                          "The phone auth credential was created with an empty SMS verification code.");

    QFuture<SignInResult> pending =
        engine->m_store->run<SignInResult>([credential, installation = engine->m_installationId](DocumentStore &store) {
            return checkCodeAndSignIn(store, credential, installation);
        });
    const SignInResult result = co_await pending;

    // Only after the store has committed the sign-in. A wrong code throws at the await above and
    // leaves the user who was signed in before untouched.
    engine->becomeSignedIn(result.user, result.credential);
    co_return UserCredential{result.user, AdditionalUserInfo{result.isNewUser, QStringLiteral("phone")}, credential};
}

// Asks the store for the current user's account again. A failure changes nothing here: a deleted
// or disabled user stays the current one until signOut, and listeners are not called for a refresh
// either.
QCoro::Task<void> AuthEngine::reload(std::shared_ptr<AuthEngine> engine)
{
    if (!engine->m_current)
        throw authFailure("no-current-user", "No user currently signed in.");
    const QString uid = engine->m_current->uid;
    const QByteArray hash = engine->credentialHash();
    QFuture<std::optional<AccountRow>> pending = engine->m_store->run<std::optional<AccountRow>>(
        [uid, hash, installation = engine->m_installationId](DocumentStore &store) {
            // No owner at all, as after a revocation, also differs from uid, so both cases end
            // here.
            if (credentialOwner(store, hash, installation) != uid)
                throw authFailure("user-token-expired",
                                  "The user's credential is no longer valid. The user must sign in again.");
            return findAccount(store, "uid", uid);
        });
    const std::optional<AccountRow> account = co_await pending;
    if (!account)
        throw authFailure("user-not-found",
                          "There is no user record corresponding to this identifier. The user may have been deleted.");
    if (account->disabled)
        throw authFailure("user-disabled", "The user account has been disabled by an administrator.");
    // While the store worked, the user may have signed out or another may have signed in; the
    // answer is then about someone else and is dropped.
    if (engine->m_current && engine->m_current->uid == uid)
        engine->m_current = account->user;
}

// The store is asked to revoke the credential first, as its hash is needed for that and the
// members are cleared afterwards.
QCoro::Task<void> AuthEngine::signOut(std::shared_ptr<AuthEngine> engine)
{
    const QByteArray hash = engine->credentialHash();
    if (!hash.isEmpty()) {
        try {
            const qint64 nowMs = serverNowMs();
            QFuture<void> revoking = engine->m_store->run<void>(
                [hash, nowMs, installation = engine->m_installationId](DocumentStore &store) {
                    revokeCredential(store, hash, installation, nowMs);
                });
            co_await revoking;
        } catch (const std::exception &) {
            // Signed out here all the same; the credential stays in the store, unknown to anyone.
        }
    }
    engine->m_credential.clear();
    engine->m_idToken.clear();
    engine->storeSignedInUser(std::nullopt);
    // Remembered before the reset so that a second signOut calls no listener. The reset comes
    // before notifyAll, which reads m_current for what it delivers.
    const bool wasSignedIn = engine->m_current.has_value();
    engine->m_current.reset();
    if (wasSignedIn)
        engine->notifyAll();
    co_return;
}

// Changes only the flag. Both kinds of sign-in and reload test it; the engine's current user is
// not touched. A uid without an account matches no row and is no failure.
QCoro::Task<void> AuthEngine::setDisabled(std::shared_ptr<AuthEngine> engine, QString uid, bool disabled)
{
    QFuture<void> pending = engine->m_store->run<void>([uid, disabled](DocumentStore &store) {
        QSqlQuery &update = store.statement(QStringLiteral("UPDATE auth_users SET disabled = ? WHERE uid = ?"));
        update.bindValue(0, disabled ? 1 : 0);
        update.bindValue(1, uid);
        DocumentStore::execute(update);
    });
    co_await pending;
}

QCoro::Task<void> AuthEngine::createUser(std::shared_ptr<AuthEngine> engine, QString uid, QString phoneNumber)
{
    // Uids end up in document ids and chat ids: no "/" and none of the characters they escape.
    static const QRegularExpression uidPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,28}")));
    if (!uidPattern.match(uid).hasMatch())
        throw authFailure("invalid-uid",
                          "The uid must be a non-empty string with at most 28 letters, digits, '_' or '-'.");
    const std::optional<QString> canonical = canonicalPhoneNumber(phoneNumber);
    if (!canonical)
        throw authFailure("invalid-phone-number",
                          "The phone number must be a non-empty E.164 standard compliant identifier string.");
    const qint64 nowMs = core::scheduler().nowMs();
    QFuture<void> pending = engine->m_store->run<void>([uid, phoneNumber = *canonical, nowMs](DocumentStore &store) {
        // Both lookups and the insert form one transaction, so no other writer can take the uid or
        // the number between the check and the insert.
        store.inWriteTransaction([&] {
            if (findAccount(store, "uid", uid))
                throw authFailure("uid-already-exists", "The user with the provided uid already exists.");
            if (findAccount(store, "phone", phoneNumber))
                throw authFailure("phone-number-already-exists",
                                  "The user with the provided phone number already exists.");
            QSqlQuery &create =
                store.statement(QStringLiteral("INSERT INTO auth_users (uid, phone, created_ms) VALUES (?, ?, ?)"));
            create.bindValue(0, uid);
            create.bindValue(1, phoneNumber);
            create.bindValue(2, nowMs);
            DocumentStore::execute(create);
        });
    });
    co_await pending;
}

// Deleting an unknown uid also completes normally. The current user here stays as it is until
// reload finds the account gone, and a later sign-in with the same number creates an account with
// a new uid.
QCoro::Task<void> AuthEngine::deleteUser(std::shared_ptr<AuthEngine> engine, QString uid)
{
    QFuture<void> pending = engine->m_store->run<void>([uid](DocumentStore &store) {
        QSqlQuery &remove = store.statement(QStringLiteral("DELETE FROM auth_users WHERE uid = ?"));
        remove.bindValue(0, uid);
        DocumentStore::execute(remove);
    });
    co_await pending;
}

// A disabled account is returned like any other, and User has nothing to show it.
QCoro::Task<std::optional<User>> AuthEngine::findUser(std::shared_ptr<AuthEngine> engine, QString uid)
{
    QFuture<std::optional<User>> pending = engine->m_store->run<std::optional<User>>([uid](DocumentStore &store) {
        const std::optional<AccountRow> account = findAccount(store, "uid", uid);
        return account ? std::optional<User>(account->user) : std::nullopt;
    });
    const std::optional<User> user = co_await pending;
    co_return user;
}

// Answers the cached token while it is fresh and otherwise has a new one issued for the current
// credential.
QCoro::Task<QString> AuthEngine::idToken(std::shared_ptr<AuthEngine> engine, bool forceRefresh)
{
    if (!engine->m_current || engine->m_credential.isEmpty())
        throw authFailure("no-current-user", "No user currently signed in.");
    constexpr qint64 refreshMarginMs = 5 * 60 * 1000;
    // A token that expires later than a new one would was minted by a clock that ran ahead: the
    // store holds it to its lifetime from now, so it is replaced rather than kept past that.
    const qint64 checkedAt = serverNowMs();
    // With a one-hour lifetime, a token that expires at 12:00 is used at 11:54, since 11:59 is
    // before 12:00, but replaced from 11:55 on. At 10:59 it would also be replaced, because a
    // token issued then could last no longer than 11:59.
    const bool fresh = checkedAt + refreshMarginMs < engine->m_idTokenExpiresMs
        && engine->m_idTokenExpiresMs <= checkedAt + idTokenLifetimeMs;
    if (!forceRefresh && !engine->m_idToken.isEmpty() && fresh)
        co_return engine->m_idToken;
    const QByteArray hash = engine->credentialHash();
    const qint64 nowMs = serverNowMs();
    QFuture<IssuedToken> pending =
        engine->m_store->run<IssuedToken>([hash, nowMs, installation = engine->m_installationId](DocumentStore &store) {
            return issueIdToken(store, hash, installation, nowMs);
        });
    const IssuedToken issued = co_await pending;
    // Cached only if the same credential is still in place. After a sign-out or a new sign-in
    // during the wait, the token still goes to the caller who asked, but must not be kept for the
    // next user.
    if (engine->credentialHash() == hash) {
        engine->m_idToken = issued.token;
        engine->m_idTokenExpiresMs = issued.expiresMs;
    }
    co_return issued.token;
}

QCoro::Task<QString> AuthEngine::verifyIdToken(std::shared_ptr<AuthEngine> engine, QString idToken)
{
    QFuture<QString> pending = engine->m_store->run<QString>(
        [idToken](DocumentStore &store) { return detail::verifyIdToken(store, idToken, serverNowMs()); });
    const QString uid = co_await pending;
    co_return uid;
}

// Redeems the request in the store and then takes the same path as a phone sign-in. The checks are
// in redeem; a refusal throws at the await and leaves the present user signed in.
QCoro::Task<UserCredential> AuthEngine::redeemQrApproval(std::shared_ptr<AuthEngine> engine, QString sessionId,
                                                         QString secret)
{
    QFuture<SignInResult> pending = engine->m_store->run<SignInResult>(
        [sessionId, secret, installation = engine->m_installationId](DocumentStore &store) {
            return redeem(store, sessionId, secret, installation);
        });
    const SignInResult result = co_await pending;
    engine->becomeSignedIn(result.user, result.credential);
    // No phone code was involved, so the id and the code stay empty and the provider reads
    // "custom". The user is never new, because redeem requires an existing account.
    PhoneAuthCredential none;
    none.providerId = none.signInMethod = QStringLiteral("custom");
    co_return UserCredential{result.user, AdditionalUserInfo{false, QStringLiteral("custom")}, none};
}

// Registers first and delivers later: onChange is not called from within this method, so the
// caller has the id before the first event.
quint64 AuthEngine::addListener(const QObject *context, StateHandler onChange)
{
    const quint64 id = m_nextId++;
    // Whether a context was given is stored beside the guarded pointer, because a null pointer
    // alone cannot tell "none" from "destroyed".
    m_listeners.emplace(id, Listener{context, context != nullptr, false, std::move(onChange)});
    if (context)
        connect(context, &QObject::destroyed, this, [this, id] { removeListener(id); });
    // The current state arrives on the next turn of the event loop, as the hosted client does it.
    QMetaObject::invokeMethod(
        this, [this, id] { deliver(id); }, Qt::QueuedConnection);
    return id;
}

// An id that is unknown or already removed is ignored. This matters because the registration and
// the destruction of the context may both remove the same listener.
void AuthEngine::removeListener(quint64 id)
{
    m_listeners.erase(id);
}

// The queued first delivery to one listener. It does nothing when the listener was removed in the
// meantime or when notifyAll has already given it a state, so the same state does not arrive
// twice.
void AuthEngine::deliver(quint64 id)
{
    auto it = m_listeners.find(id);
    if (it == m_listeners.end() || it->second.delivered)
        return;
    if (it->second.hasContext && !it->second.context) {
        m_listeners.erase(it);
        return;
    }
    // Set before the call, and the handler is copied, because the callback may remove its own
    // listener and with it the entry that it points to.
    it->second.delivered = true;
    const StateHandler onChange = it->second.onChange;
    const std::optional<User> user = m_current;
    if (onChange)
        onChange(user);
}

// Tells each registered listener the current state, in place and not queued.
void AuthEngine::notifyAll()
{
    // Walks a list of ids taken beforehand, since callbacks may add or remove listeners and so
    // change the container. Each id is looked up again: one removed by an earlier callback is
    // skipped, and one added meanwhile gets its first state from its own queued delivery.
    std::vector<quint64> ids;
    for (auto &[id, listener] : m_listeners)
        ids.push_back(id);
    for (quint64 id : ids) {
        auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            continue;
        if (it->second.hasContext && !it->second.context) {
            m_listeners.erase(it);
            continue;
        }
        // Makes a first delivery that is still queued fall away, as this call already brings the
        // listener up to date.
        it->second.delivered = true;
        const StateHandler onChange = it->second.onChange;
        // Read again for every listener: if an earlier callback changed the signed-in user, the
        // following ones get the newer state and not the one this round began with.
        const std::optional<User> user = m_current;
        if (onChange)
            onChange(user);
    }
}

} // namespace backend::detail
