#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>
#include <qcoro/qcorotask.h>

#include "http_server.h"
#include "refusal_log.h"

// Who may call a route.
enum class RouteAccess {
    Open,           // anyone
    SignedInPerson, // `Authorization: Bearer <ID token>` of a signed-in person
    Administrator,  // `admin-token: <ID token>` of a signed-in, active administrator
};

// One call as its handler gets it: the request, the ids of the path's "{id}" segments (still
// percent-encoded, in order) and the uid the caller's token proved (empty on an open route).
struct RouteCall
{
    HttpRequest request;
    QStringList ids;
    QString callerUid;
};

// A row of the server's route table. A route on the suspension port is served there when the
// server has one, otherwise on the API port; every other route only on the API port.
struct AdminRoute
{
    QByteArray method;
    QString path; // raw, "{id}" for one id segment: "/api/admin/payment-requests/{id}/approve"
    RouteAccess access = RouteAccess::Administrator;
    bool onSuspendPort = false;
    std::function<QCoro::Task<HttpResponse>(RouteCall)> handler;
};

// Answers a request from a route table: finds the route of its port, path and method, checks
// the caller as the route asks (401 without a valid token, 403 for one who is not an active
// administrator, before any handler runs), then calls the handler. A path of no route is 404
// (405 for a known path and another method); any "/api/admin/..." path is refused to a caller who
// is no administrator before that.
//
// Refusals are logged as a count per minute (RefusalLog): those of payment requests, whose
// handler logs its own through paymentRefusals(), and those of administration calls.
class AdminRouter
{
public:
    explicit AdminRouter(QList<AdminRoute> routes) : m_routes(std::move(routes)) {}

    QCoro::Task<HttpResponse> handle(HttpRequest request, bool onSuspendPort, bool hasSuspendPort);
    RefusalLog &paymentRefusals() { return m_paymentRefusals; }

private:
    // The uid the request's credential proves for access, or the refusal.
    QCoro::Task<std::variant<QString, HttpResponse>> caller(const HttpRequest &request, RouteAccess access);
    static QCoro::Task<std::variant<QString, HttpResponse>> person(QByteArray token, RefusalLog &refusals);
    // The ids of path's "{id}" segments when path fits pattern.
    static std::optional<QStringList> match(const QString &pattern, const QString &path);

    QList<AdminRoute> m_routes;
    RefusalLog m_paymentRefusals{QStringLiteral("Payment request")};
    RefusalLog m_callRefusals{QStringLiteral("Administration call")};
};
