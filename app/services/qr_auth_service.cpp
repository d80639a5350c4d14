/*
 * Signs a desktop in through a QR code that a signed-in device approves, with one stored document
 * carrying the state between them. The requesting side generates a request, saves it, listens to
 * its document and, once it is approved, redeems it; the approval's userData can then become a
 * local user record. The scanning side validates the scanned text, then approves it with the
 * signed-in person's data or rejects it. m_currentSessionId and m_secrets hold the requester's
 * state in memory, and a new request replaces both, so a request has to be saved and redeemed
 * before the next is generated. Save, validate, approve, reject and redeem log a failure and
 * rethrow it with a Turkish text; cancelling only logs.
 */
#include "qr_auth_service.h"

#include <QCryptographicHash>
#include <QPointer>
#include <cmath>

#include "backend/auth.h"
#include "backend/backend_values.h"
#include "backend/text_kind.h"
#include "backend/shared_rules.h"
#include "services/session_manager.h"
#include "core/platform_name.h"
#include "core/random_source.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "foundation/unexpected_failure.h"

namespace {

namespace qr = backend::qr_sessions;

const QString sessions = qr::collection;
// Checked in this order, and the first missing one ends the check, so the log names a single field
// even when several are absent.
const QStringList requiredFields = {qr::keySessionId, qr::keyTimestamp, qr::keyExpirationTime, qr::keyPlatform,
                                    qr::keyStatus,    qr::keyType,      qr::keyVersion};

// The entries of an approval's userData that become the user record, in record order.
const QStringList approvedUserFields = {
    QStringLiteral("firstName"),   QStringLiteral("lastName"), QStringLiteral("username"),
    QStringLiteral("phoneNumber"), QStringLiteral("email"),    QStringLiteral("uid"),
};

// Gives absent values one explicit form: an invalid QVariant (a key the record lacks) and a null
// both become a nullptr variant. Despite the name, a value of another kind passes through
// unconverted.
QVariant textOrNone(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value : QVariant::fromValue(nullptr);
}

// The kind is tested first because QVariant::toString also converts numbers: on its own it would
// let the number 1 match the text "1".
bool isTextEqualTo(const QVariant &value, const QString &expected)
{
    return backend::isText(value) && value.toString() == expected;
}

// The latest time a date can hold (year 275760): beyond it a "time" is no time at all.
constexpr double latestTimeMs = 8.64e15;

// Milliseconds since the epoch; any other kind stops validation with the type check's text, and
// so does a number no clock can show (NaN, 1e300, a negative one): "now > NaN" would never expire.
double millisecondsOf(const QVariant &value, const QString &field)
{
    // The stored kind decides, not convertibility, so a numeric text such as "1700000000000" is
    // refused. Going through double loses nothing for accepted integers: the limit 8.64e15 lies
    // below 2^53 (about 9.007e15), up to which a double holds whole numbers exactly.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number) || number < 0 || number > latestTimeMs)
            throw Failure(QStringLiteral("Expected a time in milliseconds for %1, got %2").arg(field).arg(number));
        return number;
    }
    // The null test comes before typeName() because an invalid variant has no type name to show.
    default:
        throw Failure(QStringLiteral("Expected a number for %1, got %2")
                          .arg(field, value.isNull() ? QStringLiteral("null") : QString::fromLatin1(value.typeName())));
    }
}

} // namespace

QRAuthService::QRAuthService(core::SingletonKey) : m_firestore(backend::Firestore::instance()) {}

// The kind is checked before the text, so a number or null is refused rather than converted by
// toString.
bool QRAuthService::isWellFormedSessionId(const QVariant &sessionId)
{
    return sessionId.typeId() == QMetaType::QString && backend::rules::isWellFormedQrSessionId(sessionId.toString());
}

QString QRAuthService::shortId(const QString &sessionId)
{
    return sessionId.left(8);
}

// SHA-256 of the clock's milliseconds joined with 16 secure random bytes in Base64: unique even
// for two requests of the same millisecond, and unguessable.
QString QRAuthService::_generateSessionId() const
{
    const QString millis = QString::number(core::scheduler().nowMs());
    // 16 bytes become 24 Base64 characters, which makes them plain text that can be appended to
    // the digits of the clock.
    const QByteArray random = core::randomSource().secureBytes(16).toBase64();
    const QByteArray digest =
        QCryptographicHash::hash((millis + QString::fromLatin1(random)).toUtf8(), QCryptographicHash::Sha256);
    // The digest has 64 hexadecimal digits, in lower case as toHex writes them; its leading part,
    // cut to the length the shared rules set, is the id that isWellFormedSessionId accepts.
    return QString::fromLatin1(digest.toHex().left(backend::rules::qrSessionIdLength));
}

QRLoginPayload QRAuthService::generateQRAuthData()
{
    const QString sessionId = _generateSessionId();
    // Only the local note of the current request changes here. The stored document of an earlier
    // request is not touched; cancelCurrentSession has to run before this call to mark that one
    // cancelled.
    m_currentSessionId = sessionId;
    // The request's one-time secret stays in this process: the code shows only the session id, the
    // stored request only the secret's hash.
    m_secrets.clear();
    m_secrets.insert(sessionId, QString::fromLatin1(core::randomSource().secureBytes(32).toHex()));
    // Read once and used for both times, so the expiry lies exactly one lifetime after the
    // timestamp.
    const qint64 timestamp = core::scheduler().nowMs();
    return QRLoginPayload{
        {qr::keySessionId, sessionId},
        {qr::keyTimestamp, timestamp},
        {qr::keyExpirationTime, timestamp + backend::rules::qrRequestLifetimeMs},
        {qr::keyPlatform, QString(qr::requestPlatform)},
        {qr::keyStatus, qr::statusWord(QRSessionStatus::pending)},
        {qr::keyType, QString(qr::requestType)},
        {qr::keyVersion, QString(qr::requestVersion)},
    };
}

// Each call makes a new request and drops the previous secret, so it is no way to draw the same
// code again; payloadText does that for a payload already held.
QString QRAuthService::generateQRString()
{
    return payloadText(generateQRAuthData());
}

QString QRAuthService::payloadText(const QRLoginPayload &payload)
{
    return payload.toJsonText();
}

backend::qr_sessions::DeviceInfo QRAuthService::_getDeviceInfo() const
{
    return {core::platformName(), false, QStringLiteral("mobile_app"), isoLocalText(core::scheduler().now())};
}

// The payload is taken by value so that it lives in the coroutine's frame across the co_await,
// whatever the caller does with its own copy.
QCoro::Task<> QRAuthService::saveQRSession(QRLoginPayload payload)
{
    const QString sessionId = payload.value(qr::keySessionId).toString();
    try {
        // Found only while this payload belongs to the latest request. After another
        // generateQRAuthData the lookup gives an empty text, and the document is then built with
        // an empty hash.
        const QString secret = m_secrets.value(sessionId);
        // The hash is taken over the secret's 64 hexadecimal characters, not over the 32 bytes
        // behind them; whatever compares the two has to hash the same text.
        const QString secretHash = secret.isEmpty()
            ? QString()
            : QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
        const QVariantMap document = QRLoginRequest::toDocument(payload.toVariantMap(), _getDeviceInfo(), secretHash);
        co_await m_firestore.collection(sessions).doc(sessionId).set(document);
        core::log("📱 QR session saved: " + shortId(sessionId));
    } catch (const std::exception &e) {
        core::log("❌ Failed to save QR session: " + failureText(e));
        throw Failure(QStringLiteral("QR oturumu kaydedilemedi"));
    }
}

bool QRAuthService::_isValidQRData(const OrderedRecord &data) const
{
    // Presence only: a key holding null passes this loop. The kind and value of type, version and
    // session id are checked below, and the expiry by millisecondsOf in validateQRCode.
    for (const QString &field : requiredFields) {
        if (!data.contains(field)) {
            core::log("❌ Missing required field: " + field);
            return false;
        }
    }
    if (!isTextEqualTo(data.value(qr::keyType), qr::requestType)
        || !isTextEqualTo(data.value(qr::keyVersion), qr::requestVersion)) {
        core::log(QStringLiteral("❌ Invalid QR type or version"));
        return false;
    }
    // Checked before the id reaches the database.
    if (!isWellFormedSessionId(data.value(qr::keySessionId))) {
        core::log(QStringLiteral("❌ Invalid session ID"));
        return false;
    }
    return true;
}

QCoro::Task<QVariantMap> QRAuthService::validateQRCode(QString scannedText)
{
    // The outer try wraps every step, so each refusal below leaves through the one catch at the
    // end, which logs it and adds the common prefix.
    try {
        OrderedRecord scanned;
        try {
            scanned = OrderedRecord::fromJsonText(scannedText);
        } catch (const Failure &unreadable) {
            // JSON no payload could hold is a malformed payload, not the JSON reader's business.
            if (unreadable.code() != QLatin1String("unsupported-json"))
                throw;
            core::log(QStringLiteral("❌ Unsupported QR payload: ") + unreadable.message());
            throw Failure(QStringLiteral("Geçersiz QR kod formatı"));
        }
        // Has to come before the two reads below: it ensures that the session id is a well-formed
        // text and that an expiry entry exists.
        if (!_isValidQRData(scanned))
            throw Failure(QStringLiteral("Geçersiz QR kod formatı"));
        const QString sessionId = scanned.value(qr::keySessionId).toString();
        // The code's own expiry first: an old code is expired whether or not its request is still kept.
        if (double(core::scheduler().nowMs())
            > millisecondsOf(scanned.value(qr::keyExpirationTime), qr::keyExpirationTime))
            throw Failure(QStringLiteral("QR kod süresi dolmuş"));

        // An approved request is read only by its desktop and its approver: to anyone else the
        // refusal says that it has been used.
        std::optional<backend::DocumentSnapshot> readable;
        try {
            readable = co_await m_firestore.collection(sessions).doc(sessionId).get();
        } catch (const backend::BackendFailure &refused) {
            // A refused read leaves readable empty and is reported below as a used code; any other
            // backend failure, such as a lost connection, keeps its own text.
            if (refused.code() != QLatin1String("permission-denied"))
                throw;
        }
        if (!readable)
            throw Failure(QStringLiteral("QR kod zaten kullanılmış"));
        const backend::DocumentSnapshot &stored = *readable;
        if (!stored.exists())
            throw Failure(QStringLiteral("QR oturumu bulunamadı"));
        const QRLoginRequest request = QRLoginRequest::fromDocument(sessionId, stored.data());
        // The stored request has the last word: a code can claim any expiry.
        const double expiresAt = millisecondsOf(request.expirationTime, qr::keyExpirationTime);
        // The clock is read again because fetching the document took time. The bound is inclusive:
        // with an expiry of 60000 the code still counts at 60000 and is expired at 60001.
        if (double(core::scheduler().nowMs()) > expiresAt)
            throw Failure(QStringLiteral("QR kod süresi dolmuş"));
        // Anything but pending is refused with the same text, so a rejected or cancelled request
        // is also reported as used.
        if (request.status != QRSessionStatus::pending)
            throw Failure(QStringLiteral("QR kod zaten kullanılmış"));

        const QVariantMap result{
            {QStringLiteral("sessionId"), sessionId},
            {QStringLiteral("sessionData"), request.document},
            {QStringLiteral("isValid"), true},
        };
        co_return result;
    } catch (const std::exception &e) {
        // An expired code, for example, reaches the caller as "QR kod doğrulaması başarısız: QR
        // kod süresi dolmuş".
        const QString reason = failureText(e);
        core::log("❌ QR validation failed: " + reason);
        throw Failure("QR kod doğrulaması başarısız: " + reason);
    }
}

// Does not look at the request's expiry or status itself; validateQRCode is the step that does, so
// it belongs before this one.
QCoro::Task<> QRAuthService::approveQRAuth(QString sessionId, QVariantMap userData)
{
    try {
        // Built inside the try, so a failure while making the fields gets the same text as a
        // failed write.
        const QVariantMap approval = qr::approvalFields(userData);
        co_await m_firestore.collection(sessions).doc(sessionId).update(approval);
        core::log("✅ QR authentication approved for session: " + shortId(sessionId));
    } catch (const std::exception &e) {
        core::log("❌ Failed to approve QR auth: " + failureText(e));
        throw Failure(QStringLiteral("QR onayı başarısız"));
    }
}

QCoro::Task<> QRAuthService::rejectQRAuth(QString sessionId)
{
    try {
        const QVariantMap rejection = qr::rejectionFields();
        co_await m_firestore.collection(sessions).doc(sessionId).update(rejection);
        core::log("❌ QR authentication rejected for session: " + shortId(sessionId));
    } catch (const std::exception &e) {
        core::log("❌ Failed to reject QR auth: " + failureText(e));
        throw Failure(QStringLiteral("QR reddi başarısız"));
    }
}

QCoro::Task<> QRAuthService::cancelCurrentSession()
{
    if (!m_currentSessionId)
        co_return;
    // A copy, because generateQRAuthData may replace m_currentSessionId while the update is
    // awaited.
    const QString sessionId = *m_currentSessionId;
    // The service may be destroyed during the await; the pointer then turns null and the members
    // are left alone.
    QPointer<QRAuthService> self(this);
    try {
        const QVariantMap cancellation = qr::cancellationFields();
        co_await m_firestore.collection(sessions).doc(sessionId).update(cancellation);
        if (!self)
            co_return;
        // A newer request made meanwhile stays the current one.
        if (m_currentSessionId == sessionId)
            m_currentSessionId.reset();
        // Removes by id rather than clearing, so the secret of a request made meanwhile survives.
        m_secrets.remove(sessionId);
        core::log(QStringLiteral("🚫 QR session cancelled"));
    } catch (const std::exception &e) {
        // After a failed update the current id and the secret are still held, so a further call
        // tries the same request again.
        core::log("❌ Failed to cancel QR session: " + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("cancelling the QR session"));
    }
}

QCoro::Task<> QRAuthService::redeemApproval(QString sessionId)
{
    const QString secret = m_secrets.value(sessionId);
    try {
        // An id of an earlier or foreign request has no secret here and fails before the service
        // is asked.
        if (secret.isEmpty())
            throw Failure(QStringLiteral("no secret of this request is held here"));
        co_await backend::Auth::instance().signInWithQrApproval(sessionId, secret);
        // Dropped only after a successful sign-in, so a failed attempt can be repeated with the
        // same secret.
        m_secrets.remove(sessionId);
        core::log("✅ QR sign-in completed for session: " + shortId(sessionId));
    } catch (const std::exception &e) {
        core::log("❌ QR sign-in failed: " + failureText(e));
        throw Failure(QStringLiteral("QR girişi tamamlanamadı"));
    }
}

backend::ListenerRegistration QRAuthService::listenToQRSession(const QString &sessionId, const QObject *context,
                                                               RequestHandler onNext,
                                                               backend::DocumentReference::ErrorHandler onError)
{
    // Captures the id and the handler by value and not the service, since it runs long after this
    // call has returned.
    auto onSnapshot = [sessionId, onNext = std::move(onNext)](const backend::DocumentSnapshot &snapshot) {
        if (snapshot.exists())
            onNext(QRLoginRequest::fromDocument(sessionId, snapshot.data()));
    };
    return m_firestore.collection(sessions).doc(sessionId).snapshots(context, std::move(onSnapshot),
                                                                     std::move(onError));
}

QVariantMap QRAuthService::signedInApproverData()
{
    // Only a device with both a user record and a session approves.
    if (!UserService::instance().isLoggedIn() || !SessionManager::instance().isLoggedIn())
        throw Failure(QStringLiteral("Bu özelliği kullanmak için giriş yapmalısınız"));
    // The uid comes from the session, the other personal entries from the user record.
    const std::optional<QString> uid = SessionManager::instance().currentUserId();
    const std::shared_ptr<UserProfileRecord> &record = UserService::instance().userData();
    // A missing record gives null entries instead of missing keys, so the map has the same seven
    // keys each time.
    auto fromRecord = [&record](const QString &key) { return textOrNone(record ? record->value(key) : QVariant()); };
    return {
        {QStringLiteral("uid"), uid ? QVariant(*uid) : QVariant::fromValue(nullptr)},
        {QStringLiteral("phoneNumber"), fromRecord(QStringLiteral("phoneNumber"))},
        {QStringLiteral("firstName"), fromRecord(QStringLiteral("firstName"))},
        {QStringLiteral("lastName"), fromRecord(QStringLiteral("lastName"))},
        {QStringLiteral("username"), fromRecord(QStringLiteral("username"))},
        {QStringLiteral("email"), fromRecord(QStringLiteral("email"))},
        {QStringLiteral("timestamp"), isoLocalText(core::scheduler().now())},
    };
}

UserProfileRecord QRAuthService::userRecordFromApproval(const QVariant &userData, const QDateTime &approvedAt)
{
    // No conversion is tried: null, a text or a list is refused before any entry is read.
    if (userData.typeId() != QMetaType::QVariantMap)
        throw Failure(QStringLiteral("Onay kullanıcı bilgisi içermiyor"));
    const QVariantMap user = userData.toMap();
    UserProfileRecord record;
    // Only the listed entries are copied; others, such as the timestamp that signedInApproverData
    // adds, are dropped.
    for (const QString &field : approvedUserFields) {
        const QVariant value = user.value(field);
        if (backend::isNull(value)) {
            record.insert(field, QVariant::fromValue(nullptr));
        } else if (value.typeId() == QMetaType::QString && value.toString().size() <= maxUserFieldLength) {
            record.insert(field, value.toString());
        } else {
            throw Failure(QStringLiteral("Geçersiz kullanıcı bilgisi: ") + field);
        }
    }
    // Set after the loop from the caller's time and fixed values, so these three entries cannot
    // come from the approval's userData.
    record.insert(QStringLiteral("joinDate"), isoLocalText(approvedAt));
    record.insert(QStringLiteral("isProfileComplete"), true);
    record.insert(QStringLiteral("loginMethod"), QStringLiteral("qr_auth"));
    return record;
}
