#pragma once
#include <QLatin1String>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// One document of qr_sessions, a desktop's QR login request: its field names, status words and
// shape, owned here for every reader and writer. The application's QR service writes and reads it
// through these functions, the store's rules check what a caller writes against the same shape,
// and the store's redemption reads it the same way.
namespace backend::qr_sessions {

inline constexpr QLatin1String collection("qr_sessions");

inline constexpr QLatin1String keySessionId("sessionId");
inline constexpr QLatin1String keyTimestamp("timestamp");
inline constexpr QLatin1String keyExpirationTime("expirationTime");
inline constexpr QLatin1String keyPlatform("platform");
inline constexpr QLatin1String keyStatus("status");
inline constexpr QLatin1String keyType("type");
inline constexpr QLatin1String keyVersion("version");
inline constexpr QLatin1String keyCreatedAt("createdAt");
inline constexpr QLatin1String keyDeviceInfo("deviceInfo");
inline constexpr QLatin1String keySecretHash("secretHash");
inline constexpr QLatin1String keyUserData("userData");
inline constexpr QLatin1String keyApprovedAt("approvedAt");
inline constexpr QLatin1String keyApprovedBy("approvedBy");
inline constexpr QLatin1String keyRejectedAt("rejectedAt");
inline constexpr QLatin1String keyRejectionReason("rejectionReason");
inline constexpr QLatin1String keyCancelledAt("cancelledAt");
inline constexpr QLatin1String keyRedeemedAt("redeemedAt");

// The entries of deviceInfo.
inline constexpr QLatin1String keyDevicePlatform("platform");
inline constexpr QLatin1String keyDeviceIsWeb("isWeb");
inline constexpr QLatin1String keyDeviceUserAgent("userAgent");
inline constexpr QLatin1String keyDeviceTimestamp("timestamp");

// The constant entries of every request.
inline constexpr QLatin1String requestPlatform("web_desktop");
inline constexpr QLatin1String requestType("auth_request");
inline constexpr QLatin1String requestVersion("1.0");
inline constexpr QLatin1String rejectionReasonText("User rejected");

// The longest text of deviceInfo a request may hold (the desktop writes a platform name, a fixed
// agent and a local time), and of a rejection's reason.
inline constexpr int maxDeviceTextLength = 64;
inline constexpr int maxRejectionReasonLength = 256;
// The hexadecimal SHA-256 of the request's one-time secret.
inline constexpr int secretHashLength = 64;

// Where a request stands. A request starts pending and is decided once (approved or rejected) by
// the approving device; the desktop cancels what it no longer shows.
enum class Status { pending, approved, rejected, cancelled, unknown };

QString statusWord(Status status);
// A status that is not one of the words (or no text) is unknown.
Status statusFromWord(const QVariant &word);

// What the desktop says of itself in a new request.
struct DeviceInfo
{
    QString platform;
    bool isWeb = false;
    QString userAgent;
    QString timestamp; // local time as ISO-8601 text
};

// A request as it is written and read back. A stored value is outside input: the times stay as
// stored (checked where they are used), a status that is no word reads as unknown.
struct SessionDocument
{
    QString sessionId;
    Status status = Status::unknown;
    QVariant timestamp;      // milliseconds since the epoch
    QVariant expirationTime; // milliseconds since the epoch
    QVariant userData;       // the approver's entries, once approved
    QString approvedBy;      // empty when no approver is named
    QString secretHash;      // empty when none is stored
    bool redeemed = false;   // a desktop signed in with it
    QVariantMap document;    // every stored entry

    // The stored request made from a payload (its seven entries copied), with createdAt (the
    // server's time), deviceInfo and, when given, the secret's hash.
    static QVariantMap toDocument(const QVariantMap &payload, const DeviceInfo &device, const QString &secretHash);
    static SessionDocument fromDocument(const QString &sessionId, const QVariantMap &document);
};

// The fields a decision or a cancellation writes (an update of the stored request), each with its
// time as the server-time marker.
QVariantMap approvalFields(const QVariantMap &userData);
QVariantMap rejectionFields();
QVariantMap cancellationFields();
QVariantMap redemptionFields();

// Whether a stored request (markers resolved) has exactly the fields, kinds and sizes that
// toDocument writes under the id: nothing more, nothing longer. The times are the caller's to judge.
bool hasRequestShape(const QString &id, const QVariantMap &stored);

// A time in milliseconds a request's field holds: an integer, or a whole finite double (as
// JavaScript clients write numbers). None for anything else (NaN, text, a bool).
std::optional<qint64> millisecondsIn(const QVariantMap &request, QLatin1String key);

// Once approved a request names its approver, and it stays a used one whatever comes after.
bool wasApproved(const QVariantMap &request);
// Whether it still holds its approver's personal data.
bool holdsApproverData(const QVariantMap &request);
QVariantMap withoutApproverData(QVariantMap request);

} // namespace backend::qr_sessions
