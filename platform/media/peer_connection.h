#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include <gst/gst.h>

#include "media/gst_support.h"
#include "media/media_stream.h"
#include "media/pending.h"

// A WebRTC peer connection over GStreamer's webrtcbin: tracks to send (opus, VP8), offers and
// answers, trickle ICE, connection states and the remote party's decoded media. Everything the
// caller sees happens on the UI thread.
namespace media {

struct SessionDescription
{
    QString sdp;
    QString type; // "offer", "answer", "pranswer"
    QVariantMap toMap() const { return {{QStringLiteral("sdp"), sdp}, {QStringLiteral("type"), type}}; }
};

struct IceCandidate
{
    QString candidate; // "candidate:..."
    QString sdpMid;
    int sdpMLineIndex = 0;
};

enum class PeerConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };

// For tests and benchmarks on one machine: gather candidates on 127.0.0.1 only and reach no STUN
// or TURN server, so no packet leaves the machine.
void setLoopbackOnly(bool loopbackOnly);
bool isLoopbackOnly();

class PeerConnection;

// Sends one track; its track can be replaced without renegotiation.
class RtpSender
{
public:
    ~RtpSender();
    TrackPtr track() const { return m_track; }
    TrackKind kind() const { return m_kind; }
    // Starts sending newTrack (of the same kind) in place of the current one; null sends nothing.
    QCoro::Task<void> replaceTrack(TrackPtr newTrack);

private:
    friend class PeerConnection;
    RtpSender(TrackKind kind, GstElement *appsrc) : m_kind(kind), m_appsrc(appsrc) {}
    void attach(TrackPtr track);
    void detach();
    const TrackKind m_kind;
    GstElement *m_appsrc; // owned reference
    TrackPtr m_track;
    quint64 m_consumer = 0;
};
using SenderPtr = std::shared_ptr<RtpSender>;

class PeerConnection : public QObject
{
    Q_OBJECT
public:
    // configuration: {"iceServers": [{"urls": "stun:host:port" | [...], "username", "credential"}],
    // "iceCandidatePoolSize": n}. Throws when the WebRTC elements are missing.
    explicit PeerConnection(QVariantMap configuration);
    ~PeerConnection() override;

    QVariantMap configuration() const { return m_configuration; }
    PeerConnectionState connectionState() const { return m_state; }

    SenderPtr addTrack(TrackPtr track, StreamPtr stream);
    QList<SenderPtr> getSenders() const { return m_senders; }

    QCoro::Task<SessionDescription> createOffer();
    QCoro::Task<SessionDescription> createAnswer();
    QCoro::Task<void> setLocalDescription(SessionDescription description);
    QCoro::Task<void> setRemoteDescription(SessionDescription description);
    QCoro::Task<void> addCandidate(IceCandidate candidate);
    // Stops all media and ICE; pending operations fail. Final: later operations throw.
    QCoro::Task<void> close();

    // Handlers, called on the UI thread.
    std::function<void(const IceCandidate &)> onIceCandidate;
    std::function<void(PeerConnectionState)> onConnectionState;
    std::function<void(StreamPtr)> onAddStream;
    std::function<void(StreamPtr)> onRemoveStream;
    std::function<void(TrackPtr, StreamPtr)> onTrack;

    // Called by the GStreamer side through the gate.
    struct Link;

private:
    void configureIce();
    void throwIfClosed() const;
    Pending<std::shared_ptr<GstStructure>> emitWithPromise(const char *signal, gpointer argument);
    QCoro::Task<SessionDescription> createDescription(const char *signal, const char *field, QString type);
    QCoro::Task<void> setDescription(const char *signal, SessionDescription description);
    void closeNow();
    void addRemoteTrack(std::shared_ptr<TrackFeed> feed, TrackKind kind);
    void removeRemoteStream();
    void handleCandidate(int mlineIndex, const QString &candidate);
    void handleState(int gstState);
    QString midForLine(int mlineIndex) const;

    QVariantMap m_configuration;
    std::shared_ptr<UiGate> m_gate;
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    QList<SenderPtr> m_senders;
    StreamPtr m_remoteStream;
    QString m_lastLocalSdp; // what mids ICE candidates refer to, set before the answer of webrtcbin
    PeerConnectionState m_state = PeerConnectionState::New;
    bool m_closed = false;
    QList<Pending<std::shared_ptr<GstStructure>>> m_pending;
};
using PeerConnectionPtr = std::shared_ptr<PeerConnection>;

// The usual way to make one (throws like the constructor).
QCoro::Task<PeerConnectionPtr> createPeerConnection(QVariantMap configuration);

} // namespace media
