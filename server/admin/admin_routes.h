#pragma once
#include <optional>
#include <qcoro/qcorotask.h>

#include "http_server.h"

class AdminServer;

// Who may call what, and which handler answers: the root probe and the user-side payment request
// are open; every "/api/admin/..." call needs the `admin-token` header to hold the ID token of a
// signed-in, active administrator. The community suspension has a port of its own when one is
// configured, and only that call is served there.
class AdminRoutes
{
public:
    explicit AdminRoutes(AdminServer &server) : m_server(server) {}

    QCoro::Task<HttpResponse> handle(HttpRequest request);

private:
    // None when the caller is an active administrator; else the refusal (401, 403).
    static QCoro::Task<std::optional<HttpResponse>> refuseUnlessAdministrator(const HttpRequest &request);

    AdminServer &m_server;
};
