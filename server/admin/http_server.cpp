#include "http_server.h"

#include "client_socket.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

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
    bool replied = false;  // the reply is sent (or going): the connection ends once both sides have
};

// A listening socket that hands each accepted descriptor over as it is, not as a QTcpSocket.
class HttpServer::Listener : public QTcpServer
{
public:
    Listener(std::function<void(qintptr)> accept, QObject *parent) : QTcpServer(parent), m_accept(std::move(accept)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

private:
    std::function<void(qintptr)> m_accept;
};

HttpServer::HttpServer(Limits limits, Handler handler, QObject *parent)
    : QObject(parent), m_limits(std::move(limits)), m_handler(std::move(handler))
{
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &host, quint16 port, QString *error)
{
    auto *server = new Listener([this](qintptr descriptor) { accept(descriptor); }, this);
    if (!server->listen(host, port)) {
        *error = QStringLiteral("cannot listen on port %1: %2").arg(port).arg(server->errorString());
        delete server;
        return false;
    }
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

void HttpServer::accept(qintptr descriptor)
{
    if (m_connections.size() >= m_limits.maxConnections && !evictIdlest())
        return refuseForNow(descriptor);
    auto *socket = new ClientSocket(descriptor, this);
    auto connection = std::make_shared<Connection>();
    connection->order = m_accepted++;
    m_connections.insert(socket, std::move(connection));
    armDeadline(socket, m_limits.headerDeadlineMs);
    socket->onData = [this, socket](const QByteArray &bytes) { readFrom(socket, bytes); };
    socket->onEnd = [this, socket](bool failed) { ended(socket, failed); };
    socket->onFinished = [this, socket] {
        if (socket->hasEnded())
            drop(socket);
    };
}

void HttpServer::refuseForNow(qintptr descriptor)
{
    // Said at once, so a client can try again later; the socket goes with its reply and is not
    // kept past the time for headers either way. What the client still sends is read and dropped.
    auto *socket = new ClientSocket(descriptor, this);
    const auto close = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    socket->onEnd = [socket, close](bool failed) {
        if (failed || socket->hasFinished())
            close();
    };
    socket->onFinished = [socket, close] {
        if (socket->hasEnded())
            close();
    };
    core::scheduler().singleShot(m_limits.headerDeadlineMs, socket, close);
    socket->write(statusLine(503) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    socket->finish();
}

bool HttpServer::evictIdlest()
{
    ClientSocket *oldest = nullptr;
    quint64 oldestOrder = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (!it.value()->handled && (!oldest || it.value()->order < oldestOrder)) {
            oldest = it.key();
            oldestOrder = it.value()->order;
        }
    }
    if (!oldest)
        return false;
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
                             [](const std::shared_ptr<Connection> &c) { return c->handled && !c->replied; }));
}

void HttpServer::armDeadline(ClientSocket *socket, qint64 ms)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    if (!connection)
        return;
    if (connection->deadline)
        connection->deadline->cancel();
    connection->deadline = core::scheduler().singleShot(ms, socket, [this, socket] { drop(socket); });
}

void HttpServer::drop(ClientSocket *socket)
{
    if (const std::shared_ptr<Connection> connection = m_connections.take(socket); connection && connection->deadline)
        connection->deadline->cancel();
    socket->abort();
    socket->deleteLater();
}

void HttpServer::ended(ClientSocket *socket, bool failed)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    if (!connection)
        return;
    // A client that has sent its whole request may end its side and still wait for the answer
    // (the connection goes once the answer is sent); one that ends before that, or whose
    // connection failed, has nothing to wait for.
    const bool answerComing = connection->answered && !(connection->replied && socket->hasFinished());
    if (failed || !answerComing)
        drop(socket);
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

void HttpServer::readFrom(ClientSocket *socket, const QByteArray &bytes)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    if (!connection || connection->answered)
        return; // one request per connection: the rest is ignored
    QByteArray &buffer = connection->buffer;
    buffer += bytes;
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

QCoro::Task<void> HttpServer::answer(ClientSocket *socket, std::variant<HttpRequest, HttpResponse> request)
{
    QPointer<ClientSocket> target(socket);
    HttpResponse response;
    try {
        if (std::holds_alternative<HttpResponse>(request)) // refused before the whole request was read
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
    // The connection is gone when the client went or the server stopped meanwhile.
    const std::shared_ptr<Connection> connection = target ? m_connections.value(target) : nullptr;
    if (!connection)
        co_return;
    const QByteArray body = QByteArray::fromStdString(response.body.dump());
    QByteArray head = statusLine(response.status);
    head += "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n";
    // A client that never takes its reply does not keep the connection.
    armDeadline(target, m_limits.requestDeadlineMs);
    connection->replied = true;
    // Our side ends after the reply; the connection closes once the client has ended its side
    // too (what it still sends is read and dropped), or at the deadline.
    target->write(head + body);
    target->finish();
}
