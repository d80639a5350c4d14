#include "auth_engine.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <qcoro/qcorofuture.h>

#include "private_file.h"
#include "foundation/scheduler.h"
#include "secure_random.h"

namespace backend::detail {
namespace {

AuthFailure authFailure(const char *code, const char *message)
{
    return AuthFailure(QString::fromLatin1(code), QString::fromLatin1(message));
}

QByteArray codeHash(const QByteArray &salt, const QString &code)
{
    return QCryptographicHash::hash(salt + code.toUtf8(), QCryptographicHash::Sha256);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<QString> optionalText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> optionalTime(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

struct AccountRow
{
    User user;
    bool disabled = false;
};

std::optional<AccountRow> findAccount(DocumentStore &store, const char *column, const QString &value)
{
    QSqlQuery &query = store.statement(QStringLiteral(
        "SELECT uid, phone, email, display_name, photo_url, email_verified, disabled, created_ms, last_sign_in_ms"
        " FROM auth_users WHERE %1 = ?").arg(QLatin1String(column)));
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
    query.finish();
    return row;
}

QVariant nullable(const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); }
QVariant nullable(const std::optional<QDateTime> &time) { return time ? QVariant(time->toMSecsSinceEpoch()) : QVariant(); }

QByteArray userJson(const User &user)
{
    QJsonObject object{
        {QStringLiteral("uid"), user.uid},
        {QStringLiteral("phoneNumber"), QJsonValue::fromVariant(nullable(user.phoneNumber))},
        {QStringLiteral("email"), QJsonValue::fromVariant(nullable(user.email))},
        {QStringLiteral("displayName"), QJsonValue::fromVariant(nullable(user.displayName))},
        {QStringLiteral("photoURL"), QJsonValue::fromVariant(nullable(user.photoURL))},
        {QStringLiteral("emailVerified"), user.emailVerified},
        {QStringLiteral("creationTime"), QJsonValue::fromVariant(nullable(user.metadata.creationTime))},
        {QStringLiteral("lastSignInTime"), QJsonValue::fromVariant(nullable(user.metadata.lastSignInTime))},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<User> userFromJson(const QByteArray &text)
{
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    const QString uid = object.value(QStringLiteral("uid")).toString();
    if (uid.isEmpty())
        return std::nullopt;
    auto textOf = [&](const char *key) { return optionalText(object.value(QLatin1String(key)).toVariant()); };
    auto timeOf = [&](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isDouble() ? std::optional(QDateTime::fromMSecsSinceEpoch(qint64(value.toDouble()))) : std::nullopt;
    };
    User user;
    user.uid = uid;
    user.phoneNumber = textOf("phoneNumber");
    user.email = textOf("email");
    user.displayName = textOf("displayName");
    user.photoURL = textOf("photoURL");
    user.emailVerified = object.value(QStringLiteral("emailVerified")).toBool();
    user.metadata.creationTime = timeOf("creationTime");
    user.metadata.lastSignInTime = timeOf("lastSignInTime");
    return user;
}

struct SentCode
{
    QString verificationId;
    int resendToken = 0;
};

// Stores a new code for phoneNumber (replacing the one a valid resend token names) and writes it
// to the outbox. Only the code's salted hash is kept in the store.
SentCode issueCode(DocumentStore &store, const QString &outboxFile, const QString &phoneNumber,
                   std::optional<int> resendToken, qint64 nowMs, const QString &nowText)
{
    const QString code = randomDigits(6);
    const QByteArray salt = randomBytes(16);
    SentCode sent{randomAlphanumeric(40), randomPositiveInt()};
    store.inWriteTransaction([&] {
        if (resendToken) {
            QSqlQuery &replace = store.statement(QStringLiteral(
                "UPDATE auth_verifications SET state = 'replaced' WHERE phone = ? AND resend_token = ? AND state = 'pending'"));
            replace.bindValue(0, phoneNumber);
            replace.bindValue(1, *resendToken);
            DocumentStore::execute(replace);
        }
        QSqlQuery &insert = store.statement(QStringLiteral(
            "INSERT INTO auth_verifications (id, phone, code_hash, salt, expires_ms, failed_tries, state, resend_token,"
            " created_ms) VALUES (?, ?, ?, ?, ?, 0, 'pending', ?, ?)"));
        insert.bindValue(0, sent.verificationId);
        insert.bindValue(1, phoneNumber);
        insert.bindValue(2, codeHash(salt, code));
        insert.bindValue(3, salt);
        insert.bindValue(4, nowMs + AuthEngine::codeLifetimeMs);
        insert.bindValue(5, sent.resendToken);
        insert.bindValue(6, nowMs);
        DocumentStore::execute(insert);
        if (!platform::appendPrivateLine(outboxFile, (nowText + QLatin1Char('\t') + phoneNumber + QLatin1Char('\t') + code).toUtf8()))
            throw authFailure("internal-error", "The SMS could not be delivered to the outbox.");
    });
    return sent;
}

struct SignInResult
{
    User user;
    bool isNewUser = false;
};

SignInResult checkCodeAndSignIn(DocumentStore &store, const PhoneAuthCredential &credential, qint64 nowMs)
{
    bool wrongCode = false;
    SignInResult result;
    store.inWriteTransaction([&] {
        QSqlQuery &find = store.statement(QStringLiteral(
            "SELECT phone, code_hash, salt, expires_ms, failed_tries, state FROM auth_verifications WHERE id = ?"));
        find.bindValue(0, credential.verificationId);
        DocumentStore::execute(find);
        if (!find.next()) {
            find.finish();
            throw authFailure("invalid-verification-id",
                              "The verification ID used to create the phone auth credential is invalid.");
        }
        const QString phone = find.value(0).toString();
        const QByteArray hash = find.value(1).toByteArray();
        const QByteArray salt = find.value(2).toByteArray();
        const qint64 expiresMs = find.value(3).toLongLong();
        const int failedTries = find.value(4).toInt();
        const QString state = find.value(5).toString();
        find.finish();

        if (state != QLatin1String("pending") || nowMs > expiresMs)
            throw authFailure("session-expired", "The sms code has expired. Please re-send the verification code to try again.");
        if (failedTries >= AuthEngine::maxWrongCodes)
            throw authFailure("too-many-requests",
                              "We have blocked all requests from this device due to unusual activity. Try again later.");
        if (!sameBytes(hash, codeHash(salt, credential.smsCode))) {
            QSqlQuery &count = store.statement(QStringLiteral(
                "UPDATE auth_verifications SET failed_tries = failed_tries + 1 WHERE id = ?"));
            count.bindValue(0, credential.verificationId);
            DocumentStore::execute(count);
            wrongCode = true; // committed, then reported
            return;
        }

        std::optional<AccountRow> account = findAccount(store, "phone", phone);
        if (account && account->disabled)
            throw authFailure("user-disabled", "The user account has been disabled by an administrator.");
        if (!account) {
            account.emplace();
            account->user.uid = randomAlphanumeric(28);
            account->user.phoneNumber = phone;
            account->user.metadata.creationTime = QDateTime::fromMSecsSinceEpoch(nowMs);
            QSqlQuery &create = store.statement(QStringLiteral(
                "INSERT INTO auth_users (uid, phone, created_ms) VALUES (?, ?, ?)"));
            create.bindValue(0, account->user.uid);
            create.bindValue(1, phone);
            create.bindValue(2, nowMs);
            DocumentStore::execute(create);
            result.isNewUser = true;
        }
        QSqlQuery &used = store.statement(QStringLiteral("UPDATE auth_verifications SET state = 'used' WHERE id = ?"));
        used.bindValue(0, credential.verificationId);
        DocumentStore::execute(used);
        QSqlQuery &touch = store.statement(QStringLiteral("UPDATE auth_users SET last_sign_in_ms = ? WHERE uid = ?"));
        touch.bindValue(0, nowMs);
        touch.bindValue(1, account->user.uid);
        DocumentStore::execute(touch);
        account->user.metadata.lastSignInTime = QDateTime::fromMSecsSinceEpoch(nowMs);
        result.user = account->user;
    });
    if (wrongCode)
        throw authFailure("invalid-verification-code",
                          "The verification code from SMS/TOTP is invalid. Please check and enter the correct verification code again.");
    return result;
}

} // namespace

AuthEngine::AuthEngine(std::shared_ptr<StoreThread> store, QString signedInUserFile, QString smsOutboxFile)
    : m_store(std::move(store)), m_userFile(std::move(signedInUserFile)), m_outboxFile(std::move(smsOutboxFile))
{
}

bool AuthEngine::isValidPhoneNumber(const QString &phoneNumber)
{
    static const QRegularExpression e164(QRegularExpression::anchoredPattern(QStringLiteral("\\+[1-9][0-9]{7,14}")));
    return e164.match(phoneNumber).hasMatch();
}

void AuthEngine::loadSignedInUser()
{
    if (const std::optional<QByteArray> text = platform::readFile(m_userFile))
        m_current = userFromJson(*text);
}

void AuthEngine::storeSignedInUser(const std::optional<User> &user)
{
    if (!user) {
        if (QFile::exists(m_userFile) && !QFile::remove(m_userFile))
            throw authFailure("internal-error", "The signed-in user could not be forgotten on this installation.");
        return;
    }
    if (!platform::writePrivateFile(m_userFile, userJson(*user)))
        throw authFailure("internal-error", "The signed-in user could not be stored on this installation.");
}

QCoro::Task<void> AuthEngine::verifyPhoneNumber(std::shared_ptr<AuthEngine> engine, QString phoneNumber,
                                                PhoneVerificationCallbacks callbacks, qint64 timeoutMs,
                                                std::optional<int> forceResendingToken)
{
    const bool hasContext = !callbacks.context.isNull();
    auto contextAlive = [&callbacks, hasContext] { return !hasContext || callbacks.context; };

    if (!isValidPhoneNumber(phoneNumber)) {
        if (callbacks.verificationFailed && contextAlive())
            callbacks.verificationFailed(authFailure(
                "invalid-phone-number",
                "The format of the phone number provided is incorrect. Please enter the phone number in a format that "
                "can be parsed into E.164 format. E.164 phone numbers are written in the format "
                "[+][country code][subscriber number including area code]."));
        co_return;
    }

    const qint64 nowMs = core::scheduler().nowMs();
    const QString nowText = core::scheduler().now().toString(Qt::ISODateWithMs);
    const QString outbox = engine->m_outboxFile;
    QFuture<SentCode> pending = engine->m_store->run<SentCode>([=](DocumentStore &store) {
        return issueCode(store, outbox, phoneNumber, forceResendingToken, nowMs, nowText);
    });
    const SentCode sent = co_await pending;

    if (callbacks.codeSent && contextAlive())
        callbacks.codeSent(sent.verificationId, sent.resendToken);
    if (callbacks.codeAutoRetrievalTimeout && timeoutMs >= 0) {
        core::scheduler().singleShot(timeoutMs, callbacks.context.data(),
                                     [onTimeout = callbacks.codeAutoRetrievalTimeout, context = callbacks.context, hasContext,
                                      id = sent.verificationId] {
                                         if (!hasContext || context)
                                             onTimeout(id);
                                     });
    }
}

QCoro::Task<UserCredential> AuthEngine::signIn(std::shared_ptr<AuthEngine> engine, PhoneAuthCredential credential)
{
    if (credential.verificationId.isEmpty())
        throw authFailure("missing-verification-id", "The phone auth credential was created with an empty verification ID.");
    if (credential.smsCode.isEmpty())
        throw authFailure("missing-verification-code", "The phone auth credential was created with an empty SMS verification code.");

    const qint64 nowMs = core::scheduler().nowMs();
    QFuture<SignInResult> pending = engine->m_store->run<SignInResult>(
        [credential, nowMs](DocumentStore &store) { return checkCodeAndSignIn(store, credential, nowMs); });
    const SignInResult result = co_await pending;

    engine->storeSignedInUser(result.user);
    engine->m_current = result.user;
    engine->notifyAll();
    co_return UserCredential{result.user, AdditionalUserInfo{result.isNewUser, QStringLiteral("phone")}, credential};
}

QCoro::Task<void> AuthEngine::reload(std::shared_ptr<AuthEngine> engine)
{
    if (!engine->m_current)
        throw authFailure("no-current-user", "No user currently signed in.");
    const QString uid = engine->m_current->uid;
    QFuture<std::optional<AccountRow>> pending = engine->m_store->run<std::optional<AccountRow>>(
        [uid](DocumentStore &store) { return findAccount(store, "uid", uid); });
    const std::optional<AccountRow> account = co_await pending;
    if (!account)
        throw authFailure("user-not-found",
                          "There is no user record corresponding to this identifier. The user may have been deleted.");
    if (account->disabled)
        throw authFailure("user-disabled", "The user account has been disabled by an administrator.");
    if (engine->m_current && engine->m_current->uid == uid) {
        engine->storeSignedInUser(account->user);
        engine->m_current = account->user;
    }
}

QCoro::Task<void> AuthEngine::signOut(std::shared_ptr<AuthEngine> engine)
{
    engine->storeSignedInUser(std::nullopt);
    const bool wasSignedIn = engine->m_current.has_value();
    engine->m_current.reset();
    if (wasSignedIn)
        engine->notifyAll();
    co_return;
}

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

QCoro::Task<void> AuthEngine::deleteUser(std::shared_ptr<AuthEngine> engine, QString uid)
{
    QFuture<void> pending = engine->m_store->run<void>([uid](DocumentStore &store) {
        QSqlQuery &remove = store.statement(QStringLiteral("DELETE FROM auth_users WHERE uid = ?"));
        remove.bindValue(0, uid);
        DocumentStore::execute(remove);
    });
    co_await pending;
}

quint64 AuthEngine::addListener(const QObject *context, StateHandler onChange)
{
    const quint64 id = m_nextId++;
    m_listeners.emplace(id, Listener{context, context != nullptr, false, std::move(onChange)});
    if (context)
        connect(context, &QObject::destroyed, this, [this, id] { removeListener(id); });
    // The current state arrives on the next turn of the event loop, as the hosted client does it.
    QMetaObject::invokeMethod(this, [this, id] { deliver(id); }, Qt::QueuedConnection);
    return id;
}

void AuthEngine::removeListener(quint64 id) { m_listeners.erase(id); }

void AuthEngine::deliver(quint64 id)
{
    auto it = m_listeners.find(id);
    if (it == m_listeners.end() || it->second.delivered)
        return;
    if (it->second.hasContext && !it->second.context) {
        m_listeners.erase(it);
        return;
    }
    it->second.delivered = true;
    const StateHandler onChange = it->second.onChange;
    const std::optional<User> user = m_current;
    if (onChange)
        onChange(user);
}

void AuthEngine::notifyAll()
{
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
        it->second.delivered = true;
        const StateHandler onChange = it->second.onChange;
        const std::optional<User> user = m_current;
        if (onChange)
            onChange(user);
    }
}

} // namespace backend::detail
