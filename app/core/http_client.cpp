/*
 * Sends one HTTP request as a coroutine and turns its outcome into a Reply or a CallFailure.
 * send() checks the address, starts the request on a shared network manager, arms a deadline that
 * aborts it, and suspends until the reply finishes. A shared flag then tells a timeout from a
 * network failure.
 */
#include "core/http_client.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

#include "foundation/scheduler.h"

namespace core::http {
namespace {

QNetworkAccessManager &network()
{
    // Lives as long as the application: a call may outlive the page or service that made it.
    static QPointer<QNetworkAccessManager> manager;
    // The manager is a child of the application object; the QPointer turns null when it is
    // destroyed, and the next call makes a new one.
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

} // namespace

void checkAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        throw CallFailure(CallFailure::Kind::InvalidAddress);
    if (url.scheme() == QLatin1String("https"))
        return;
    const QHostAddress host(url.host());
    const bool loopback = url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
    if (url.scheme() != QLatin1String("http") || !loopback)
        throw CallFailure(CallFailure::Kind::InsecureAddress);
}

QCoro::Task<Reply> send(QByteArray method, QUrl url, Headers headers, QByteArray body, qint64 deadlineMs)
{
    checkAddress(url);
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A redirect could carry the call, and its headers, elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0); // the deadline below is the one limit, on the scheduler
    QNetworkReply *reply = network().sendCustomRequest(request, method, body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    auto timedOut = std::make_shared<bool>(false);
    const QPointer<QNetworkReply> watched(reply);
    const TimerPtr deadline = scheduler().singleShot(deadlineMs, reply, [watched, timedOut] {
        *timedOut = true;
        if (watched)
            watched->abort();
    });
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    deadline->cancel();
    // Tested before the status, as an aborted reply may already have received its headers.
    if (*timedOut)
        throw CallFailure(CallFailure::Kind::TimedOut);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Any HTTP status, 404 and 500 included, counts as a reply; only a missing one is a failure.
    if (!status.isValid())
        throw CallFailure(CallFailure::Kind::NoReply, reply->errorString());
    co_return Reply{status.toInt(), reply->readAll()};
}

} // namespace core::http
