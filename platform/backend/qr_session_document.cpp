#include "qr_session_document.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "backend/backend_values.h"
#include "backend/shared_rules.h"

namespace backend::qr_sessions {
namespace {

QString textIn(const QVariantMap &map, QLatin1String key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool isText(const QVariant &value, const QString &expected)
{
    return value.typeId() == QMetaType::QString && value.toString() == expected;
}

bool isShortText(const QVariant &value, int maxLength)
{
    return value.typeId() == QMetaType::QString && value.toString().size() <= maxLength;
}

// A qint64 value passes; a plain int or a double does not, even when it holds a whole number.
bool isInteger(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong;
}

// Compares counts instead of looking for strangers: with nine required keys and one optional key
// present, known is 10, so a map of 11 entries holds a stray one and fails. A key must not be
// listed twice, or it would be counted twice.
bool hasExactly(const QVariantMap &map, std::initializer_list<QLatin1String> required,
                std::initializer_list<QLatin1String> optional = {})
{
    for (const QLatin1String key : required)
        if (!map.contains(key))
            return false;
    qsizetype known = qsizetype(required.size());
    for (const QLatin1String key : optional)
        known += map.contains(key) ? 1 : 0;
    return map.size() == known;
}

bool isSecretHash(const QVariant &value)
{
    // Anchored so that the whole text must match, and compiled once for all calls. Uppercase
    // digits do not match.
    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{%1}").arg(secretHashLength)));
    return value.typeId() == QMetaType::QString && hex.match(value.toString()).hasMatch();
}

bool hasDeviceShape(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap device = value.toMap();
    return hasExactly(device, {keyDevicePlatform, keyDeviceIsWeb, keyDeviceUserAgent, keyDeviceTimestamp})
        && isShortText(device.value(keyDevicePlatform), maxDeviceTextLength)
        && device.value(keyDeviceIsWeb).typeId() == QMetaType::Bool
        && isShortText(device.value(keyDeviceUserAgent), maxDeviceTextLength)
        && isShortText(device.value(keyDeviceTimestamp), maxDeviceTextLength);
}

// Shared by holdsApproverData and withoutApproverData, so that what is looked for and what is
// removed stay the same. approvedAt is left out on purpose of the check in wasApproved, which must
// still succeed after the removal.
const QLatin1String approverFields[] = {keyUserData, keyApprovedBy};

} // namespace

QString statusWord(Status status)
{
    switch (status) {
    case Status::pending:
        return QStringLiteral("pending");
    case Status::approved:
        return QStringLiteral("approved");
    case Status::rejected:
        return QStringLiteral("rejected");
    case Status::cancelled:
        return QStringLiteral("cancelled");
    case Status::unknown:
        break;
    }
    return {};
}

Status statusFromWord(const QVariant &word)
{
    if (word.typeId() != QMetaType::QString)
        return Status::unknown;
    // The comparison is exact, including case. A new status has to be added to this list as well
    // as to statusWord, or its word reads back as unknown.
    for (Status status : {Status::pending, Status::approved, Status::rejected, Status::cancelled})
        if (word.toString() == statusWord(status))
            return status;
    return Status::unknown;
}

QVariantMap SessionDocument::toDocument(const QVariantMap &payload, const DeviceInfo &device, const QString &secretHash)
{
    QVariantMap document = payload;
    // Inserted after the payload was copied, so these values replace entries of the same name in
    // the payload.
    document.insert(keyCreatedAt, FieldValue::serverTimestamp());
    document.insert(keyDeviceInfo,
                    QVariantMap{
                        {keyDevicePlatform, device.platform},
                        {keyDeviceIsWeb, device.isWeb},
                        {keyDeviceUserAgent, device.userAgent},
                        {keyDeviceTimestamp, device.timestamp},
                    });
    // Without a hash the key is left out altogether: hasRequestShape takes a missing hash, but
    // refuses an empty text.
    if (!secretHash.isEmpty())
        document.insert(keySecretHash, secretHash);
    return document;
}

SessionDocument SessionDocument::fromDocument(const QString &sessionId, const QVariantMap &document)
{
    SessionDocument request;
    request.sessionId = sessionId;
    request.status = statusFromWord(document.value(keyStatus));
    request.timestamp = document.value(keyTimestamp);
    request.expirationTime = document.value(keyExpirationTime);
    request.userData = document.value(keyUserData);
    // textIn turns anything but text into an empty string, including the null that approvalFields
    // puts here when the approver has no uid.
    request.approvedBy = textIn(document, keyApprovedBy);
    request.secretHash = textIn(document, keySecretHash);
    // The presence of the field decides, whatever its value.
    request.redeemed = document.contains(keyRedeemedAt);
    request.document = document;
    return request;
}

QVariantMap approvalFields(const QVariantMap &userData)
{
    // Without a uid, approvedBy is null but still a key of this map, so holdsApproverData would
    // count it.
    return {
        {keyStatus, statusWord(Status::approved)},
        {keyUserData, userData},
        {keyApprovedAt, FieldValue::serverTimestamp()},
        {keyApprovedBy, userData.value(QStringLiteral("uid"), QVariant::fromValue(nullptr))},
    };
}

QVariantMap rejectionFields()
{
    return {
        {keyStatus, statusWord(Status::rejected)},
        {keyRejectedAt, FieldValue::serverTimestamp()},
        {keyRejectionReason, QString(rejectionReasonText)},
    };
}

QVariantMap cancellationFields()
{
    return {{keyStatus, statusWord(Status::cancelled)}, {keyCancelledAt, FieldValue::serverTimestamp()}};
}

QVariantMap redemptionFields()
{
    return {{keyRedeemedAt, FieldValue::serverTimestamp()}};
}

// The key check comes first, so the later lookups find their fields. Since the status must be
// pending and no decision field is in the list, an approved, rejected or cancelled request fails.
// createdAt must already be a Timestamp; a server-time marker still in its place is refused.
bool hasRequestShape(const QString &id, const QVariantMap &stored)
{
    return hasExactly(stored,
                      {keySessionId, keyTimestamp, keyExpirationTime, keyPlatform, keyStatus, keyType, keyVersion,
                       keyCreatedAt, keyDeviceInfo},
                      {keySecretHash})
        && rules::isWellFormedQrSessionId(id) && isText(stored.value(keySessionId), id)
        && isInteger(stored.value(keyTimestamp)) && isInteger(stored.value(keyExpirationTime))
        && isText(stored.value(keyPlatform), requestPlatform)
        && statusFromWord(stored.value(keyStatus)) == Status::pending && isText(stored.value(keyType), requestType)
        && isText(stored.value(keyVersion), requestVersion)
        && stored.value(keyCreatedAt).metaType() == QMetaType::fromType<Timestamp>()
        && hasDeviceShape(stored.value(keyDeviceInfo))
        && (!stored.contains(keySecretHash) || isSecretHash(stored.value(keySecretHash)));
}

std::optional<qint64> millisecondsIn(const QVariantMap &request, QLatin1String key)
{
    const QVariant value = request.value(key);
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        // The bound lies below 2^53, where a double still holds each whole number exactly, and it
        // keeps the cast within qint64. 1700000000000.0 gives 1700000000000, while 1.5 and 1e15
        // give none.
        if (std::isfinite(number) && std::abs(number) < 1e15 && number == std::floor(number))
            return qint64(number);
    }
    return std::nullopt;
}

bool holdsApproverData(const QVariantMap &request)
{
    return std::any_of(std::cbegin(approverFields), std::cend(approverFields),
                       [&](QLatin1String field) { return request.contains(field); });
}

// Any one trace is enough, because the status can be overwritten: a request approved and then
// cancelled still has approvedAt. That field also outlives withoutApproverData, so a stripped
// request keeps counting as approved.
bool wasApproved(const QVariantMap &request)
{
    return statusFromWord(request.value(keyStatus)) == Status::approved || request.contains(keyApprovedAt)
        || request.contains(keyRedeemedAt) || holdsApproverData(request);
}

// Works on its own copy, so the caller's map keeps the fields until the result is assigned back.
QVariantMap withoutApproverData(QVariantMap request)
{
    for (const QLatin1String field : approverFields)
        request.remove(field);
    return request;
}

} // namespace backend::qr_sessions
