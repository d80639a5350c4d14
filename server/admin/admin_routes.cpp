/*
 * Takes one HTTP request from path to answer: picks the table row for its path, method and port,
 * proves who is calling, then awaits that row's handler. The caller check yields either a uid,
 * empty for an open route, or a finished refusal that goes out unchanged. Refusals for a missing
 * route or a wrong method come after that check, so their order matters.
 */
#include "admin_routes.h"

#include "admin_replies.h"
#include "backend/auth.h"
#include "backend/backend_values.h"
#include "backend/firestore.h"
#include "backend/shared_rules.h"
#include "foundation/failure.h"
#include "foundation/log.h"

using admin_replies::fail;

// Compares segment by segment, so the counts must agree: `/a/{id}/b` against `/a/42/b` gives the
// list `42`, while `/a/42` gives nullopt. A match without placeholders gives an empty list, which
// is still a match. An empty segment also fills `{id}`, so a handler can receive an empty id.
std::optional<QStringList> AdminRouter::match(const QString &pattern, const QString &path)
{
    const QStringList wanted = pattern.split(u'/');
    const QStringList given = path.split(u'/');
    if (wanted.size() != given.size())
        return std::nullopt;
    QStringList ids;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == QLatin1String("{id}"))
            ids << given[i];
        else if (wanted[i] != given[i])
            return std::nullopt;
    }
    return ids;
}

QCoro::Task<HttpResponse> AdminRouter::handle(HttpRequest request, bool onSuspendPort, bool hasSuspendPort)
{
    const QString path = QString::fromUtf8(request.rawPath);
    const AdminRoute *route = nullptr;
    bool pathKnown = false;
    QStringList ids;
    for (const AdminRoute &candidate : m_routes) {
        // A suspend-port row moves to that port alone when there is one, and falls back to the
        // main port otherwise; other rows answer only on the main port.
        const bool servedHere = candidate.onSuspendPort && hasSuspendPort ? onSuspendPort : !onSuspendPort;
        const std::optional<QStringList> found = servedHere ? match(candidate.path, path) : std::nullopt;
        if (!found)
            continue;
        // Set before the method is compared, so a path found under another method ends as 405
        // rather than 404. The search goes on, since a later row may hold the same path with the
        // right method.
        pathKnown = true;
        if (candidate.method == request.method) {
            // Points into m_routes and is used after an await, so the table must not change while
            // requests are in flight.
            route = &candidate;
            ids = *found;
            break;
        }
    }
    // Every administration path, known or not, is the administrators' alone to learn about.
    const RouteAccess access = route                    ? route->access
        : path.startsWith(QLatin1String("/api/admin/")) ? RouteAccess::Administrator
                                                        : RouteAccess::Open;
    // caller() holds the request by reference across its awaits, so the request may be moved into
    // the handler's call only once this has finished.
    QCoro::Task<std::variant<QString, HttpResponse>> checking = caller(request, access);
    std::variant<QString, HttpResponse> proven = co_await checking;
    if (std::holds_alternative<HttpResponse>(proven))
        co_return std::get<HttpResponse>(std::move(proven));
    if (!route)
        co_return pathKnown ? fail(405, "Method not allowed") : fail(404, "Not found");
    QCoro::Task<HttpResponse> answering =
        route->handler(RouteCall{std::move(request), std::move(ids), std::get<QString>(proven)});
    HttpResponse response = co_await answering;
    co_return response;
}

// ---- who calls ----

// An ID token says whose it is through the authentication service (unexpired, not revoked, an
// enabled account), as a hosted deployment verifies one: no shared secret opens any route.
QCoro::Task<std::variant<QString, HttpResponse>> AdminRouter::person(QByteArray token, RefusalLog &refusals)
{
    try {
        QCoro::Task<QString> verifying = backend::Auth::instance().verifyIdToken(QString::fromLatin1(token));
        const QString uid = co_await verifying;
        co_return uid;
    } catch (const std::exception &e) {
        // The reason goes to the refusal log alone; the client gets the same 401 whatever failed.
        refusals.refused(failureText(e));
    }
    co_return fail(401, "Unauthorized");
}

QCoro::Task<std::variant<QString, HttpResponse>> AdminRouter::caller(const HttpRequest &request, RouteAccess access)
{
    if (access == RouteAccess::Open)
        co_return QString();
    if (access == RouteAccess::SignedInPerson) {
        // The standard form: "Bearer" and the token, one space apart.
        const QByteArray authorization = request.headers.value("authorization");
        // 7 is the length of "Bearer " with its space: "Bearer abc" gives "abc". Any other form
        // gives an empty token, which still goes through verification.
        const QByteArray token = authorization.startsWith("Bearer ") ? authorization.mid(7) : QByteArray();
        std::variant<QString, HttpResponse> proven = co_await person(token, m_paymentRefusals);
        co_return proven;
    }
    // The `admin-token` header holds the caller's own ID token, and that person's `admins`
    // document must be active.
    std::variant<QString, HttpResponse> proven = co_await person(request.headers.value("admin-token"), m_callRefusals);
    if (std::holds_alternative<HttpResponse>(proven))
        co_return proven;
    const QString uid = std::get<QString>(proven);
    try {
        QCoro::Task<backend::DocumentSnapshot> reading =
            backend::Firestore::instance()
                .operatorConsole()
                .collection(QLatin1String(backend::rules::adminsCollection))
                .doc(uid)
                .get();
        const backend::DocumentSnapshot admin = co_await reading;
        if (backend::rules::isActiveAdministrator(admin.exists(), admin.data()))
            co_return uid;
    } catch (const std::exception &e) {
        // A failed read proves nothing about the person, so it ends in 503, distinct from the 403
        // for someone whose document was read and is not active. Either way the handler is not
        // reached.
        core::log(QStringLiteral("⚠️ Administrator check failed: ") + failureText(e));
        co_return fail(503, "Service unavailable");
    }
    m_callRefusals.refused(QStringLiteral("not an active administrator"));
    co_return fail(403, "Forbidden");
}
