/*
 * Drives one webrtcbin: it sends local tracks through encoding branches, turns incoming streams
 * into remote tracks, and offers session set-up as coroutines. GStreamer callbacks arrive on
 * foreign threads, so they copy what they need and post it through the gate; connection state and
 * the application's handlers are touched on the UI thread. Operations on webrtcbin answer through
 * a GstPromise that settles a Pending, and m_pending remembers the open ones so that closing can
 * fail them. Closing shuts the gate first, then detaches the senders, then stops the pipeline.
 * Coroutines check for closure after each preparation wait, because the connection may have closed
 * meanwhile.
 */
#include "peer_connection.h"
#include "media/call_preparation.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>
#include <gst/app/gstappsrc.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

namespace media {
namespace {

// Read while a connection is constructed, so a change affects later connections and not existing
// ones.
bool loopbackOnly = false;

using StructurePtr = std::shared_ptr<GstStructure>;

Failure closedFailure()
{
    return Failure(QStringLiteral("InvalidStateError: the peer connection is closed"),
                   QStringLiteral("InvalidStateError"));
}

// One opus or VP8 sending branch; its appsrc takes the track's raw samples.
QString senderChain(TrackKind kind)
{
    // With do-timestamp the source stamps buffers as they arrive. At 16 queued buffers the leaky
    // mode drops the oldest, so pushing does not block the capture's thread.
    const QString source = QStringLiteral("appsrc name=src is-live=true do-timestamp=true format=time"
                                          " leaky-type=downstream max-buffers=16");
    if (kind == TrackKind::Audio)
        return source
            + QStringLiteral(" ! audioconvert ! audioresample ! opusenc ! rtpopuspay pt=111"
                             " ! capsfilter caps=\"application/x-rtp,media=audio,encoding-name=OPUS,payload=111\"");
    // The queue gives the encoder its own thread and drops old frames when encoding falls behind.
    // deadline=1 asks vp8enc for real-time speed, and keyframe-max-dist=60 means a key frame at
    // least every 60 frames, which is 2 seconds at 30 frames per second.
    return source
        + QStringLiteral(" ! videoconvert ! queue max-size-buffers=2 leaky=downstream"
                         " ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=60 error-resilient=partitions"
                         " ! rtpvp8pay pt=96 picture-id-mode=15-bit"
                         " ! capsfilter caps=\"application/x-rtp,media=video,encoding-name=VP8,payload=96\"");
}

// The payload numbers, 111 and 96, must match the pt values in senderChain, or the negotiated
// codec would not describe the packets sent. The clock rates are the ones RTP fixes for Opus and
// VP8.
const char *codecCaps(TrackKind kind)
{
    return kind == TrackKind::Audio ? "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000"
                                    : "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000";
}

// Ends in the same raw formats as a local capture, so consumers need not know where a track comes
// from. Only the video sink limits its queue and drops old frames.
QString decoderChain(TrackKind kind)
{
    return kind == TrackKind::Audio
        ? QStringLiteral("queue ! audioconvert ! audioresample ! %1 ! appsink name=sink sync=false")
              .arg(QLatin1String(kRawAudioCaps))
        : QStringLiteral("queue ! videoconvert ! %1 ! appsink name=sink sync=false max-buffers=2 drop=true")
              .arg(QLatin1String(kRawVideoCaps));
}

GstWebRTCSDPType sdpType(const QString &type)
{
    if (type == QLatin1String("offer"))
        return GST_WEBRTC_SDP_TYPE_OFFER;
    if (type == QLatin1String("pranswer"))
        return GST_WEBRTC_SDP_TYPE_PRANSWER;
    if (type == QLatin1String("answer"))
        return GST_WEBRTC_SDP_TYPE_ANSWER;
    if (type == QLatin1String("rollback"))
        return GST_WEBRTC_SDP_TYPE_ROLLBACK;
    throw Failure(QStringLiteral("TypeError: unknown session description type %1").arg(type),
                  QStringLiteral("TypeError"));
}

// "stun:host:port" -> "stun://host:port"; TURN servers carry their escaped credentials.
QString iceUri(const QString &url, const QString &username, const QString &credential)
{
    const int colon = url.indexOf(QLatin1Char(':'));
    const QString scheme = url.left(colon);
    QString rest = url.mid(colon + 1);
    rest = rest.left(rest.indexOf(QLatin1Char('?')) < 0 ? rest.size() : rest.indexOf(QLatin1Char('?')));
    if (scheme.startsWith(QLatin1String("turn")) && !username.isEmpty())
        return QStringLiteral("%1://%2:%3@%4")
            .arg(scheme, QString::fromUtf8(QUrl::toPercentEncoding(username)),
                 QString::fromUtf8(QUrl::toPercentEncoding(credential)), rest);
    return scheme + QStringLiteral("://") + rest;
}

// Lives on the heap for as long as the promise does. The code relies on copies of a Pending
// sharing one result: the copy settled here is the one the coroutine awaits.
struct PromiseContext
{
    std::shared_ptr<UiGate> gate;
    Pending<StructurePtr> pending;
};

// Called on a GStreamer thread when the promise is replied to, interrupted or expired. The outcome
// is copied here and judged in the posted work, so the Pending is settled on the UI thread. Once
// the gate is closed the post is dropped, and closeNow() rejects the operation instead.
void onPromiseReplied(GstPromise *promise, gpointer data)
{
    auto *context = static_cast<PromiseContext *>(data);
    // The reply belongs to the promise and goes with it, hence the copy. An empty structure stands
    // in when there is none, so the posted work can always read from it.
    const GstStructure *reply = gst_promise_get_reply(promise);
    StructurePtr copy(reply ? gst_structure_copy(reply) : gst_structure_new_empty("empty"), gst_structure_free);
    // Does not block here, because the promise has already settled; it just reports how.
    const bool answered = gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED;
    context->gate->post([pending = context->pending, copy, answered]() mutable {
        if (!answered) {
            pending.reject(std::make_exception_ptr(Failure(
                QStringLiteral("OperationError: the operation was interrupted"), QStringLiteral("OperationError"))));
            return;
        }
        GError *error = nullptr;
        // webrtcbin reports a failed operation as a normal reply with an "error" field. The read
        // yields an owned GError, so it has to be cleared.
        if (gst_structure_get(copy.get(), "error", G_TYPE_ERROR, &error, nullptr) && error) {
            const QString message = QString::fromUtf8(error->message);
            g_clear_error(&error);
            pending.reject(std::make_exception_ptr(
                Failure(QStringLiteral("OperationError: ") + message, QStringLiteral("OperationError"))));
            return;
        }
        pending.resolve(copy);
    });
}

} // namespace

void setLoopbackOnly(bool value)
{
    loopbackOnly = value;
}

bool isLoopbackOnly()
{
    return loopbackOnly;
}

// ---- GStreamer callbacks: they run on GStreamer's threads and only post to the UI thread ----

struct PeerConnection::Link
{
    // Each signal connection gets its own Link, which destroy() deletes with the closure. The
    // callbacks read the connection pointer out before posting, since the Link may be gone by the
    // time the work runs.
    std::shared_ptr<UiGate> gate;
    PeerConnection *connection; // touched only in posted work, which dies with the connection
    GstElement *pipeline;       // borrowed: lives as long as these callbacks can run

    static void destroy(gpointer data, GClosure *) { delete static_cast<Link *>(data); }

    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
    {
        auto *link = static_cast<Link *>(data);
        // The string is valid only during the signal, so it is copied before the hop to the UI
        // thread.
        const QString text = QString::fromUtf8(candidate);
        PeerConnection *connection = link->connection;
        link->gate->post([connection, mline, text] { connection->handleCandidate(int(mline), text); });
    }

    static void onConnectionState(GObject *webrtc, GParamSpec *, gpointer data)
    {
        auto *link = static_cast<Link *>(data);
        GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
        // The notification carries no value, so the property is read here. Two quick changes can
        // therefore report the same state twice, which handleState() filters out.
        g_object_get(webrtc, "connection-state", &state, nullptr);
        PeerConnection *connection = link->connection;
        link->gate->post([connection, state] { connection->handleState(int(state)); });
    }

    // A remote RTP stream: decode it, then convert it to the raw track format.
    static void onPadAdded(GstElement *, GstPad *pad, gpointer data)
    {
        // The sink pads that addTrack() requests also raise this signal; source pads alone carry
        // incoming media.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        auto *link = static_cast<Link *>(data);
        GstElement *decoder = gst_element_factory_make("decodebin", nullptr);
        // Connected before the decoder gets any data, so no decoded pad is missed. The copied Link
        // belongs to this new closure.
        g_signal_connect_data(decoder, "pad-added", G_CALLBACK(onDecodedPad), new Link(*link), Link::destroy,
                              GConnectFlags(0));
        gst_bin_add(GST_BIN(link->pipeline), decoder);
        // An element added to a playing pipeline does not follow its state by itself. It is
        // brought up before the link so that it is ready for the first packet.
        gst_element_sync_state_with_parent(decoder);
        GstPad *sink = gst_element_get_static_pad(decoder, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
    }

    static void onDecodedPad(GstElement *, GstPad *pad, gpointer data)
    {
        auto *link = static_cast<Link *>(data);
        // The current caps may not be set yet on a new pad, and then the caps it could produce are
        // used. Either way the structure name tells the medium: "audio/x-raw" gives an audio
        // track.
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const QString media = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
        gst_caps_unref(caps);
        const TrackKind kind = media.startsWith(QLatin1String("audio")) ? TrackKind::Audio : TrackKind::Video;
        // A pad of another medium stays unlinked and produces no track.
        if (!media.startsWith(QLatin1String("audio")) && !media.startsWith(QLatin1String("video")))
            return;
        GstElement *branch = nullptr;
        try {
            branch = makeBin(decoderChain(kind));
        } catch (const Failure &) {
            // The exception must not travel through GStreamer's C frames, so this stream is given
            // up without a track.
            return;
        }
        auto feed = std::make_shared<TrackFeed>(kind);
        GstElement *sink = gst_bin_get_by_name(GST_BIN(branch), "sink");
        // The feed is connected before the branch runs, so its first sample already has a place to
        // go. Until a consumer joins, the feed discards what it gets.
        connectSinkToFeed(sink, feed);
        gst_object_unref(sink);
        gst_bin_add(GST_BIN(link->pipeline), branch);
        gst_element_sync_state_with_parent(branch);
        GstPad *branchSink = gst_element_get_static_pad(branch, "sink");
        gst_pad_link(pad, branchSink);
        gst_object_unref(branchSink);
        PeerConnection *connection = link->connection;
        // The track object itself is made on the UI thread; only the feed and the kind cross over.
        // The lambda shares ownership of the feed.
        link->gate->post([connection, feed, kind] { connection->addRemoteTrack(feed, kind); });
    }
};

// ---- RtpSender ----

RtpSender::~RtpSender()
{
    // Must come before the unref: the consumer holds a bare pointer to the appsrc, and detach()
    // returns only when no delivery is running any more.
    detach();
    gst_object_unref(m_appsrc);
}

void RtpSender::attach(TrackPtr track)
{
    // The old track is let go first, so at most one track feeds the appsrc. A null track leaves
    // the sender in place but silent.
    detach();
    m_track = std::move(track);
    if (!m_track)
        return;
    // Captured without a reference; the destructor's order keeps it valid for as long as the
    // consumer can be called.
    GstElement *appsrc = m_appsrc;
    m_consumer = m_track->feed()->addConsumer([appsrc](GstSample *sample) {
        // The sending pipeline stamps buffers with its own clock.
        GstBuffer *buffer = gst_buffer_copy(gst_sample_get_buffer(sample));
        // Cleared on a copy, since other consumers see the same buffer. The copy shares the sample
        // memory, so this is cheap, and without timestamps the appsrc sets its own.
        GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
        GstSample *restamped = gst_sample_new(buffer, gst_sample_get_caps(sample), nullptr, nullptr);
        // Pushing a sample instead of a bare buffer passes the caps along, so a new frame size
        // after a camera switch reaches the encoder. The call takes no ownership, hence both
        // unrefs below.
        gst_app_src_push_sample(GST_APP_SRC(appsrc), restamped);
        gst_sample_unref(restamped);
        gst_buffer_unref(buffer);
    });
}

void RtpSender::detach()
{
    // An id of 0 means nothing is registered, as feeds number their consumers from 1.
    if (m_track && m_consumer)
        m_track->feed()->removeConsumer(m_consumer);
    m_consumer = 0;
    m_track.reset();
}

QCoro::Task<void> RtpSender::replaceTrack(TrackPtr newTrack)
{
    // The branch behind this sender encodes one kind only. Within that kind a swap changes neither
    // codec nor payload number, so no new offer is needed. Null is accepted and stops the sending.
    if (newTrack && newTrack->trackKind() != m_kind)
        throw Failure(
            QStringLiteral("TypeError: a %1 track cannot replace a %2 track")
                .arg(newTrack->kind(), m_kind == TrackKind::Audio ? QStringLiteral("audio") : QStringLiteral("video")),
            QStringLiteral("TypeError"));
    attach(std::move(newTrack));
    co_return;
}

// ---- PeerConnection ----

PeerConnection::PeerConnection(QVariantMap configuration)
    : m_configuration(std::move(configuration)), m_gate(std::make_shared<UiGate>(this))
{
    // Needed ahead of gst_pipeline_new; makeElement() would start GStreamer too, but it comes
    // later.
    ensureGStreamer();
    m_pipeline = gst_pipeline_new(nullptr);
    // Turns the floating reference into one that this object owns and the destructor releases.
    gst_object_ref_sink(m_pipeline);
    try {
        // If webrtcbin is missing the constructor throws and the destructor does not run, so the
        // pipeline is released in the catch.
        m_webrtc = makeElement("webrtcbin");
    } catch (...) {
        gst_object_unref(m_pipeline);
        throw;
    }
    // All media then share one transport, so a call with audio and video needs one set of ICE
    // candidates and one DTLS session.
    g_object_set(m_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    // The pipeline owns webrtcbin from here on; m_webrtc is borrowed.
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    // Done before the pipeline starts and before any description is set, so servers and addresses
    // are in place when gathering begins.
    configureIce();

    auto link = [this] { return new Link{m_gate, this, m_pipeline}; };
    g_signal_connect_data(m_webrtc, "on-ice-candidate", G_CALLBACK(Link::onIceCandidate), link(), Link::destroy,
                          GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "notify::connection-state", G_CALLBACK(Link::onConnectionState), link(),
                          Link::destroy, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "pad-added", G_CALLBACK(Link::onPadAdded), link(), Link::destroy, GConnectFlags(0));
    watchBusErrors(m_pipeline, m_gate, [](const QString &message) { qWarning("media: %s", qPrintable(message)); });

    // The pipeline plays from the start, so branches added later only have to catch up with its
    // state.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        throw Failure(QStringLiteral("OperationError: the peer connection could not start"),
                      QStringLiteral("OperationError"));
    }
}

PeerConnection::~PeerConnection()
{
    closeNow();
    gst_object_unref(m_pipeline);
}

void PeerConnection::configureIce()
{
    GstWebRTCICE *ice = nullptr;
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    // The ICE library is reached only through its objects' properties and signals: it is loaded
    // with webrtcbin's plug-in, so a process that never calls does not load it (nor its TLS, UPnP
    // and HTTP libraries).
    GObject *agent = nullptr;
    // The property is looked up first because the agent's class depends on the installed plug-in,
    // and reading an unknown property makes GLib print a warning.
    if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
        g_object_get(ice, "agent", &agent, nullptr);
    if (agent) {
        // No UPnP port mapping: it multicasts discovery requests on the local network.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp"))
            g_object_set(agent, "upnp", FALSE, nullptr);
        g_object_unref(agent);
    }
    if (ice && loopbackOnly) {
        gboolean added = FALSE;
        // Naming a local address makes the agent use just that one instead of every network
        // interface. The servers are skipped below for the same reason.
        g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        if (!added)
            qWarning("media: the ICE agent did not take the loopback address");
    }
    if (ice)
        gst_object_unref(ice);
    if (loopbackOnly)
        return;

    // webrtcbin has a single stun-server property, so the first STUN entry wins, while TURN
    // servers add up. With "stun:a", "stun:b" and "turn:c" listed, a is set, b is passed over and
    // c is added.
    bool haveStun = false;
    for (const QVariant &entry : m_configuration.value(QStringLiteral("iceServers")).toList()) {
        const QVariantMap server = entry.toMap();
        // Takes "urls" and falls back to the older "url"; either may be one string or a list.
        const QVariant urls = server.value(QStringLiteral("urls"), server.value(QStringLiteral("url")));
        const QStringList list =
            urls.typeId() == QMetaType::QString ? QStringList{urls.toString()} : urls.toStringList();
        for (const QString &url : list) {
            const QString uri = iceUri(url, server.value(QStringLiteral("username")).toString(),
                                       server.value(QStringLiteral("credential")).toString());
            if (url.startsWith(QLatin1String("stun")) && !haveStun) {
                g_object_set(m_webrtc, "stun-server", uri.toUtf8().constData(), nullptr);
                haveStun = true;
            } else if (url.startsWith(QLatin1String("turn"))) {
                gboolean added = FALSE;
                g_signal_emit_by_name(m_webrtc, "add-turn-server", uri.toUtf8().constData(), &added);
            }
        }
    }
}

void PeerConnection::throwIfClosed() const
{
    if (m_closed)
        throw closedFailure();
}

SenderPtr PeerConnection::addTrack(TrackPtr track, StreamPtr)
{
    throwIfClosed();
    if (!track)
        throw Failure(QStringLiteral("TypeError: no track"), QStringLiteral("TypeError"));
    // Built before webrtcbin is touched, so a missing encoder throws without leaving a requested
    // pad behind.
    GstElement *branch = makeBin(senderChain(track->trackKind()));
    // An owned reference that passes to the RtpSender, which releases it in its destructor.
    GstElement *appsrc = gst_bin_get_by_name(GST_BIN(branch), "src");
    gst_bin_add(GST_BIN(m_pipeline), branch);

    // Requesting the pad is also what creates the transceiver, and with it a media line in the
    // next offer.
    GstPad *sinkPad = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    GstPad *branchPad = gst_element_get_static_pad(branch, "src");
    gst_pad_link(branchPad, sinkPad);
    gst_object_unref(branchPad);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        GstCaps *caps = gst_caps_from_string(codecCaps(track->trackKind()));
        // SENDRECV lets the other side send its own track of this kind over the same media line.
        // The codec preference keeps the negotiation to the format the branch produces.
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, "codec-preferences", caps,
                     nullptr);
        gst_caps_unref(caps);
        gst_object_unref(transceiver);
    }
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(branch);

    auto sender = SenderPtr(new RtpSender(track->trackKind(), appsrc));
    // Attached last, when the branch is linked and following the pipeline's state, so samples do
    // not reach a stopped appsrc.
    sender->attach(std::move(track));
    // Kept here as well as by the caller, because closeNow() has to detach every sender.
    m_senders.append(sender);
    return sender;
}

Pending<StructurePtr> PeerConnection::emitWithPromise(const char *signal, gpointer argument)
{
    // Drops operations that have finished, so the list holds little more than those still waiting.
    m_pending.removeIf([](const Pending<StructurePtr> &pending) { return pending.isDone(); });
    Pending<StructurePtr> pending;
    // Recorded before the signal goes out, so an operation is known to closeNow() from its start.
    m_pending.append(pending);
    GstPromise *promise =
        gst_promise_new_with_change_func(onPromiseReplied, new PromiseContext{m_gate, pending},
                                         [](gpointer data) { delete static_cast<PromiseContext *>(data); });
    g_signal_emit_by_name(m_webrtc, signal, argument, promise);
    // Gives up this function's reference only; webrtcbin keeps its own until it has answered.
    gst_promise_unref(promise);
    return pending;
}

QCoro::Task<SessionDescription> PeerConnection::createDescription(const char *signal, const char *field, QString type)
{
    // The description's DTLS transports hold the certificate.
    co_await callsPrepared();
    // Checked after the wait and not just before it, since the connection may have been closed
    // while the certificate was prepared.
    throwIfClosed();
    // From here on only locals are used, not members. A close during the wait surfaces as the
    // InvalidStateError that closeNow() queues.
    StructurePtr reply = co_await emitWithPromise(signal, nullptr);
    GstWebRTCSessionDescription *description = nullptr;
    // The field is read as a copy, which is why it is freed below. It stays null when the reply
    // has no such field.
    gst_structure_get(reply.get(), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    if (!description)
        throw Failure(QStringLiteral("OperationError: no %1 was created").arg(type), QStringLiteral("OperationError"));
    gchar *text = gst_sdp_message_as_text(description->sdp);
    SessionDescription result{QString::fromUtf8(text), type};
    g_free(text);
    gst_webrtc_session_description_free(description);
    co_return result;
}

QCoro::Task<SessionDescription> PeerConnection::createOffer()
{
    return createDescription("create-offer", "offer", QStringLiteral("offer"));
}

QCoro::Task<SessionDescription> PeerConnection::createAnswer()
{
    return createDescription("create-answer", "answer", QStringLiteral("answer"));
}

QCoro::Task<void> PeerConnection::setDescription(const char *signal, SessionDescription description)
{
    co_await callsPrepared();
    throwIfClosed();
    // Decided before anything is allocated, so an unknown type throws with nothing to free.
    const GstWebRTCSDPType type = sdpType(description.type);
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(description.sdp.toUtf8().constData(), &message) != GST_SDP_OK || !message)
        throw Failure(QStringLiteral("OperationError: the session description cannot be parsed"),
                      QStringLiteral("OperationError"));
    // Takes ownership of the parsed message; freeing the description below frees both.
    GstWebRTCSessionDescription *native = gst_webrtc_session_description_new(type, message);
    const bool local = qstrcmp(signal, "set-local-description") == 0;
    // Stored before the signal, because applying a local description starts the gathering and
    // midForLine() needs this text for the first candidate.
    if (local)
        m_lastLocalSdp = description.sdp;
    Pending<StructurePtr> done = emitWithPromise(signal, native);
    gst_webrtc_session_description_free(native);
    co_await done;
}

QCoro::Task<void> PeerConnection::setLocalDescription(SessionDescription description)
{
    return setDescription("set-local-description", std::move(description));
}

QCoro::Task<void> PeerConnection::setRemoteDescription(SessionDescription description)
{
    return setDescription("set-remote-description", std::move(description));
}

QCoro::Task<void> PeerConnection::addCandidate(IceCandidate candidate)
{
    throwIfClosed();
    // Only the line index and the text go to webrtcbin. No promise is passed, so this returns
    // without knowing whether the candidate was usable.
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(candidate.sdpMLineIndex),
                          candidate.candidate.toUtf8().constData());
    co_return;
}

QCoro::Task<void> PeerConnection::close()
{
    closeNow();
    co_return;
}

void PeerConnection::closeNow()
{
    if (m_closed)
        return;
    // Set first, so a second close, or the one from the destructor, returns at once.
    m_closed = true;
    // After this no callback can post new work, even though GStreamer's threads still run until
    // the pipeline stops. Work posted earlier may still arrive, which is why the candidate and
    // state handlers check m_closed.
    m_gate->close();
    // Local tracks can outlive the connection, for instance in a preview, so they are only
    // detached and keep capturing.
    for (const SenderPtr &sender : std::as_const(m_senders))
        sender->detach();
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    // Remote tracks had this pipeline as their source, so they end for good.
    if (m_remoteStream)
        for (const TrackPtr &track : m_remoteStream->getTracks())
            track->stop();
    // Set without calling onConnectionState: closing from this side is not announced to the
    // handler.
    m_state = PeerConnectionState::Closed;
    // Waiting operations fail later, never inside close(): their callers may be the ones closing.
    for (Pending<StructurePtr> pending : std::as_const(m_pending))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending]() mutable { pending.reject(std::make_exception_ptr(closedFailure())); }, Qt::QueuedConnection);
    // The queued rejections hold their own copies and are posted to the application object, so
    // they arrive even if this connection is deleted first.
    m_pending.clear();
}

void PeerConnection::addRemoteTrack(std::shared_ptr<TrackFeed> feed, TrackKind kind)
{
    // All remote tracks go into one stream. For a call with audio and video the handlers see
    // onAddStream once, then onTrack for each of the two tracks.
    const bool newStream = !m_remoteStream;
    if (newStream)
        m_remoteStream = std::make_shared<MediaStream>();
    auto track = std::make_shared<MediaStreamTrack>(
        kind, kind == TrackKind::Audio ? QStringLiteral("remote audio") : QStringLiteral("remote video"),
        std::move(feed));
    m_remoteStream->addTrack(track);
    StreamPtr stream = m_remoteStream;
    // Handlers run from copies: one may drop the last reference to this connection.
    if (auto handler = onAddStream; newStream && handler)
        handler(stream);
    if (auto handler = onTrack)
        handler(track, stream);
}

void PeerConnection::removeRemoteStream()
{
    // The member is emptied before the handler runs, so a handler that looks again finds no
    // stream, and a repeated call does nothing.
    StreamPtr stream = std::exchange(m_remoteStream, nullptr);
    if (auto handler = onRemoveStream; stream && handler)
        handler(stream);
}

QString PeerConnection::midForLine(int mlineIndex) const
{
    // Counts "m=" lines from 0, with -1 for the session part above them. If the second media
    // section holds "a=mid:video1", index 1 returns "video1"; trimming removes the carriage return
    // that ends SDP lines. Without a match the index itself is used, so 1 gives "1".
    int line = -1;
    for (const QString &row : m_lastLocalSdp.split(QLatin1Char('\n'))) {
        if (row.startsWith(QLatin1String("m=")))
            ++line;
        else if (line == mlineIndex && row.startsWith(QLatin1String("a=mid:")))
            return row.mid(6).trimmed();
    }
    return QString::number(mlineIndex);
}

void PeerConnection::handleCandidate(int mlineIndex, const QString &candidate)
{
    if (m_closed || !onIceCandidate)
        return;
    // Some sources give the candidate as a whole SDP line; the "a=" in front is not part of the
    // candidate value that goes to the other side.
    QString text = candidate.startsWith(QLatin1String("a=")) ? candidate.mid(2) : candidate;
    auto handler = onIceCandidate;
    handler(IceCandidate{text, midForLine(mlineIndex), mlineIndex});
}

void PeerConnection::handleState(int gstState)
{
    // Indexed by the GstWebRTCPeerConnectionState number, so the order must follow that enum: 2 is
    // Connected, 4 is Failed. Values outside 0 to 5 are ignored.
    static const PeerConnectionState states[] = {PeerConnectionState::New,       PeerConnectionState::Connecting,
                                                 PeerConnectionState::Connected, PeerConnectionState::Disconnected,
                                                 PeerConnectionState::Failed,    PeerConnectionState::Closed};
    if (m_closed || gstState < 0 || gstState > 5)
        return;
    const PeerConnectionState state = states[gstState];
    if (state == m_state)
        return;
    // Stored before any handler runs, so a handler that asks for the state sees the new one. On
    // failure the stream is removed first and the state change reported after it.
    m_state = state;
    if ((state == PeerConnectionState::Failed || state == PeerConnectionState::Closed) && m_remoteStream)
        removeRemoteStream();
    if (auto handler = onConnectionState)
        handler(state);
}

QCoro::Task<PeerConnectionPtr> createPeerConnection(QVariantMap configuration)
{
    // Waited for before the constructor runs, because that is where webrtcbin is created.
    co_await connectionReady();
    // Deleted from the event loop: the last reference may go inside one of its own handlers.
    co_return PeerConnectionPtr(new PeerConnection(std::move(configuration)), [](PeerConnection *connection) {
        // The task can be dropped: QCoro tasks start at once and close() does not suspend, so the
        // connection is fully closed when this returns. Only the deletion is put off.
        connection->close();
        connection->deleteLater();
    });
}

} // namespace media
