#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

// A loopback HTTP/1.1 server for tests: scripted answers per path (status, body, headers, delay)
// and a record of every request (method, path, query, headers, body).
//
//   HttpFixtureServer server;                        // listens on 127.0.0.1, a free port
//   server.respond("/api/admin/stats", 200, R"({"success":true,"data":{}})");
//   server.respond("/api/slow", 200, "{}", 3000);    // answered 3 s later
//   ... client calls server.url("/api/admin/stats") ...
//   QCOMPARE(server.requests().first().header("admin-token"), "secret");
//
// Delays run on the scheduler in force (core::scheduler(): a test's manual scheduler moves them
// with advance()) unless setRealTimeDelays(true). Unscripted paths answer 404.
class HttpFixtureServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        QMap<QByteArray, QByteArray> headers; // Content-Type defaults to application/json
        qint64 delayMs = 0;
        bool dropConnection = false; // close without answering (a network failure)
    };
    using Handler = std::function<Response(const Request &)>;

    explicit HttpFixtureServer(QObject *parent = nullptr);
    ~HttpFixtureServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" + path
    QUrl url(const QString &path = {}) const;
    QString baseUrl() const;

    // The answer to every request for path (any method, any query); a later call replaces it.
    void respond(const QString &path, int status, const QByteArray &body, qint64 delayMs = 0);
    void respond(const QString &path, Response response);
    // The answer to one method on path, before the any-method answer.
    void respond(const QByteArray &method, const QString &path, Response response);
    // A computed answer for path (sequences, echoes).
    void handle(const QString &path, Handler handler);
    void clearResponses();

    void setRealTimeDelays(bool realTime) { m_realTime = realTime; }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const HttpFixtureServer::Request &request);

private:
    void onNewConnection();
    void readFrom(QTcpSocket *socket);
    Response answerFor(const Request &request) const;
    void send(QTcpSocket *socket, const Response &response);

    QTcpServer m_server;
    QHash<QString, Handler> m_handlers; // key: "METHOD path" or " path"
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    bool m_realTime = false;
};
