/*
 * Joins the HTTP connections to the administration API. The constructor sets the connection limits
 * and routes each request to handle(), which works out which port it came in on and forwards it
 * with a share of m_api. start() opens the data before any port, so no connection is taken before
 * the API is open.
 */
#include "admin_server.h"

#include "admin_api.h"

AdminServer::AdminServer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_api(std::make_shared<AdminApi>())
{
    HttpServer::Limits limits;
    limits.headerDeadlineMs = m_options.headerDeadlineMs;
    limits.requestDeadlineMs = requestDeadlineMs;
    limits.maxConnections = m_options.maxConnections;
    limits.maxHeaderBytes = maxHeaderBytes;
    limits.maxBodyBytes = maxBodyBytes;
    limits.bodyLimits.insert("/api/payment-request", maxPaymentRequestBytes);
    m_http = new HttpServer(
        std::move(limits), [this](Request request) { return handle(std::move(request)); }, this);
}

AdminServer::~AdminServer()
{
    // The connections close now; requests in flight keep the API until they are answered.
    delete m_http;
}

bool AdminServer::start(QString *error)
{
    if (!m_options.host.isLoopback()) {
        *error = QStringLiteral("refusing to listen on %1: only loopback addresses are served")
                     .arg(m_options.host.toString());
        return false;
    }
    if (!m_api->open(m_options.dataFolder, error))
        return false;
    // The API port must be added first: port() reads listener 0 and suspendPort() listener 1.
    if (!m_http->listen(m_options.host, m_options.port, error))
        return false;
    if (m_options.suspendPort != 0 && !m_http->listen(m_options.host, m_options.suspendPort, error)) {
        m_http->close();
        return false;
    }
    return true;
}

QCoro::Task<AdminServer::Response> AdminServer::handle(Request request)
{
    // Not a coroutine: nothing of the server is touched once the request waits.
    const bool hasSuspendPort = m_options.suspendPort != 0 && suspendPort() != port();
    // Before start() both ports read 0, so they compare equal and the request counts as one on a
    // server without a suspension port.
    const bool onSuspendPort = hasSuspendPort && request.localPort == suspendPort();
    return AdminApi::handle(m_api, std::move(request), onSuspendPort, hasSuspendPort);
}
