/*
 * Listens on a loopback port and answers HTTP requests from a table of handlers. Bytes from each
 * socket collect in a buffer of its own until a whole request is there; the request is then
 * parsed, recorded, announced by signal and matched to a handler, and its answer is written at
 * once or after a delay. Fixed answers are stored as handlers too, so lookup has a single path.
 */
#include "http_fixture_server.h"

#include <QTcpSocket>
#include <QTimer>

#include "foundation/http_status.h"
#include "foundation/scheduler.h"

namespace {
QString anyMethodKey(const QString &path)
{
    // The empty method before the space keeps these keys apart from method keys: " /api/x" against
    // "GET /api/x".
    return QLatin1Char(' ') + path;
}
QString methodKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}
} // namespace

HttpFixtureServer::HttpFixtureServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixtureServer::onNewConnection);
    // Port 0 lets the system pick a free one, so servers running side by side do not collide.
    // Without a listener no test could go on, hence the fatal exit.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("HttpFixtureServer cannot listen: %s", qPrintable(m_server.errorString()));
}

HttpFixtureServer::~HttpFixtureServer()
{
    m_server.close();
}

QUrl HttpFixtureServer::url(const QString &path) const
{
    // Nothing is inserted between the two, so path brings its own leading slash.
    return QUrl(baseUrl() + path);
}

QString HttpFixtureServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpFixtureServer::respond(const QString &path, int status, const QByteArray &body, qint64 delayMs)
{
    Response response;
    response.status = status;
    response.body = body;
    response.delayMs = delayMs;
    respond(path, response);
}

void HttpFixtureServer::respond(const QString &path, Response response)
{
    m_handlers.insert(anyMethodKey(path), [response](const Request &) { return response; });
}

void HttpFixtureServer::respond(const QByteArray &method, const QString &path, Response response)
{
    m_handlers.insert(methodKey(method, path), [response](const Request &) { return response; });
}

void HttpFixtureServer::handle(const QString &path, Handler handler)
{
    m_handlers.insert(anyMethodKey(path), std::move(handler));
}

void HttpFixtureServer::clearResponses()
{
    m_handlers.clear();
}

QList<HttpFixtureServer::Request> HttpFixtureServer::requestsTo(const QString &path) const
{
    QList<Request> found;
    for (const Request &request : m_requests)
        if (request.path == path)
            found << request;
    return found;
}

void HttpFixtureServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Buffers are keyed by socket pointer; a stale entry could be picked up by a later
            // socket at the same address.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Parses every complete request in the socket's buffer (a kept-alive connection may carry several).
void HttpFixtureServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        // Headers are still incomplete: the bytes stay in the buffer and parsing restarts at the
        // next readyRead.
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 2) {
            socket->disconnectFromHost();
            return;
        }
        Request request;
        request.method = requestLine[0];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank-line separator: with headerEnd 50 and a length of 20, the request is
        // complete at 74 bytes. A missing Content-Length counts as 0.
        if (buffer.size() < headerEnd + 4 + length)
            return; // the body is still arriving
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        const QUrl target(QString::fromUtf8(requestLine[1]));
        // QUrl decodes the path, so "/a%20b" is looked up and recorded as "/a b". The query takes
        // no part in the lookup.
        request.path = target.path();
        request.query = QUrlQuery(target.query());
        m_requests.append(request);
        // Emitted before the handler is looked up, so a directly connected slot can still script
        // the answer to this very request.
        emit requestReceived(request);

        // The answer is fixed on arrival; changing the handlers during a delay does not affect it.
        const Response response = answerFor(request);
        // The client may disconnect before a delayed answer is due; the pointer is then null and
        // nothing is sent.
        QPointer<QTcpSocket> guarded(socket);
        auto answer = [this, guarded, response] {
            if (guarded)
                send(guarded, response);
        };
        // Without a delay the answer goes out inside this call, so a test on a manual scheduler
        // need not advance it.
        if (response.delayMs <= 0)
            answer();
        else if (m_realTime)
            QTimer::singleShot(response.delayMs, this, answer);
        else
            core::scheduler().singleShot(response.delayMs, this, answer);
    }
}

HttpFixtureServer::Response HttpFixtureServer::answerFor(const Request &request) const
{
    if (auto it = m_handlers.constFind(methodKey(request.method, request.path)); it != m_handlers.constEnd())
        return (*it)(request);
    if (auto it = m_handlers.constFind(anyMethodKey(request.path)); it != m_handlers.constEnd())
        return (*it)(request);
    Response missing;
    missing.status = 404;
    missing.body = R"({"success":false,"error":"Not Found"})";
    return missing;
}

void HttpFixtureServer::send(QTcpSocket *socket, const Response &response)
{
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + httpReasonPhrase(response.status) + "\r\n";
    QMap<QByteArray, QByteArray> headers = response.headers;
    // The key is compared exactly, so a scripted type replaces the default only when spelled
    // "Content-Type".
    if (!headers.contains("Content-Type"))
        headers.insert("Content-Type", "application/json; charset=utf-8");
    // Set after the scripted headers are copied, so these two replace scripted values under the
    // same names. The length has to match the body for the client to find the end of the answer on
    // a kept-open connection.
    headers.insert("Content-Length", QByteArray::number(response.body.size()));
    headers.insert("Connection", "keep-alive");
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        head += it.key() + ": " + it.value() + "\r\n";
    socket->write(head + "\r\n" + response.body);
    socket->flush();
}
