#include "admin_server.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>
#include <cmath>
#include <sys/socket.h>

#include "backend/auth.h"
#include "backend/auth_engine.h"
#include "backend/backend_values.h"
#include "backend/document_path.h"
#include "foundation/failure.h"
#include "backend/firestore.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "foundation/unexpected_failure.h"

using nlohmann::ordered_json;

namespace {

constexpr qint64 dayMs = 86'400'000;
// Chat messages live in chats/<chat id>/messages; the range keeps the scan on the primary key.
// Every chat's messages, as the store's API names them.
const char *const messagePattern = "chats/*/messages";

AdminServer::Response reply(int status, ordered_json body) { return {status, std::move(body)}; }
AdminServer::Response ok(ordered_json data) { return reply(200, {{"success", true}, {"data", std::move(data)}}); }
AdminServer::Response fail(int status, const std::string &error) { return reply(status, {{"success", false}, {"error", error}}); }

std::string utf8(const QString &text) { return text.toStdString(); }

QString isoUtc(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); }

qint64 scalar(QSqlQuery &query)
{
    const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return value;
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw Failure(query.lastError().text());
}

// page >= 1 and 1 <= limit <= 100 from the query, defaults 1 and 20.
std::pair<int, int> paging(const QUrlQuery &query)
{
    bool ok = false;
    int page = query.queryItemValue(QStringLiteral("page")).toInt(&ok);
    if (!ok || page < 1)
        page = 1;
    int limit = query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit < 1)
        limit = 20;
    return {page, std::min(limit, 100)};
}

ordered_json page(ordered_json logs, qint64 total, int pageNumber, int limit)
{
    const qint64 pages = std::max<qint64>(1, (total + limit - 1) / limit);
    return {{"logs", std::move(logs)}, {"total", total}, {"totalPages", pages}, {"page", pageNumber}};
}

QString queryValue(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// One id of a path, decoded; none for what cannot be a document id (empty, "." or "..", NUL,
// over 1,500 bytes, ...): the caller's mistake, answered 400.
bool isDocumentId(const QString &id) { return backend::detail::segmentError(id).isEmpty(); }

std::optional<QString> segment(const QString &encoded)
{
    const QString id = QUrl::fromPercentEncoding(encoded.toUtf8());
    if (!isDocumentId(id))
        return std::nullopt;
    return id;
}

ordered_json parseObject(const QByteArray &body)
{
    ordered_json value = ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        throw Failure(QStringLiteral("The body is not a JSON object"));
    return value;
}

const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
    }
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
}

} // namespace

AdminServer::AdminServer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)),
      m_walletConnection(QStringLiteral("admin-server-wallet-") + QUuid::createUuid().toString(QUuid::Id128))
{
    connect(&m_api, &QTcpServer::newConnection, this, [this] { accept(m_api); });
    connect(&m_suspend, &QTcpServer::newConnection, this, [this] { accept(m_suspend); });
}

AdminServer::~AdminServer()
{
    if (QSqlDatabase::contains(m_walletConnection)) {
        QSqlDatabase::database(m_walletConnection, false).close();
        QSqlDatabase::removeDatabase(m_walletConnection);
    }
}

QSqlDatabase AdminServer::wallet() const { return QSqlDatabase::database(m_walletConnection, false); }

bool AdminServer::start(QString *error)
{
    if (!m_options.host.isLoopback()) {
        *error = QStringLiteral("refusing to listen on %1: only loopback addresses are served").arg(m_options.host.toString());
        return false;
    }
    if (!QDir().mkpath(m_options.dataFolder)) {
        *error = QStringLiteral("the data folder cannot be created: ") + m_options.dataFolder;
        return false;
    }
    QSqlDatabase walletDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_walletConnection);
    walletDb.setDatabaseName(QDir(m_options.dataFolder).filePath(QStringLiteral("admin_server.sqlite")));
    walletDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!walletDb.open()) {
        *error = QStringLiteral("the server database cannot be opened: ") + walletDb.lastError().text();
        return false;
    }
    for (const char *sql : {
             "PRAGMA journal_mode=WAL",
             "CREATE TABLE IF NOT EXISTS payment_requests (id TEXT PRIMARY KEY, amount REAL NOT NULL,"
             " status TEXT NOT NULL, phone_number TEXT NOT NULL, description TEXT NOT NULL,"
             " created_at TEXT NOT NULL, created_ms INTEGER NOT NULL, decided_ms INTEGER)",
             "CREATE INDEX IF NOT EXISTS payment_requests_by_phone ON payment_requests (phone_number, created_ms)",
             "CREATE TABLE IF NOT EXISTS wallet_transactions (id TEXT PRIMARY KEY, amount REAL NOT NULL,"
             " type TEXT NOT NULL, from_phone TEXT NOT NULL, to_phone TEXT NOT NULL, description TEXT NOT NULL,"
             " created_at TEXT NOT NULL, created_ms INTEGER NOT NULL, request_id TEXT)",
             "CREATE TABLE IF NOT EXISTS message_deletions (path TEXT NOT NULL, reason TEXT NOT NULL,"
             " deleted_ms INTEGER NOT NULL)",
         }) {
        QSqlQuery query(walletDb);
        if (!query.exec(QString::fromLatin1(sql))) {
            *error = QStringLiteral("the server database cannot be prepared: ") + query.lastError().text();
            return false;
        }
        query.finish();
    }
    if (!m_api.listen(m_options.host, m_options.port)) {
        *error = QStringLiteral("cannot listen on port %1: %2").arg(m_options.port).arg(m_api.errorString());
        return false;
    }
    if (m_options.suspendPort != 0 && !m_suspend.listen(m_options.host, m_options.suspendPort)) {
        *error = QStringLiteral("cannot listen on port %1: %2").arg(m_options.suspendPort).arg(m_suspend.errorString());
        m_api.close();
        return false;
    }
    return true;
}

// ---- HTTP/1.1, one request per connection ----

struct AdminServer::Connection
{
    QByteArray buffer;
    std::optional<Request> request; // set once the headers are complete
    core::TimerPtr deadline;
    bool answered = false;
};

void AdminServer::accept(QTcpServer &server)
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        if (m_connections.size() >= maxConnections) {
            // Full: said at once, so a client can try again later; the socket goes with its reply
            // and is not kept past the time for headers either way.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            core::scheduler().singleShot(headerDeadlineMs, socket, [socket] { socket->abort(); });
            socket->write(statusLine(503) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
            finishWriting(socket);
            continue;
        }
        socket->setParent(this);
        m_connections.insert(socket, std::make_shared<Connection>());
        armDeadline(socket, headerDeadlineMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

int AdminServer::requestsInProgress() const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const std::shared_ptr<Connection> &c) { return c->request && !c->answered; }));
}

void AdminServer::armDeadline(QTcpSocket *socket, qint64 ms)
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

void AdminServer::drop(QTcpSocket *socket)
{
    if (const std::shared_ptr<Connection> connection = m_connections.take(socket); connection && connection->deadline)
        connection->deadline->cancel();
    socket->deleteLater();
}

std::variant<AdminServer::Request, AdminServer::Response> AdminServer::parseHead(const QByteArray &head, quint16 localPort)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty())
        return fail(400, "Bad request");
    Request request;
    request.localPort = localPort;
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    request.rawPath = question < 0 ? target : target.left(question);
    if (question >= 0)
        request.query.setQuery(QString::fromUtf8(target.mid(question + 1)));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        // Two values for the credential or the body's length: which one counts would be a guess.
        if ((name == "admin-token" || name == "content-length") && request.headers.contains(name))
            return fail(400, "Bad request");
        request.headers.insert(name, line.mid(colon + 1).trimmed());
    }
    bool lengthOk = true;
    const qint64 length = request.headers.value("content-length", "0").toLongLong(&lengthOk);
    const qsizetype limit = request.rawPath == "/api/payment-request" ? maxPaymentRequestBytes : maxBodyBytes;
    if (!lengthOk || length < 0)
        return fail(400, "Bad request");
    if (length > limit)
        return fail(413, "Request too large");
    return request;
}

void AdminServer::readFrom(QTcpSocket *socket)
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
        if ((headerEnd < 0 && buffer.size() > maxHeaderBytes) || headerEnd > maxHeaderBytes) {
            connection->answered = true;
            QCoro::Task<void> answering = answer(socket, fail(431, "Request headers too large"));
            Q_UNUSED(answering);
            return;
        }
        if (headerEnd < 0)
            return;
        std::variant<Request, Response> head = parseHead(buffer.left(headerEnd), socket->localPort());
        if (std::holds_alternative<Response>(head)) {
            connection->answered = true;
            QCoro::Task<void> answering = answer(socket, std::move(head));
            Q_UNUSED(answering);
            return;
        }
        connection->request = std::get<Request>(std::move(head));
        buffer.remove(0, headerEnd + 4);
        armDeadline(socket, requestDeadlineMs);
    }
    const qint64 length = connection->request->headers.value("content-length", "0").toLongLong();
    if (buffer.size() < length)
        return; // the rest of the body is still coming
    Request request = std::move(*connection->request);
    request.body = buffer.left(length);
    buffer.clear();
    connection->answered = true;
    // The handler's own awaits are bounded; the deadline starts again for the reply.
    if (connection->deadline)
        connection->deadline->cancel();
    QCoro::Task<void> answering = answer(socket, std::move(request));
    Q_UNUSED(answering);
}

QCoro::Task<void> AdminServer::answer(QTcpSocket *socket, std::variant<Request, Response> request)
{
    QPointer<QTcpSocket> target(socket);
    const bool refused = std::holds_alternative<Response>(request); // before the whole request was read
    Response response;
    try {
        if (refused)
            response = std::get<Response>(std::move(request));
        else
            response = co_await handle(std::get<Request>(std::move(request)));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Admin server request failed: ") + failureText(e));
        response = fail(500, "Internal error");
    } catch (...) {
        core::logUnexpected(QStringLiteral("an admin server request"));
        response = fail(500, "Internal error");
    }
    if (!target)
        co_return;
    const QByteArray body = QByteArray::fromStdString(response.body.dump());
    QByteArray head = statusLine(response.status);
    head += "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n";
    // A client that never takes its reply does not keep the connection.
    armDeadline(target, requestDeadlineMs);
    target->write(head + body);
    if (refused)
        finishWriting(target);
    else
        target->disconnectFromHost();
}

void AdminServer::finishWriting(QTcpSocket *socket)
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

// ---- who calls ----

// The `admin-token` header holds the caller's own ID token: the authentication service says whose
// it is (unexpired, not revoked, an enabled account), and that person's `admins` document must be
// active. No shared secret opens the API.
QCoro::Task<std::optional<AdminServer::Response>> AdminServer::refuseUnlessAdministrator(const Request &request)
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

QCoro::Task<AdminServer::Response> AdminServer::handle(Request request)
{
    const QString path = QString::fromUtf8(request.rawPath);
    const QByteArray &method = request.method;
    const bool onSuspendPort = m_suspend.isListening() && request.localPort == m_suspend.serverPort() &&
                               m_suspend.serverPort() != m_api.serverPort();

    if (!onSuspendPort && path == QLatin1String("/") && method == "GET")
        co_return ok(ordered_json::object());
    if (!onSuspendPort && path == QLatin1String("/api/payment-request")) {
        if (method != "POST")
            co_return fail(405, "Method not allowed");
        co_return paymentRequest(request.body);
    }
    if (!path.startsWith(QLatin1String("/api/admin/")))
        co_return fail(404, "Not found");
    if (const std::optional<Response> refusal = co_await refuseUnlessAdministrator(request))
        co_return *refusal;

    const QStringList parts = path.mid(int(strlen("/api/admin/"))).split(u'/');
    const bool suspendCall = method == "POST" && parts.size() == 3 && parts[0] == QLatin1String("communities") &&
                             parts[2] == QLatin1String("suspend");
    // The suspension call has a port of its own when one is configured, and only that call is on it.
    if (onSuspendPort || (suspendCall && !m_suspend.isListening())) {
        if (suspendCall) {
            Response suspended = co_await suspendCommunity(parts[1], request.body);
            co_return suspended;
        }
        co_return fail(404, "Not found");
    }
    const QString &resource = parts[0];
    if (parts.size() == 1 && method == "GET") {
        if (resource == QLatin1String("stats")) {
            Response statistics = co_await stats();
            co_return statistics;
        }
        if (resource == QLatin1String("messages")) {
            Response logs = co_await messageLogs(request.query);
            co_return logs;
        }
        if (resource == QLatin1String("communities"))
            co_return communityLogs(request.query);
        if (resource == QLatin1String("payment-requests"))
            co_return paymentRequests();
        if (resource == QLatin1String("wallet-transactions"))
            co_return walletTransactions();
        if (resource == QLatin1String("wallet-stats"))
            co_return walletStats();
    }
    if (parts.size() == 2 && method == "DELETE") {
        if (resource == QLatin1String("messages")) {
            Response deleted = co_await deleteMessage(parts[1], request.body);
            co_return deleted;
        }
        if (resource == QLatin1String("communities")) {
            Response deleted = co_await deleteCommunity(parts[1]);
            co_return deleted;
        }
    }
    if (parts.size() == 3 && method == "POST" && resource == QLatin1String("payment-requests") &&
        (parts[2] == QLatin1String("approve") || parts[2] == QLatin1String("reject")))
        co_return decide(parts[1], parts[2] == QLatin1String("approve"));
    co_return fail(404, "Not found");
}

// ---- statistics and logs from the backend store ----

QCoro::Task<AdminServer::Response> AdminServer::stats()
{
    const qint64 now = core::scheduler().nowMs();
    // Counted by the store from its own counters: no document is read, so no answer is kept.
    backend::Firestore &console = backend::Firestore::instance().operatorConsole();
    QCoro::Task<backend::DocumentCount> countingUsers = console.countDocuments(QStringLiteral("users"));
    const qint64 users = (co_await countingUsers).total;
    QCoro::Task<backend::DocumentCount> countingCommunities = console.countDocuments(QStringLiteral("communities"));
    const qint64 communities = (co_await countingCommunities).total;
    QCoro::Task<backend::DocumentCount> countingMessages =
        console.countDocuments(QLatin1String(messagePattern), {now - dayMs, now - 7 * dayMs});
    const backend::DocumentCount messages = co_await countingMessages;
    const qint64 lastDay = messages.createdAfter.value(0);
    const qint64 lastWeek = messages.createdAfter.value(1);
    QSqlQuery deletions(wallet());
    deletions.prepare(QStringLiteral("SELECT COUNT(*) FROM message_deletions"));
    exec(deletions);
    const qint64 deletes = scalar(deletions);
    // A deleted message is gone from the store but was sent: the total counts it, so that
    // deletions over the total is the share of all messages sent that were deleted.
    const qint64 totalMessages = messages.total + deletes;
    ordered_json data = {
        {"database",
         {{"totalUsers", users}, {"totalCommunities", communities}, {"totalChannels", 0}, {"totalMembers", 0},
          {"totalMessages", totalMessages}}},
        {"messages",
         {{"totalMessages", totalMessages}, {"messagesLast24h", lastDay}, {"messagesLast7d", lastWeek},
          {"totalEdits", 0}, {"totalDeletes", deletes}}},
        // Community membership is not stored anywhere the server can see: nothing to count.
        {"communities",
         {{"totalCommunities", communities}, {"totalJoins", 0}, {"totalLeaves", 0}, {"joinsLast24h", 0},
          {"leavesLast24h", 0}}},
    };
    co_return ok(std::move(data));
}

QCoro::Task<AdminServer::Response> AdminServer::messageLogs(QUrlQuery query)
{
    const auto [pageNumber, limit] = paging(query);
    const QString type = queryValue(query, "type");
    const QString communityId = queryValue(query, "communityId");
    const QString channelId = queryValue(query, "channelId");
    // Stored chat messages are sent messages of no community; no chat has an id that is not one.
    if ((!type.isEmpty() && type != QLatin1String("message_sent")) || !communityId.isEmpty() ||
        (!channelId.isEmpty() && !isDocumentId(channelId)))
        co_return ok(page(ordered_json::array(), 0, pageNumber, limit));

    const QString pattern = channelId.isEmpty() ? QString::fromLatin1(messagePattern)
                                                : QStringLiteral("chats/") + channelId + QStringLiteral("/messages");
    const QString userId = queryValue(query, "userId");
    const std::optional<backend::QueryFilter> sender =
        userId.isEmpty() ? std::nullopt
                         : std::optional(backend::QueryFilter{QStringLiteral("senderId"), backend::Op::Equal, userId});
    backend::Firestore &console = backend::Firestore::instance().operatorConsole();
    QCoro::Task<backend::DocumentCount> counting = console.countDocuments(pattern, {}, sender);
    const backend::DocumentCount counted = co_await counting;
    QCoro::Task<QList<backend::TimedDocument>> reading =
        console.newestDocuments(pattern, sender, qint64(pageNumber - 1) * limit, limit);
    const QList<backend::TimedDocument> documents = co_await reading;

    ordered_json logs = ordered_json::array();
    QHash<QString, QString> usernames;
    for (const backend::TimedDocument &document : documents) {
        const QString path = document.snapshot.reference().path();
        if (document.failure) {
            logUnreadable(path);
            continue; // the rest of the page is still shown
        }
        const QVariantMap &data = document.snapshot.data();
        const QString chatId = document.snapshot.reference().parent().parent()->id();
        const QString messageId = chatId + u'/' + document.snapshot.id();
        const QString senderId = data.value(QStringLiteral("senderId")).toString();
        if (!usernames.contains(senderId)) {
            QCoro::Task<QString> naming = senderName(senderId);
            usernames.insert(senderId, co_await naming);
        }
        ordered_json entry = {{"id", utf8(messageId)},
                              {"type", "message_sent"},
                              {"timestamp", utf8(isoUtc(document.createTime.toMSecsSinceEpoch()))},
                              {"messageId", utf8(messageId)},
                              {"channelId", utf8(chatId)},
                              {"userId", utf8(senderId)}};
        if (!usernames.value(senderId).isEmpty()) {
            entry["username"] = utf8(usernames.value(senderId));
            entry["userInfo"] = {{"username", utf8(usernames.value(senderId))}};
        }
        if (data.contains(QStringLiteral("text")))
            entry["content"] = utf8(data.value(QStringLiteral("text")).toString());
        logs.push_back(std::move(entry));
    }
    co_return ok(page(std::move(logs), counted.total, pageNumber, limit));
}

QCoro::Task<QString> AdminServer::senderName(QString senderId)
{
    if (!isDocumentId(senderId))
        co_return QString();
    const backend::DocumentReference user =
        backend::Firestore::instance().operatorConsole().collection(QStringLiteral("users")).doc(senderId);
    try {
        QCoro::Task<backend::DocumentSnapshot> reading = user.get();
        const backend::DocumentSnapshot profile = co_await reading;
        QString name = profile.get(QStringLiteral("username")).toString();
        if (name.isEmpty())
            name = (profile.get(QStringLiteral("firstName")).toString() + u' ' +
                    profile.get(QStringLiteral("lastName")).toString()).trimmed();
        co_return name;
    } catch (const backend::BackendFailure &failure) {
        if (failure.code() != QLatin1String("data-loss"))
            throw;
    }
    logUnreadable(user.path());
    co_return QString();
}

void AdminServer::logUnreadable(const QString &path)
{
    if (m_unreadableLogged.contains(path))
        return;
    m_unreadableLogged.insert(path);
    core::log(QStringLiteral("⚠️ Skipped an unreadable document: ") + path);
}

QCoro::Task<AdminServer::Response> AdminServer::deleteMessage(QString encodedId, QByteArray body)
{
    QString reasonText;
    try {
        const ordered_json request = parseObject(body);
        if (request.contains("reason") && request["reason"].is_string())
            reasonText = QString::fromStdString(request["reason"].get<std::string>());
    } catch (const std::exception &) {
        co_return fail(400, "Geçersiz istek gövdesi");
    }
    // A message id is "<chat id>/<message id>", sent as one encoded segment.
    const QString decoded = QUrl::fromPercentEncoding(encodedId.toUtf8());
    const QStringList parts = decoded.split(u'/');
    if (parts.size() != 2 || !isDocumentId(parts[0]) || !isDocumentId(parts[1]))
        co_return fail(400, "Geçersiz mesaj kimliği");
    const QString path = QStringLiteral("chats/") + parts[0] + QStringLiteral("/messages/") + parts[1];
    backend::Firestore &console = backend::Firestore::instance().operatorConsole();
    QCoro::Task<backend::DocumentSnapshot> reading = console.doc(path).get();
    const backend::DocumentSnapshot message = co_await reading;
    if (!message.exists())
        co_return fail(404, "Mesaj bulunamadı");
    QCoro::Task<void> removing = console.doc(path).remove();
    co_await removing;
    QSqlQuery record(wallet());
    record.prepare(QStringLiteral("INSERT INTO message_deletions (path, reason, deleted_ms) VALUES (?, ?, ?)"));
    record.addBindValue(path);
    record.addBindValue(reasonText);
    record.addBindValue(core::scheduler().nowMs());
    exec(record);
    co_return ok(ordered_json::object());
}

AdminServer::Response AdminServer::communityLogs(const QUrlQuery &query)
{
    // Community activity is not recorded anywhere yet: an honest empty page.
    const auto [pageNumber, limit] = paging(query);
    return ok(page(ordered_json::array(), 0, pageNumber, limit));
}

QCoro::Task<AdminServer::Response> AdminServer::deleteCommunity(QString encodedId)
{
    const std::optional<QString> id = segment(encodedId);
    if (!id)
        co_return fail(400, "Geçersiz topluluk kimliği");
    backend::Firestore &console = backend::Firestore::instance().operatorConsole();
    QCoro::Task<backend::DocumentSnapshot> reading = console.collection(QStringLiteral("communities")).doc(*id).get();
    const backend::DocumentSnapshot community = co_await reading;
    if (!community.exists())
        co_return fail(404, "Topluluk bulunamadı");
    QCoro::Task<void> removing = community.reference().remove();
    co_await removing;
    co_return ok(ordered_json::object());
}

QCoro::Task<AdminServer::Response> AdminServer::suspendCommunity(QString encodedId, QByteArray body)
{
    const std::optional<QString> id = segment(encodedId);
    if (!id)
        co_return fail(400, "Geçersiz topluluk kimliği");
    ordered_json request;
    try {
        request = parseObject(body);
    } catch (const std::exception &) {
        co_return fail(400, "Geçersiz istek gövdesi");
    }
    if (!request.contains("reason") || !request["reason"].is_string())
        co_return fail(400, "Geçersiz istek gövdesi");
    backend::Firestore &console = backend::Firestore::instance().operatorConsole();
    QCoro::Task<backend::DocumentSnapshot> reading = console.collection(QStringLiteral("communities")).doc(*id).get();
    const backend::DocumentSnapshot community = co_await reading;
    if (!community.exists())
        co_return fail(404, "Topluluk bulunamadı");
    QVariantMap fields;
    fields.insert(QStringLiteral("isSuspended"), true);
    fields.insert(QStringLiteral("suspendedAt"), backend::FieldValue::serverTimestamp());
    fields.insert(QStringLiteral("suspendReason"), QString::fromStdString(request["reason"].get<std::string>()));
    bool hoursOk = false;
    const qint64 hours = request.contains("duration") && request["duration"].is_string()
                             ? QString::fromStdString(request["duration"].get<std::string>()).toLongLong(&hoursOk)
                             : 0;
    fields.insert(QStringLiteral("suspendedUntil"),
                  hoursOk && hours > 0 ? QVariant::fromValue(backend::Timestamp(core::scheduler().nowMs() + hours * 3'600'000))
                                       : QVariant());
    QCoro::Task<void> updating = community.reference().update(fields);
    co_await updating;
    co_return ok(ordered_json::object());
}

// ---- payment requests and wallet transactions ----

std::optional<double> AdminServer::paymentAmount(double amount)
{
    // Whole cents, so that no total ever leaves what a double holds exactly.
    if (!std::isfinite(amount) || amount <= 0 || amount > maxPaymentAmount)
        return std::nullopt;
    const double cents = amount * 100;
    const double whole = std::round(cents);
    if (whole < 1 || std::abs(cents - whole) > 1e-6 * whole)
        return std::nullopt;
    return whole / 100;
}

qint64 AdminServer::recentPaymentRequests(const QString &phone)
{
    QSqlQuery recent(wallet());
    recent.prepare(QStringLiteral("SELECT COUNT(*) FROM payment_requests WHERE phone_number = ? AND created_ms > ?"));
    recent.addBindValue(phone);
    recent.addBindValue(core::scheduler().nowMs() - 60'000);
    exec(recent);
    return scalar(recent);
}

AdminServer::Response AdminServer::paymentRequest(const QByteArray &body)
{
    ordered_json request;
    try {
        request = parseObject(body);
    } catch (const std::exception &) {
        return fail(400, "Geçersiz istek gövdesi");
    }
    if (!request.contains("phoneNumber") || !request["phoneNumber"].is_string() || !request.contains("amount") ||
        !request["amount"].is_number() || !request.contains("description") || !request["description"].is_string())
        return fail(400, "Eksik ya da hatalı alanlar");
    const std::optional<double> amount = paymentAmount(request["amount"].get<double>());
    if (!amount)
        return fail(400, "Geçersiz tutar");
    const QString phone = QString::fromStdString(request["phoneNumber"].get<std::string>());
    if (!backend::detail::AuthEngine::isValidPhoneNumber(phone))
        return fail(400, "Geçersiz telefon numarası");
    if (recentPaymentRequests(phone) >= maxPaymentRequestsPerMinute)
        return fail(429, "Çok fazla istek; lütfen biraz sonra tekrar deneyin");
    const qint64 now = core::scheduler().nowMs();
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(20);
    QSqlQuery insert(wallet());
    insert.prepare(QStringLiteral("INSERT INTO payment_requests (id, amount, status, phone_number, description,"
                                  " created_at, created_ms) VALUES (?, ?, 'pending', ?, ?, ?, ?)"));
    insert.addBindValue(id);
    insert.addBindValue(*amount);
    insert.addBindValue(phone);
    insert.addBindValue(QString::fromStdString(request["description"].get<std::string>()));
    insert.addBindValue(QDateTime::fromMSecsSinceEpoch(now).toString(Qt::ISODateWithMs));
    insert.addBindValue(now);
    exec(insert);
    core::log(QStringLiteral("💳 Payment request stored: ") + id);
    return ok({{"id", utf8(id)}});
}

AdminServer::Response AdminServer::paymentRequests()
{
    QSqlQuery rows(wallet());
    rows.prepare(QStringLiteral("SELECT id, amount, status, phone_number, description, created_at FROM payment_requests"
                                " ORDER BY created_ms DESC, id"));
    exec(rows);
    ordered_json list = ordered_json::array();
    while (rows.next())
        list.push_back({{"id", utf8(rows.value(0).toString())},
                        {"amount", rows.value(1).toDouble()},
                        {"status", utf8(rows.value(2).toString())},
                        {"phoneNumber", utf8(rows.value(3).toString())},
                        {"description", utf8(rows.value(4).toString())},
                        {"createdAt", utf8(rows.value(5).toString())}});
    rows.finish();
    return ok(std::move(list));
}

AdminServer::Response AdminServer::walletTransactions()
{
    QSqlQuery rows(wallet());
    rows.prepare(QStringLiteral("SELECT id, amount, type, from_phone, to_phone, description, created_at"
                                " FROM wallet_transactions ORDER BY created_ms DESC, id"));
    exec(rows);
    ordered_json list = ordered_json::array();
    while (rows.next())
        list.push_back({{"id", utf8(rows.value(0).toString())},
                        {"amount", rows.value(1).toDouble()},
                        {"type", utf8(rows.value(2).toString())},
                        {"fromPhone", utf8(rows.value(3).toString())},
                        {"toPhone", utf8(rows.value(4).toString())},
                        {"description", utf8(rows.value(5).toString())},
                        {"createdAt", utf8(rows.value(6).toString())}});
    rows.finish();
    return ok(std::move(list));
}

AdminServer::Response AdminServer::walletStats()
{
    const qint64 now = core::scheduler().nowMs();
    QSqlQuery query(wallet());
    query.prepare(QStringLiteral("SELECT COALESCE(SUM(amount), 0), COUNT(*),"
                                 " COALESCE(SUM(CASE WHEN created_ms > ? THEN amount ELSE 0 END), 0)"
                                 " FROM wallet_transactions"));
    query.addBindValue(now - dayMs);
    exec(query);
    query.next();
    const double balance = query.value(0).toDouble();
    const qint64 completed = query.value(1).toLongLong();
    const double daily = query.value(2).toDouble();
    query.finish();
    QSqlQuery pending(wallet());
    pending.prepare(QStringLiteral("SELECT COUNT(*) FROM payment_requests WHERE status = 'pending'"));
    exec(pending);
    return ok({{"totalBalance", balance},
               {"pendingRequests", scalar(pending)},
               {"completedTransactions", completed},
               {"dailyVolume", daily}});
}

AdminServer::Response AdminServer::decide(const QString &encodedId, bool approve)
{
    const std::optional<QString> id = segment(encodedId);
    if (!id)
        return fail(400, "Geçersiz istek kimliği");
    QSqlDatabase db = wallet();
    if (!db.transaction())
        throw Failure(db.lastError().text());
    try {
        QSqlQuery find(db);
        find.prepare(QStringLiteral("SELECT status, amount, phone_number, description FROM payment_requests WHERE id = ?"));
        find.addBindValue(*id);
        exec(find);
        if (!find.next()) {
            find.finish();
            db.rollback();
            return fail(404, "Ödeme isteği bulunamadı");
        }
        const QString status = find.value(0).toString();
        const double amount = find.value(1).toDouble();
        const QString phone = find.value(2).toString();
        const QString description = find.value(3).toString();
        find.finish();
        // A request is decided once: only from "pending".
        if (status != QLatin1String("pending")) {
            db.rollback();
            return reply(200, {{"success", false}, {"error", "Bu istek zaten sonuçlandırılmış"}});
        }
        // A request stored before amounts were checked never reaches the balance.
        if (approve && !paymentAmount(amount)) {
            db.rollback();
            return reply(200, {{"success", false}, {"error", "Geçersiz tutar"}});
        }
        const qint64 now = core::scheduler().nowMs();
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE payment_requests SET status = ?, decided_ms = ? WHERE id = ? AND status = 'pending'"));
        update.addBindValue(approve ? QStringLiteral("approved") : QStringLiteral("rejected"));
        update.addBindValue(now);
        update.addBindValue(*id);
        exec(update);
        if (approve) {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO wallet_transactions (id, amount, type, from_phone, to_phone,"
                                          " description, created_at, created_ms, request_id)"
                                          " VALUES (?, ?, 'deposit', ?, '', ?, ?, ?, ?)"));
            insert.addBindValue(QUuid::createUuid().toString(QUuid::Id128).left(20));
            insert.addBindValue(amount);
            // A deposit is the requesting user's own top-up: its card names that user.
            insert.addBindValue(phone);
            insert.addBindValue(description);
            insert.addBindValue(QDateTime::fromMSecsSinceEpoch(now).toString(Qt::ISODateWithMs));
            insert.addBindValue(now);
            insert.addBindValue(*id);
            exec(insert);
        }
        if (!db.commit())
            throw Failure(db.lastError().text());
    } catch (...) {
        db.rollback();
        throw;
    }
    core::log((approve ? QStringLiteral("✅ Payment request approved: ") : QStringLiteral("❌ Payment request rejected: ")) + *id);
    return ok(ordered_json::object());
}
