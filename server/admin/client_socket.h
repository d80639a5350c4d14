#pragma once
#include <QByteArray>
#include <QObject>
#include <functional>

class QSocketNotifier;

// One client's TCP connection, read and written on its descriptor. QTcpSocket is not used for
// clients because it closes the whole connection as soon as the client ends its sending side,
// so a client that sends its request and then half-closes (as `curl -T` and `nc -N` do) would
// never get its answer. Here the end of what the client sends is only reported; the answer still
// goes out, and the connection closes when this object goes.
class ClientSocket : public QObject
{
public:
    // Takes descriptor (an accepted TCP socket) and closes it when destroyed.
    ClientSocket(qintptr descriptor, QObject *parent);
    ~ClientSocket() override;
    ClientSocket(const ClientSocket &) = delete;
    ClientSocket &operator=(const ClientSocket &) = delete;

    // Bytes as they arrive.
    std::function<void(const QByteArray &)> onData;
    // The client sends nothing more: it ended its side, or the connection failed (failed true:
    // nothing can be sent either).
    std::function<void(bool failed)> onEnd;
    // Everything queued has been sent and our side ended (after finish()).
    std::function<void()> onFinished;

    // Queues bytes; they go as fast as the client takes them.
    void write(const QByteArray &bytes);
    // Ends our sending side once everything queued has gone. Reading goes on: the client's last
    // bytes are taken, so the kernel never answers them with a reset that would discard the reply.
    void finish();

    // Stops reading and writing at once (the connection closes when this object goes).
    void abort();

    quint16 localPort() const { return m_localPort; }
    // The client sends nothing more.
    bool hasEnded() const { return m_ended; }
    // Everything queued has gone and our side is ended.
    bool hasFinished() const { return m_finished; }

private:
    void readAvailable();
    void sendQueued();
    void fail();

    int m_descriptor;
    quint16 m_localPort = 0;
    QSocketNotifier *m_readable;
    QSocketNotifier *m_writable;
    QByteArray m_queued;
    bool m_finishing = false;
    bool m_finished = false;
    bool m_ended = false;
    bool m_aborted = false;
};
