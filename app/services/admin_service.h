#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>
#include <unordered_map>

#include "core/http_client.h"
#include "core/ordered_record.h"
#include "core/singleton.h"
#include "backend/listener_registration.h"
#include "services/admin_status.h"

namespace backend {
class Auth;
class Firestore;
} // namespace backend

// Records of the administration side. Those the service builds keep their keys in a fixed order;
// those that come from the administration server are passed on as the server wrote them.
using DashboardStatistics = OrderedRecord; // thirteen integer counters
using SystemAlert = OrderedRecord;         // id, severity, title, description, timestamp (QDateTime)
using ActivityItem = OrderedRecord;        // id, type, description, time, messageId | communityId
using AdminUserEntry = OrderedRecord;      // id, then the `users` document's fields
using WalletRecord = nlohmann::ordered_json;

// One page of payment requests, newest first; the paging fields come beside `data` in the reply.
struct WalletPage
{
    QList<WalletRecord> items;
    int page = 1;
    int totalPages = 1;
    qint64 total = 0;
};

// The administration side's one service: the administrator check, the administration HTTP API
// (statistics, alerts, recent activity, wallet records and decisions) and the user moderation and
// maintenance actions that work directly on the document database. It keeps no state between calls.
// Reading operations never throw; the moderation and maintenance actions log and rethrow.
class AdminService : public QObject, public core::Singleton<AdminService>, public AdminStatus
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AdminService(core::SingletonKey);
    ~AdminService() override;

    // ---- the administration HTTP API ----
    // The whole reply of one administration call (status 0: no reply).
    using HttpReply = core::http::Reply;
    // The limit of every administration call but the root probe's, as for the payment request.
    static constexpr qint64 callTimeoutMs = 30'000;

    // Whether the signed-in user has an active `admins/<uid>` document; false on any failure.
    QCoro::Task<bool> isAdmin() override;
    // Follows the signed-in user's `admins/<uid>` document for as long as context lives: onChange
    // gets whether it is active, for its current state first and then at every change (false when
    // it goes or cannot be read). Nothing is followed without a signed-in user. A second watch
    // for the same context takes the place of the first.
    void watchAdminStatus(const QObject *context, std::function<void(bool)> onChange) override;
    QCoro::Task<DashboardStatistics> getDashboardStatistics();
    QCoro::Task<QList<SystemAlert>> getSystemAlerts();
    QCoro::Task<QList<ActivityItem>> getRecentActivities();
    QCoro::Task<QList<WalletRecord>> getWalletTransactions();
    // The first page of payment requests.
    QCoro::Task<QList<WalletRecord>> getPaymentRequests();
    // Page `page` (from 1) of paymentRequestPageSize requests; an empty first page on failure.
    QCoro::Task<WalletPage> getPaymentRequestPage(int page);
    static constexpr int paymentRequestPageSize = 20;
    QCoro::Task<WalletRecord> getWalletStats();
    QCoro::Task<bool> approvePaymentRequest(QString id);
    QCoro::Task<bool> rejectPaymentRequest(QString id);
    // The user-side payment request: POST "/payment-request" with Content-Type, the signed-in
    // person's ID token as `Authorization: Bearer` and the body {phoneNumber, amount, description}.
    // Completes when the server took it; otherwise throws a Failure whose text says why, in the
    // profile's words. The server takes the number from the caller's account and refuses a call
    // without a valid token.
    static QCoro::Task<void> requestPayment(QString phoneNumber, double amount, QString description);

    // ---- user moderation and maintenance on the document database ----
    QCoro::Task<QList<AdminUserEntry>> getAllUsers(QString sortField);
    // duration none: an indefinite ban.
    QCoro::Task<void> banUser(QString userId, std::optional<std::chrono::milliseconds> duration, QString reason);
    QCoro::Task<void> unbanUser(QString userId);
    QCoro::Task<void> deleteUser(QString userId);
    QCoro::Task<void> createBackup();
    QCoro::Task<void> cleanupSystem();
    QCoro::Task<void> runSecurityScan();
    QCoro::Task<void> checkForUpdates();

    // ---- shared with the moderation screens, which make their own administration calls ----
    // Where the administration calls go: the settings supplied with the build; tests point them at
    // a loopback server. The calls carry the signed-in administrator's own ID token.
    struct ApiSettings
    {
        QString baseUrl;
        QString suspendBaseUrl;
    };
    static ApiSettings &apiSettings();
    // adminApiBaseUrl + path (path already percent-encoded where it carries outside values).
    static QUrl apiUrl(const QString &encodedPath);
    static QUrl communitySuspendUrl(const QString &encodedPath);
    // One path segment for an outside id; none for an empty id, "." or "..".
    static std::optional<QString> pathSegment(const QString &id);
    // Percent-encodes a query value, "+" included.
    static QString queryValue(const QString &value);
    // Sends one request with both administration headers (withToken: `admin-token` holds the
    // signed-in person's ID token) or only Content-Type.
    // deadlineMs: abort when no reply came within that time (on the scheduler; callTimeoutMs when
    // none is given). Throws a Failure when no HTTP reply arrived.
    QCoro::Task<HttpReply> send(QByteArray method, QUrl url, QByteArray body = {}, bool withToken = true,
                                std::optional<qint64> deadlineMs = std::nullopt);
    QCoro::Task<QByteArray> administratorCredential();
    // The signed-in person's ID token; empty when signed out or when none can be had.
    static QCoro::Task<QByteArray> signedInPersonsToken();

    // "Az önce", "5 dakika önce", ..., "5/3/2024"; "Bilinmiyor" for a missing or other kind of value.
    // A text that is not an ISO-8601 date-time throws a Failure.
    static QString _formatTimestamp(const QVariant &value, const QDateTime &now);
    static QString _getActivityDescription(const nlohmann::ordered_json &entry);
    // A record as a debug line shows it: "{totalUsers: 3, totalCommunities: 0}".
    static QString recordText(const OrderedRecord &record);

private:
    QCoro::Task<DashboardStatistics> _getFallbackStatistics();
    // A wallet list, with the paging the reply gives beside it (one page of all when none).
    QCoro::Task<WalletPage> fetchWalletList(QString path, QString failureLeadIn);
    QCoro::Task<bool> decidePaymentRequest(QString id, QString decision, QString failureLeadIn);
    QCoro::Task<void> _logAdminAction(QVariantMap action);
    // Throws unless the signed-in user is an active administrator.
    QCoro::Task<void> requireAdmin();
    // Throws when userId is the signed-in user's own uid.
    void refuseOwnAccount(const QString &userId) const;
    QVariant currentUid() const;

    backend::Firestore &m_firestore;
    backend::Auth &m_auth;
    // The administrator watches, by the object they live for.
    std::unordered_map<const QObject *, backend::ListenerRegistration> m_adminWatches;
};
