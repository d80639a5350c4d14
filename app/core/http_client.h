#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <exception>
#include <utility>
#include <qcoro/qcorotask.h>

// The one HTTP client of the application's calls to the administration server (the administrator's
// calls and the profile's payment request). One address rule: https, or plain http to this machine
// only. Redirects are not followed (a 3xx is the server's answer), and every call has a deadline on
// the scheduler after which it is aborted. Used on the UI thread.
namespace core::http {

struct Reply
{
    int status = 0;
    QByteArray body;
};

// Why a call got no HTTP reply; each caller words it its own way.
class CallFailure : public std::exception
{
public:
    enum class Kind {
        InvalidAddress,  // not a URL with a host
        InsecureAddress, // neither https nor http to this machine
        TimedOut,        // no reply within the deadline
        NoReply,         // the connection failed; detail is the network's own text
    };
    CallFailure(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}
    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return "HTTP call failed"; }

private:
    Kind m_kind;
    QString m_detail;
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Throws CallFailure (InvalidAddress or InsecureAddress) unless url may be called.
void checkAddress(const QUrl &url);

// Sends one request and waits for its whole reply; throws CallFailure when none came.
QCoro::Task<Reply> send(QByteArray method, QUrl url, Headers headers, QByteArray body, qint64 deadlineMs);

} // namespace core::http
