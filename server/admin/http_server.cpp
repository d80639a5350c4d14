#include "http_server.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <optional>
#include <sys/socket.h>

#include "foundation/failure.h"
#include "foundation/http_status.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "foundation/unexpected_failure.h"

using nlohmann::ordered_json;

namespace {

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) + "\r\n";
}

} // namespace

HttpResponse HttpServer::failure(int status, const std::string &error)
{
    return {status, {{"success", false}, {"error", error}}};
}

struct HttpServer::Connection
{
    quint64 order = 0; // accept order: the lowest is the oldest
    QByteArray buffer;
    std::optional<HttpRequest> request; // set once the headers are complete
    core::TimerPtr deadline;
    bool answered = false; // the whole request was handed over, or refused
    bool handled = false;  // handed over to the handler: the one state never closed to make room
};

HttpServer::HttpServer(Limits limits, Handler handler, QObject *parent)
    : QObject(parent), m_limits(std::move(limits)), m_handler(std::move(handler))
{
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &host, quint16 port, QString *error)
{
    auto *server = new QTcpServer(this);
    if (!server->listen(host, port)) {
        *error = QStringLiteral("cannot listen on port %1: %2").arg(port).arg(server->errorString());
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] { accept(*server); });
    m_listeners << server;
    return true;
}

void HttpServer::close()
{
    qDeleteAll(m_listeners);
    m_listeners.clear();
}

quint16 HttpServer::serverPort(int index) const
{
    return index < m_listeners.size() ? m_listeners[index]->serverPort() : 0;
}

void HttpServer::accept(QTcpServer &server)
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        if (m_connections.size() >= m_limits.maxConnections && !evictIdlest()) {
            // Every place answers a request: said at once, so a client can try again later; the
            // socket goes with its reply and is not kept past the time for headers either way.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            core::scheduler().singleShot(m_limits.headerDeadlineMs, socket, [socket] { socket->abort(); });
            socket->write(statusLine(503) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
            finishWriting(socket);
            continue;
        }
        socket->setParent(this);
        auto connection = std::make_shared<Connection>();
        connection->order = m_accepted++;
        m_connections.insert(socket, std::move(connection));
        armDeadline(socket, m_limits.headerDeadlineMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

bool HttpServer::evictIdlest()
{
    QTcpSocket *oldest = nullptr;
    quint64 oldestOrder = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (!it.value()->handled && (!oldest || it.value()->order < oldestOrder)) {
            oldest = it.key();
            oldestOrder = it.value()->order;
        }
    }
    if (!oldest)
        return false;
    oldest->abort();
    drop(oldest);
    return true;
}

int HttpServer::requestsInProgress() const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const std::shared_ptr<Connection> &c) { return c->request && !c->answered; }));
}

int HttpServer::requestsBeingAnswered() const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const std::shared_ptr<Connection> &c) { return c->handled; }));
}

void HttpServer::armDeadline(QTcpSocket *socket, qint64 ms)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    if (!connection)
        return;
    if (connection->deadline)
        connection->deadline->cancel();
    connection->deadline = core::scheduler().singleShot(ms, socket, [this, socket] {
        socket->abort();
        drop(socket);
    });
}

void HttpServer::drop(QTcpSocket *socket)
{
    if (const std::shared_ptr<Connection> connection = m_connections.take(socket); connection && connection->deadline)
        connection->deadline->cancel();
    socket->deleteLater();
}

std::variant<HttpRequest, HttpResponse> HttpServer::parseHead(const QByteArray &head, quint16 localPort,
                                                              const Limits &limits)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // "<method> <target> HTTP/<digit>.<digit>", one space apart, the target a path.
    static const QRegularExpression requestLine(
        QStringLiteral("^([!#$%&'*+.^_`|~0-9A-Za-z-]+) (/[^ ]*) HTTP/([0-9])\\.[0-9]$"));
    const QRegularExpressionMatch parts = requestLine.match(QString::fromLatin1(lines.value(0)));
    if (!parts.hasMatch())
        return failure(400, "Bad request");
    if (parts.captured(3) != QLatin1String("1"))
        return failure(505, "HTTP version not supported");
    HttpRequest request;
    request.localPort = localPort;
    request.method = parts.captured(1).toLatin1();
    const QByteArray target = parts.captured(2).toLatin1();
    const qsizetype question = target.indexOf('?');
    request.rawPath = question < 0 ? target : target.left(question);
    if (question >= 0)
        request.query.setQuery(QString::fromUtf8(target.mid(question + 1)));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line that is no "name: value" (no colon, an empty name, a blank before the colon, or
        // a value folded onto a line of its own) is refused, not skipped: what it meant is a guess.
        if (colon <= 0 || line.left(colon).contains(' ') || line.left(colon).contains('\t'))
            return failure(400, "Bad request");
        const QByteArray name = line.left(colon).toLower();
        // Two values for a credential or the body's length: which one counts would be a guess.
        if ((name == "admin-token" || name == "authorization" || name == "content-length")
            && request.headers.contains(name))
            return failure(400, "Bad request");
        request.headers.insert(name, line.mid(colon + 1).trimmed());
    }
    // A body is read by its length alone: a chunked one (or any other coding) is asked to say it.
    if (request.headers.contains("transfer-encoding"))
        return failure(411, "Length required");
    bool lengthOk = true;
    const QByteArray lengthText = request.headers.value("content-length", "0");
    const qint64 length = lengthText.toLongLong(&lengthOk);
    const qsizetype limit = limits.bodyLimits.value(request.rawPath, limits.maxBodyBytes);
    if (!lengthOk || length < 0 || lengthText.startsWith('+'))
        return failure(400, "Bad request");
    if (length > limit)
        return failure(413, "Request too large");
    return request;
}

void HttpServer::readFrom(QTcpSocket *socket)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    if (!connection || connection->answered) {
        socket->readAll(); // one request per connection: the rest is ignored
        return;
    }
    QByteArray &buffer = connection->buffer;
    buffer += socket->readAll();
    if (!connection->request) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        // The cap holds however the headers arrive: trickled or in one write.
        if ((headerEnd < 0 && buffer.size() > m_limits.maxHeaderBytes) || headerEnd > m_limits.maxHeaderBytes) {
            connection->answered = true;
            QCoro::Task<void> answering = answer(socket, failure(431, "Request headers too large"));
            Q_UNUSED(answering);
            return;
        }
        if (headerEnd < 0)
            return;
        std::variant<HttpRequest, HttpResponse> head = parseHead(buffer.left(headerEnd), socket->localPort(), m_limits);
        if (std::holds_alternative<HttpResponse>(head)) {
            connection->answered = true;
            QCoro::Task<void> answering = answer(socket, std::move(head));
            Q_UNUSED(answering);
            return;
        }
        connection->request = std::get<HttpRequest>(std::move(head));
        buffer.remove(0, headerEnd + 4);
        armDeadline(socket, m_limits.requestDeadlineMs);
    }
    const qint64 length = connection->request->headers.value("content-length", "0").toLongLong();
    if (buffer.size() < length)
        return; // the rest of the body is still coming
    HttpRequest request = std::move(*connection->request);
    request.body = buffer.left(length);
    buffer.clear();
    connection->answered = true;
    connection->handled = true;
    // The handler's own awaits are bounded; the deadline starts again for the reply.
    if (connection->deadline)
        connection->deadline->cancel();
    QCoro::Task<void> answering = answer(socket, std::move(request));
    Q_UNUSED(answering);
}

QCoro::Task<void> HttpServer::answer(QTcpSocket *socket, std::variant<HttpRequest, HttpResponse> request)
{
    QPointer<QTcpSocket> target(socket);
    const bool refused = std::holds_alternative<HttpResponse>(request); // before the whole request was read
    HttpResponse response;
    try {
        if (refused)
            response = std::get<HttpResponse>(std::move(request));
        else
            response = co_await m_handler(std::get<HttpRequest>(std::move(request)));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Admin server request failed: ") + failureText(e));
        response = failure(500, "Internal error");
    } catch (...) {
        core::logUnexpected(QStringLiteral("an admin server request"));
        response = failure(500, "Internal error");
    }
    if (!target)
        co_return;
    const QByteArray body = QByteArray::fromStdString(response.body.dump());
    QByteArray head = statusLine(response.status);
    head += "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n";
    // A client that never takes its reply does not keep the connection.
    armDeadline(target, m_limits.requestDeadlineMs);
    target->write(head + body);
    if (refused)
        finishWriting(target);
    else
        target->disconnectFromHost();
}

void HttpServer::finishWriting(QTcpSocket *socket)
{
    // A refusal may come before the client has sent everything. Only our side closes: what still
    // comes is read and dropped, so the kernel never answers it with a reset that would discard
    // the reply. The client closes its side on the end of the reply; the connection's deadline
    // covers one that does not.
    socket->flush();
    const auto shutDown = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    if (socket->bytesToWrite() == 0)
        shutDown();
    else
        connect(socket, &QTcpSocket::bytesWritten, socket, shutDown);
}
