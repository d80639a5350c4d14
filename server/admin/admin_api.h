#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "admin_routes.h"
#include "foundation/failure.h"
#include "http_server.h"
#include "wallet_store.h"

// The administration API's handlers and what they keep: statistics and message logs from the
// backend store (read through the store's document API as its trusted operator, like any other
// client), community logs (none are stored: an empty page), payment requests and wallet
// transactions kept in the server's own database (WalletStore), and the user-side payment
// request. AdminRouter answers from the route table this class gives it.
//
// Every request holds the API until it is answered (handle() takes it shared), so a request still
// in flight when its server stops finishes its work here, whole, and touches nothing that is gone;
// its answer has no connection left to go to. Checking after every await that the server still
// exists would instead leave such a request half done (a message removed, its deletion unrecorded).
class AdminApi
{
public:
    AdminApi();
    AdminApi(const AdminApi &) = delete;
    AdminApi &operator=(const AdminApi &) = delete;

    // Opens the server's own records in dataFolder.
    bool open(const QString &dataFolder, QString *error);

    // One request, api held until it is answered.
    static QCoro::Task<HttpResponse> handle(std::shared_ptr<AdminApi> api, HttpRequest request, bool onSuspendPort,
                                            bool hasSuspendPort);

private:
    // The answer to a failure that is a bound of the store met, not a fault: 507 for a full disk,
    // 413 for a document too large, 400 for another bound a document breaks; none otherwise.
    static std::optional<HttpResponse> boundReply(const Failure &failure);
    // The table the router answers from: every path, who may call it, its handler.
    QList<AdminRoute> routeTable();

    QCoro::Task<HttpResponse> stats(RouteCall call);
    QCoro::Task<HttpResponse> messageLogs(RouteCall call);
    // The name a message log shows for its sender; empty when unknown or unreadable.
    QCoro::Task<QString> senderName(QString senderId);
    // A document that cannot be read is left out, and said once per path.
    void logUnreadable(const QString &path);
    QCoro::Task<HttpResponse> deleteMessage(RouteCall call);
    HttpResponse communityLogs(const RouteCall &call);
    QCoro::Task<HttpResponse> deleteCommunity(RouteCall call);
    QCoro::Task<HttpResponse> suspendCommunity(RouteCall call);
    QCoro::Task<HttpResponse> paymentRequest(RouteCall call);
    HttpResponse paymentRequests(const RouteCall &call);
    HttpResponse walletTransactions(const RouteCall &call);
    HttpResponse walletStats(const RouteCall &call);
    HttpResponse decide(const RouteCall &call, bool approve);

    WalletStore m_wallet;
    AdminRouter m_router;
    QSet<QString> m_unreadableLogged;
};
