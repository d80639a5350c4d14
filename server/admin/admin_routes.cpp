#include "admin_routes.h"

#include <QString>
#include <QStringList>
#include <cstring>

#include "admin_server.h"
#include "backend/auth.h"
#include "backend/backend_values.h"
#include "backend/firestore.h"
#include "foundation/failure.h"
#include "foundation/log.h"

using nlohmann::ordered_json;

namespace {

HttpResponse ok(ordered_json data) { return {200, {{"success", true}, {"data", std::move(data)}}}; }
HttpResponse fail(int status, const std::string &error) { return HttpServer::failure(status, error); }

} // namespace

// ---- who calls ----

// The `admin-token` header holds the caller's own ID token: the authentication service says whose
// it is (unexpired, not revoked, an enabled account), and that person's `admins` document must be
// active. No shared secret opens the API.
QCoro::Task<std::optional<HttpResponse>> AdminRoutes::refuseUnlessAdministrator(const HttpRequest &request)
{
    const QByteArray token = request.headers.value("admin-token");
    QString uid;
    try {
        QCoro::Task<QString> verifying = backend::Auth::instance().verifyIdToken(QString::fromLatin1(token));
        uid = co_await verifying;
    } catch (const std::exception &e) {
        core::log(QStringLiteral("⚠️ Administration call refused: ") + failureText(e));
        co_return fail(401, "Unauthorized");
    }
    try {
        QCoro::Task<backend::DocumentSnapshot> reading =
            backend::Firestore::instance().operatorConsole().collection(QStringLiteral("admins")).doc(uid).get();
        const backend::DocumentSnapshot admin = co_await reading;
        const QVariant active = admin.get(QStringLiteral("isActive"));
        if (admin.exists() && active.metaType().id() == QMetaType::Bool && active.toBool())
            co_return std::nullopt;
    } catch (const std::exception &e) {
        core::log(QStringLiteral("⚠️ Administrator check failed: ") + failureText(e));
        co_return fail(503, "Service unavailable");
    }
    core::log(QStringLiteral("⚠️ Administration call refused: not an active administrator"));
    co_return fail(403, "Forbidden");
}

// ---- routing ----

QCoro::Task<HttpResponse> AdminRoutes::handle(HttpRequest request)
{
    const QString path = QString::fromUtf8(request.rawPath);
    const QByteArray &method = request.method;
    const quint16 suspendPort = m_server.suspendPort();
    const bool onSuspendPort = suspendPort != 0 && request.localPort == suspendPort && suspendPort != m_server.port();

    if (!onSuspendPort && path == QLatin1String("/") && method == "GET")
        co_return ok(ordered_json::object());
    if (!onSuspendPort && path == QLatin1String("/api/payment-request")) {
        if (method != "POST")
            co_return fail(405, "Method not allowed");
        co_return m_server.paymentRequest(request.body);
    }
    if (!path.startsWith(QLatin1String("/api/admin/")))
        co_return fail(404, "Not found");
    if (const std::optional<HttpResponse> refusal = co_await refuseUnlessAdministrator(request))
        co_return *refusal;

    const QStringList parts = path.mid(int(strlen("/api/admin/"))).split(u'/');
    const bool suspendCall = method == "POST" && parts.size() == 3 && parts[0] == QLatin1String("communities") &&
                             parts[2] == QLatin1String("suspend");
    // The suspension call has a port of its own when one is configured, and only that call is on it.
    if (onSuspendPort || (suspendCall && suspendPort == 0)) {
        if (suspendCall) {
            HttpResponse suspended = co_await m_server.suspendCommunity(parts[1], request.body);
            co_return suspended;
        }
        co_return fail(404, "Not found");
    }
    const QString &resource = parts[0];
    if (parts.size() == 1 && method == "GET") {
        if (resource == QLatin1String("stats")) {
            HttpResponse statistics = co_await m_server.stats();
            co_return statistics;
        }
        if (resource == QLatin1String("messages")) {
            HttpResponse logs = co_await m_server.messageLogs(request.query);
            co_return logs;
        }
        if (resource == QLatin1String("communities"))
            co_return m_server.communityLogs(request.query);
        if (resource == QLatin1String("payment-requests"))
            co_return m_server.paymentRequests(request.query);
        if (resource == QLatin1String("wallet-transactions"))
            co_return m_server.walletTransactions();
        if (resource == QLatin1String("wallet-stats"))
            co_return m_server.walletStats();
    }
    if (parts.size() == 2 && method == "DELETE") {
        if (resource == QLatin1String("messages")) {
            HttpResponse deleted = co_await m_server.deleteMessage(parts[1], request.body);
            co_return deleted;
        }
        if (resource == QLatin1String("communities")) {
            HttpResponse deleted = co_await m_server.deleteCommunity(parts[1]);
            co_return deleted;
        }
    }
    if (parts.size() == 3 && method == "POST" && resource == QLatin1String("payment-requests") &&
        (parts[2] == QLatin1String("approve") || parts[2] == QLatin1String("reject")))
        co_return m_server.decide(parts[1], parts[2] == QLatin1String("approve"));
    co_return fail(404, "Not found");
}
