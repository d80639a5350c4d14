#pragma once
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

class QTcpSocket;

// The administration HTTP API over loopback: statistics and message logs from the backend store,
// community logs (none are stored: an empty page), payment requests and wallet transactions kept
// in the server's own database, and the user-side payment request. Every "/api/admin/..." call needs
// the `admin-token` header to hold the ID token of a signed-in, active administrator.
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
    };
    struct Request
    {
        QByteArray method;
        QByteArray rawPath; // still percent-encoded
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        quint16 localPort = 0;
    };
    struct Response
    {
        int status = 200;
        nlohmann::ordered_json body;
    };

    explicit AdminServer(Options options, QObject *parent = nullptr);
    ~AdminServer() override;

    // Refuses any address that is not loopback. The backend app must be initialised first.
    bool start(QString *error);
    quint16 port() const { return m_api.serverPort(); }
    quint16 suspendPort() const { return m_suspend.serverPort(); }

    // One request, as the connection hands it over (tests call it too).
    QCoro::Task<Response> handle(Request request);

    // Equal without telling how much matched through timing.
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

private:
    void accept(QTcpServer &server);
    void readFrom(QTcpSocket *socket);
    QCoro::Task<void> answer(QTcpSocket *socket, Request request);

    // None when the caller is an active administrator; else the refusal (401, 403).
    QCoro::Task<std::optional<Response>> refuseUnlessAdministrator(const Request &request);
    QCoro::Task<Response> stats();
    Response messageLogs(const QUrlQuery &query);
    QCoro::Task<Response> deleteMessage(QString encodedId, QByteArray body);
    Response communityLogs(const QUrlQuery &query);
    QCoro::Task<Response> deleteCommunity(QString encodedId);
    QCoro::Task<Response> suspendCommunity(QString encodedId, QByteArray body);
    Response paymentRequest(const QByteArray &body);
    Response paymentRequests();
    Response walletTransactions();
    Response walletStats();
    Response decide(const QString &encodedId, bool approve);

    QSqlDatabase store() const;  // the backend store, read only
    qint64 storeSequence() const;
    QSqlDatabase wallet() const; // the server's own records

    Options m_options;
    QTcpServer m_api;
    QTcpServer m_suspend;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QString m_storeConnection;
    QString m_walletConnection;
    QHash<QString, std::pair<QString, nlohmann::ordered_json>> m_cache; // kind -> (key, value)
};
