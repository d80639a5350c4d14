/*
 * Reads and writes one non-blocking TCP descriptor, driven by two socket notifiers on the event
 * loop. Incoming bytes go straight to onData, while outgoing ones wait in m_queued until
 * sendQueued() can pass them to the kernel. The two directions end separately, and hasEnded() and
 * hasFinished() let the owner see when both have. Callbacks can run inside write() and finish(),
 * so an owner that discards the socket from one must defer the deletion.
 */
#include "client_socket.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ClientSocket::ClientSocket(qintptr descriptor, QObject *parent)
    : QObject(parent), m_descriptor(int(descriptor)),
      m_readable(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)),
      m_writable(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
{
    ::fcntl(m_descriptor, F_SETFL, ::fcntl(m_descriptor, F_GETFL) | O_NONBLOCK);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(m_descriptor, reinterpret_cast<sockaddr *>(&local), &length) == 0) {
        if (local.ss_family == AF_INET)
            m_localPort = ntohs(reinterpret_cast<sockaddr_in *>(&local)->sin_port);
        else if (local.ss_family == AF_INET6)
            m_localPort = ntohs(reinterpret_cast<sockaddr_in6 *>(&local)->sin6_port);
    }
    // A socket with room in its send buffer is always writable, so this notifier is on only while
    // bytes wait; otherwise it would fire without pause.
    m_writable->setEnabled(false);
    connect(m_readable, &QSocketNotifier::activated, this, [this] { readAvailable(); });
    connect(m_writable, &QSocketNotifier::activated, this, [this] { sendQueued(); });
}

ClientSocket::~ClientSocket()
{
    // The notifiers go before the descriptor they watch.
    delete m_readable;
    delete m_writable;
    ::close(m_descriptor);
}

void ClientSocket::readAvailable()
{
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t got = ::recv(m_descriptor, chunk, sizeof chunk, 0);
        if (got > 0) {
            if (onData)
                onData(QByteArray(chunk, qsizetype(got)));
            // onData may have led to abort(), and reading on would deliver bytes to an owner that
            // has let go.
            if (m_aborted) // the owner closed the connection meanwhile
                return;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got < 0)
            return fail();
        // The client has ended its side: nothing more to read, but the answer can still go.
        m_readable->setEnabled(false);
        m_ended = true;
        if (onEnd)
            onEnd(false);
        return;
    }
}

void ClientSocket::write(const QByteArray &bytes)
{
    m_queued += bytes;
    sendQueued();
}

void ClientSocket::finish()
{
    m_finishing = true;
    sendQueued();
}

void ClientSocket::sendQueued()
{
    if (m_aborted)
        return;
    while (!m_queued.isEmpty()) {
        const ssize_t sent = ::send(m_descriptor, m_queued.constData(), size_t(m_queued.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writable->setEnabled(true);
            return;
        }
        if (sent < 0)
            return fail();
        // A send may take only part: of 10000 queued bytes with 4096 taken, 5904 stay at the front
        // for the next round.
        m_queued.remove(0, qsizetype(sent));
    }
    m_writable->setEnabled(false);
    if (m_finishing && !m_finished) {
        // Set before the callback, so hasFinished() is already true there and a later call cannot
        // report the end twice.
        m_finished = true;
        ::shutdown(m_descriptor, SHUT_WR);
        if (onFinished)
            onFinished();
    }
}

void ClientSocket::abort()
{
    m_aborted = true;
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    m_queued.clear();
}

void ClientSocket::fail()
{
    // Aborting first empties the queue, so a write() made after the failure sends nothing.
    abort();
    m_ended = true;
    if (onEnd)
        onEnd(true);
}
