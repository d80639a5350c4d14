#pragma once
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <memory>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "foundation/payment_amount.h"
#include "http_server.h"

class AdminApi;

// The administration HTTP API over loopback: HttpServer takes the connections, AdminApi answers
// them (see there for what it serves).
//
// It runs on the Qt event loop of its process, like the store's client: no thread of its own.
class AdminServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QHostAddress host = QHostAddress::LocalHost;
        quint16 port = 3001;        // the administration API
        quint16 suspendPort = 3000; // the community suspension call alone; 0 = on the API port
        QString dataFolder;         // the server's own database lives here
        // What a client that sends nothing useful may hold (tests shorten them).
        qint64 headerDeadlineMs = AdminServer::headerDeadlineMs;
        int maxConnections = AdminServer::maxConnections;
    };
    using Request = HttpRequest;
    using Response = HttpResponse;

    explicit AdminServer(Options options, QObject *parent = nullptr);
    ~AdminServer() override;

    // Refuses any address that is not loopback. The backend app must be initialised first.
    bool start(QString *error);
    quint16 port() const { return m_http->serverPort(0); }
    quint16 suspendPort() const { return m_options.suspendPort != 0 ? m_http->serverPort(1) : 0; }

    // One request, as the connection hands it over (tests call it too).
    QCoro::Task<Response> handle(Request request);

    // Limits on what one client may hold: the headers must arrive within headerDeadlineMs of the
    // connection, the body within requestDeadlineMs of the headers, and the reply be taken within
    // requestDeadlineMs; at most maxConnections are open at once, and when they are, the oldest
    // that has not handed over a whole request makes room (times on the scheduler).
    static constexpr qint64 headerDeadlineMs = 5'000;
    static constexpr qint64 requestDeadlineMs = 30'000;
    static constexpr int maxConnections = 512;
    static constexpr qsizetype maxHeaderBytes = 16 * 1024;
    static constexpr qsizetype maxBodyBytes = 64 * 1024;
    static constexpr qsizetype maxPaymentRequestBytes = 4 * 1024;
    // Payment requests: an amount in (0, maxPaymentAmount] written with at most two decimals, at
    // most maxPaymentRequestsPerMinute from one person (whose ID token the request carries: no
    // caller spends another's).
    static constexpr double maxPaymentAmount = payments::maxAmount;
    static constexpr int maxPaymentRequestsPerMinute = 3;
    // A community suspension lasts at most this many hours (ten years); longer ones are refused.
    static constexpr qint64 maxSuspensionHours = 87'600;
    int openConnections() const { return m_http->openConnections(); }
    // Connections whose headers have arrived and whose body is still coming.
    int requestsInProgress() const { return m_http->requestsInProgress(); }
    // Connections whose whole request is being answered.
    int requestsBeingAnswered() const { return m_http->requestsBeingAnswered(); }

private:
    Options m_options;
    std::shared_ptr<AdminApi> m_api; // shared with every request in flight
    HttpServer *m_http;
};
