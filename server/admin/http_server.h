#pragma once
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <variant>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

class ClientSocket;

// One HTTP/1.1 request, as the connection hands it over.
struct HttpRequest
{
    QByteArray method;
    QByteArray rawPath; // still percent-encoded
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    quint16 localPort = 0;
};

// A JSON reply; the connection closes after it.
struct HttpResponse
{
    int status = 200;
    nlohmann::ordered_json body;
};

// A small HTTP/1.1 server on one or more ports, one request per connection, with limits on what
// one client may hold. It runs on the Qt event loop of its process: no thread of its own.
//
// A connection that has not handed a whole request to the handler (headers or body still coming,
// or refused before that) holds nothing anyone else needs: when every place is taken, the oldest of
// those is closed to make room, so clients that trickle or send nothing can delay no one. Only when
// every place holds a request being answered is a newcomer refused with 503.

class HttpServer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        // From the connection to the end of the headers; bytes arriving do not renew it.
        qint64 headerDeadlineMs = 5'000;
        // From the headers to the end of the body, and again for the reply to be taken.
        qint64 requestDeadlineMs = 30'000;
        int maxConnections = 512;
        qsizetype maxHeaderBytes = 16 * 1024;
        qsizetype maxBodyBytes = 64 * 1024;
        // Tighter body limits by raw path.
        QHash<QByteArray, qsizetype> bodyLimits;
    };
    using Handler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

    HttpServer(Limits limits, Handler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    // Adds a listening port (0: a free one); false with why in error.
    bool listen(const QHostAddress &host, quint16 port, QString *error);
    void close();
    // The port of the listener added index-th, 0 when there is none.
    quint16 serverPort(int index) const;

    const Limits &limits() const { return m_limits; }
    int openConnections() const { return int(m_connections.size()); }
    // Connections whose headers have arrived and whose body is still coming.
    int requestsInProgress() const;
    // Connections whose whole request is with the handler.
    int requestsBeingAnswered() const;

    // The request once its headers are complete, or the refusal that answers it.
    static std::variant<HttpRequest, HttpResponse> parseHead(const QByteArray &head, quint16 localPort,
                                                             const Limits &limits);
    static HttpResponse failure(int status, const std::string &error);

private:
    struct Connection;
    class Listener;
    void accept(qintptr descriptor);
    // Answers 503 and closes: every place holds a request being answered.
    void refuseForNow(qintptr descriptor);
    // Closes the oldest connection whose request is not with the handler; false when there is none.
    bool evictIdlest();
    void readFrom(ClientSocket *socket, const QByteArray &bytes);
    void ended(ClientSocket *socket, bool failed);
    void armDeadline(ClientSocket *socket, qint64 ms);
    void drop(ClientSocket *socket);
    QCoro::Task<void> answer(ClientSocket *socket, std::variant<HttpRequest, HttpResponse> request);

    Limits m_limits;
    Handler m_handler;
    QList<QTcpServer *> m_listeners;
    QHash<ClientSocket *, std::shared_ptr<Connection>> m_connections;
    quint64 m_accepted = 0;
};
