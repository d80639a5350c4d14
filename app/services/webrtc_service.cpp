/*
 * Runs one audio or video call at a time, from media capture through a peer connection and an
 * offer to the release of everything in endCall. The signalling exchange is simulated: its
 * messages are written to the log. The call state is moved by timers, by the connection's state
 * handler and by that simulated exchange, and entering or leaving the connected state starts or
 * stops the duration counter. Coroutines can resume after the service is gone or the call has
 * ended, so they recheck a QPointer, the call id or the state after waiting. Screen sharing swaps
 * the outgoing video track within the same connection.
 */
#include "webrtc_service.h"

#include <QRegularExpression>

#include "build_settings.h"
#include "services/capture_failure_reason.h"
#include "foundation/log.h"
#include "media/media_devices.h"
#include "foundation/registry.h"

using nlohmann::ordered_json;

namespace calls {

QString callStateName(CallState state)
{
    // Indexed by the numeric value of the state, so the order here has to follow the declaration
    // of CallState, and a new state needs its name in the same position.
    static const char *const names[] = {"none",      "connecting",   "outgoing",     "ringing",
                                        "connected", "reconnecting", "disconnected", "failed"};
    return QString::fromLatin1(names[int(state)]);
}

QString callTypeName(CallType type)
{
    return type == CallType::video ? QStringLiteral("video") : QStringLiteral("audio");
}

} // namespace calls

namespace {

QVariantMap mediaConstraints(CallType callType)
{
    if (callType == CallType::audio)
        return {{"audio", true}, {"video", false}};
    return {{"audio", true},
            {"video",
             QVariantMap{{"width", QVariantMap{{"ideal", 1280}}},
                         {"height", QVariantMap{{"ideal", 720}}},
                         {"frameRate", QVariantMap{{"ideal", 30}}}}}};
}

// The ICE password lets anyone who reads the log answer this party's connectivity checks.
QString maskIcePassword(const QString &sdp)
{
    // The match stops before a carriage return or line feed, so the line structure of the SDP
    // survives the masking.
    static const QRegularExpression icePwd(QStringLiteral("a=ice-pwd:[^\\r\\n]*"));
    return QString(sdp).replace(icePwd, QStringLiteral("a=ice-pwd:****"));
}

ordered_json descriptionJson(const media::SessionDescription &description)
{
    // Works on a masked copy for the log. The description given to setLocalDescription keeps its
    // real password.
    return {{"sdp", maskIcePassword(description.sdp).toStdString()}, {"type", description.type.toStdString()}};
}

// A map as plain map text, {key: value, ...}, the way the signalling log writes it.
std::string mapText(const ordered_json &value)
{
    // Strings are written without quotes, at the top level and inside containers alike: {"type":
    // "offer", "n": [1, 2]} becomes {type: offer, n: [1, 2]}.
    if (value.is_string())
        return value.get<std::string>();
    std::string text;
    if (value.is_object()) {
        // The text is still empty only before the first entry, which is how the separator is left
        // out there. ordered_json keeps the keys in insertion order.
        for (auto it = value.begin(); it != value.end(); ++it)
            text += (text.empty() ? "" : ", ") + it.key() + ": " + mapText(it.value());
        return "{" + text + "}";
    }
    if (value.is_array()) {
        for (const auto &item : value)
            text += (text.empty() ? "" : ", ") + mapText(item);
        return "[" + text + "]";
    }
    // Numbers, booleans and null end the recursion and are written as JSON writes them.
    return value.dump();
}

QString jsonText(const ordered_json &value)
{
    // Unlike mapText, this gives real JSON with quoted keys and strings.
    return QString::fromStdString(value.dump());
}

void logFailure(const QString &prefix, std::exception_ptr failure)
{
    core::log(prefix + failureText(failure));
}

} // namespace

WebRTCService::WebRTCService(core::SingletonKey)
    : m_localRenderer(new media::VideoRenderer(this)), m_remoteRenderer(new media::VideoRenderer(this)),
      m_openUserMedia(&media::getUserMedia), m_openPeerConnection(&media::createPeerConnection)
{
}

WebRTCService::~WebRTCService()
{
    // No coroutine is awaited here, so this is not a full endCall: the timer is cancelled and the
    // candidate handler detached.
    stopDurationTimer();
    if (m_peerConnection)
        m_peerConnection->onIceCandidate = nullptr;
}

QString WebRTCService::stunServerUrl()
{
    return QStringLiteral("stun:%1:19302").arg(QLatin1String(build_settings::stunServerHost));
}

QCoro::Task<void> WebRTCService::initialize()
{
    // The pending result stays set after success, so later calls find it resolved and return
    // without initialising the renderers twice.
    if (m_initialization) {
        // Initialised already, or being initialised: wait for that one.
        media::Pending<bool> earlier = *m_initialization;
        co_await earlier;
        co_return;
    }
    media::Pending<bool> initialization;
    m_initialization = initialization;
    QPointer<WebRTCService> self(this);
    try {
        co_await m_localRenderer->initialize();
        if (self)
            co_await m_remoteRenderer->initialize();
    } catch (...) {
        // Emptied before the rejection below, so a waiter that resumes and calls initialize again
        // starts a new attempt instead of finding the failed one.
        if (self)
            m_initialization.reset(); // the next call tries again
        // Callers waiting on this attempt receive the same failure that is rethrown to the first
        // caller.
        initialization.reject(std::current_exception());
        throw;
    }
    initialization.resolve(true);
}

QCoro::Task<bool> WebRTCService::startCall(QString targetUserId, CallType callType, QString avatar, QString name)
{
    // During endCall the state stays other than none until the release is finished, so a new call
    // is refused until then too.
    if (m_callState != CallState::none) {
        core::log(QStringLiteral("Call already in progress"));
        m_lastStartFailureReason = QStringLiteral("Devam eden bir arama var");
        co_return false;
    }
    // The new id marks work left over from earlier calls as stale: timers and connection handlers
    // compare the id they captured with this one.
    const quint64 callId = ++m_callId;
    m_lastStartFailureReason.clear();
    m_callState = CallState::outgoing;
    m_callType = callType;
    m_remoteUserName = name;
    m_remoteUserAvatar = avatar;
    // The duration is reset here and not in endCall, so the length of the last call can still be
    // read after it ended.
    m_callDuration = std::chrono::seconds(0);
    emit callDurationChanged();
    QPointer<WebRTCService> self(this);
    // True when the service was destroyed, a newer call took over, or this call was ended. The
    // order matters, since members may be read only while self is set.
    auto gone = [&] { return !self || callId != m_callId || m_callState == CallState::none; };

    try {
        media::StreamPtr stream = co_await _getUserMedia(callType);
        if (!self)
            co_return false;
        // A null stream means _getUserMedia caught a failure and stored its reason. endCall then
        // brings the state from failed back to none but leaves that reason for the caller to read.
        if (!stream) {
            _updateCallState(CallState::failed);
            co_await endCall();
            co_return false;
        }
        if (gone()) { // ended while capturing
            // The stream is not yet in m_localStream, so endCall could not have stopped it;
            // without this the capture would go on after the call.
            for (const media::TrackPtr &track : stream->getTracks())
                track->stop();
            co_return false;
        }
        m_localStream = stream;
        m_localRenderer->setSrcObject(stream);

        media::PeerConnectionPtr connection = co_await _createPeerConnection(callId);
        if (!self)
            co_return false;
        if (gone()) {
            // Ended while the connection was being set up: endCall found nothing to close, so the
            // late connection is closed here instead of being kept.
            co_await closeQuietly(connection);
            co_return false;
        }
        m_peerConnection = connection;
        // Tracks are added before the offer is created, because an offer describes the media the
        // connection has at that moment.
        for (const media::TrackPtr &track : stream->getTracks())
            m_peerConnection->addTrack(track, stream);

        // The local pointer is used from here on, since endCall may empty m_peerConnection during
        // a wait while this coroutine still needs the object.
        media::SessionDescription offer = co_await connection->createOffer();
        if (gone())
            co_return false;
        co_await connection->setLocalDescription(offer);
        if (gone())
            co_return false;
        _sendSignalingMessage({{"type", "offer"},
                               {"targetUserId", targetUserId.toStdString()},
                               {"offer", descriptionJson(offer)},
                               {"callType", calls::callTypeName(callType).toStdString()}});

        scheduleTimedSteps(callId);

        m_localParticipant = std::make_shared<CallParticipant>();
        // The local participant is shared between the list and m_localParticipant, so
        // toggleAudioMute changes the entry in the list as well.
        m_participants = {m_localParticipant, std::make_shared<CallParticipant>()};
        notify();

        if (targetUserId != QLatin1String("voice_channel"))
            co_await _playRingtone();
        if (!self)
            co_return false;
        // _simulateSignaling handles its own failures, so an exchange that breaks off there still
        // gives true and leaves the call running.
        co_await _simulateSignaling(targetUserId, calls::callTypeName(callType), callId);
        co_return true;
    } catch (...) {
        if (self)
            logFailure(QStringLiteral("Error starting call: "), std::current_exception());
    }
    // The id check keeps a late failure of this call from ending a newer one. If this call was
    // already ended, endCall returns at once.
    if (self && callId == m_callId)
        co_await endCall();
    co_return false;
}

void WebRTCService::scheduleTimedSteps(quint64 callId)
{
    // Each step belongs to its call: a later call is never moved by an earlier call's timer.
    core::scheduler().singleShot(2000, this, [this, callId] {
        // If the connection's own handler has already moved the state on, this step and the one
        // nested in it are skipped. Otherwise the call is connecting after 2 seconds and connected
        // after 3.
        if (!isCurrentCall(callId) || m_callState != CallState::outgoing)
            return;
        _updateCallState(CallState::connecting);
        core::scheduler().singleShot(1000, this, [this, callId] {
            if (isCurrentCall(callId) && m_callState == CallState::connecting)
                _updateCallState(CallState::connected);
        });
    });
}

QCoro::Task<media::StreamPtr> WebRTCService::_getUserMedia(CallType callType)
{
    try {
        // Goes through the function member set in the constructor, as the opening of the peer
        // connection does; the screen share methods call the media functions directly.
        media::StreamPtr stream = co_await m_openUserMedia(mediaConstraints(callType));
        co_return stream;
    } catch (...) {
        logFailure(QStringLiteral("Error getting user media: "), std::current_exception());
        m_lastStartFailureReason = captureFailureReason(std::current_exception());
        co_return media::StreamPtr();
    }
}

QCoro::Task<media::PeerConnectionPtr> WebRTCService::_createPeerConnection(quint64 callId)
{
    const QVariantMap configuration{{"iceServers", QVariantList{QVariantMap{{"urls", stunServerUrl()}}}},
                                    {"iceCandidatePoolSize", 10}};
    // Taken before the wait: the service may be gone when it resumes (a reset, the exit).
    QPointer<WebRTCService> self(this);
    // The handlers belong to the call that asked for the connection (given, not read after the
    // wait, when another call may hold m_callId).
    media::PeerConnectionPtr connection = co_await m_openPeerConnection(configuration);
    if (!self) {
        // Nobody holds it or will close it.
        co_await closeQuietly(connection);
        co_return media::PeerConnectionPtr();
    }

    connection->onConnectionState = [this, self, callId](media::PeerConnectionState state) {
        // closeQuietly removes this handler when the call ends. The id check also stops a state
        // change that belongs to an earlier call from touching the present one.
        if (!self || callId != m_callId)
            return;
        switch (state) {
        case media::PeerConnectionState::Failed:
            _updateCallState(CallState::failed);
            // Not awaited, since the handler is no coroutine; endCall does its waiting on its own.
            endCall();
            break;
        case media::PeerConnectionState::Disconnected:
            // Unlike a failure, a disconnection keeps the connection and streams, so a later
            // Connected report can resume the call.
            _updateCallState(CallState::disconnected);
            break;
        case media::PeerConnectionState::Connected:
            _updateCallState(CallState::connected);
            break;
        default:
            break;
        }
    };
    connection->onIceCandidate = [this, self](const media::IceCandidate &candidate) {
        if (!self)
            return;
        _sendSignalingMessage({{"type", "ice-candidate"},
                               {"candidate",
                                {{"candidate", candidate.candidate.toStdString()},
                                 {"sdpMid", candidate.sdpMid.toStdString()},
                                 {"sdpMLineIndex", candidate.sdpMLineIndex}}}});
    };
    connection->onAddStream = [this, self](media::StreamPtr stream) {
        if (!self)
            return;
        m_remoteRenderer->setSrcObject(stream);
        notify();
    };
    connection->onRemoveStream = [this, self](media::StreamPtr) {
        if (!self)
            return;
        m_remoteRenderer->setSrcObject(nullptr);
        notify();
    };
    co_return connection;
}

void WebRTCService::_sendSignalingMessage(const ordered_json &message)
{
    // The message goes to the log as map text, and nothing is transmitted.
    core::log(QStringLiteral("Signaling message: ") + QString::fromStdString(mapText(message)));
}

QCoro::Task<void> WebRTCService::_simulateSignaling(QString targetUserId, QString callTypeName, quint64 callId)
{
    // startCall may have waited for the ringtone before this, and the call can have ended in that
    // time.
    if (!isCurrentCall(callId))
        co_return;
    QPointer<WebRTCService> self(this);
    auto over = [&] { return !self || !isCurrentCall(callId); };
    try {
        // This copy keeps the connection object alive through the waits below, even when endCall
        // takes it out of m_peerConnection.
        media::PeerConnectionPtr connection = m_peerConnection;
        if (!connection)
            throw Failure(QStringLiteral("No peer connection"));
        media::SessionDescription offer = co_await connection->createOffer();
        co_await connection->setLocalDescription(offer);
        if (over())
            co_return;
        core::log(QStringLiteral("Signaling message: ")
                  + jsonText({{"type", "offer"},
                              {"targetUserId", targetUserId.toStdString()},
                              {"offer", descriptionJson(offer)},
                              {"callType", callTypeName.toStdString()}}));

        co_await core::sleep(1000);
        if (over())
            co_return;
        // A standard stack refuses this (an answer needs a remote offer): the usual end here.
        media::SessionDescription answer = co_await connection->createAnswer();
        co_await connection->setRemoteDescription(answer);

        co_await core::sleep(500);
        if (over())
            co_return;
        // The call is checked again before each round, because the sleep at the end of a round
        // lets endCall run. The rounds i = 0, 1, 2 write ports 50000, 50001, 50002 and sdpMid 0,
        // 1, 0; the candidates are logged, not added to the connection.
        for (int i = 0; i < 3 && !over(); ++i) {
            const std::string candidate = "candidate:" + std::to_string(core::scheduler().nowMs())
                + " 1 udp 2122260223 192.168.1." + std::to_string(100 + i) + " " + std::to_string(50000 + i)
                + " typ host generation 0 ufrag test network-id 1 network-cost 10";
            core::log(QStringLiteral("Signaling message: ")
                      + jsonText({{"type", "ice-candidate"},
                                  {"candidate",
                                   {{"candidate", candidate},
                                    {"sdpMid", i % 2 == 0 ? "0" : "1"},
                                    {"sdpMLineIndex", i % 2 == 0 ? 0 : 1}}}}));
            co_await core::sleep(200);
        }

        co_await core::sleep(1000);
        if (over())
            co_return;
        m_callState = CallState::connected; // directly: the ringtone rule does not run
        // Since _updateCallState is bypassed, the duration counter has to be started by this
        // explicit call. It does nothing if the counter already runs.
        onStateEntered(CallState::connected);
        notify();
    } catch (...) {
        if (self)
            logFailure(QStringLiteral("Signaling error: "), std::current_exception());
    }
}

void WebRTCService::_updateCallState(CallState state)
{
    // Read before the assignment, because the ringtone rule depends on the state being left.
    // Outgoing to connecting stops the ringtone; connecting to connected does not stop it a second
    // time.
    const CallState previous = m_callState;
    m_callState = state;
    const bool wasRinging = previous == CallState::ringing || previous == CallState::outgoing;
    const bool stopsRinging = state == CallState::connecting || state == CallState::connected
        || state == CallState::disconnected || state == CallState::failed || state == CallState::none;
    if (wasRinging && stopsRinging)
        _stopRingtone(); // not awaited; it catches its own failures
    onStateEntered(state);
    notify();
}

void WebRTCService::onStateEntered(CallState state)
{
    // Only the timer is dropped. m_callDuration keeps its value, so a call that disconnects at 40
    // seconds and connects again goes on counting from 40.
    if (state != CallState::connected) {
        stopDurationTimer();
        return;
    }
    // Connected can be entered repeatedly, by the timed steps, the connection handler and the
    // simulated exchange. Restarting the timer each time would lose the part of a second already
    // elapsed.
    if (m_durationTimer && m_durationTimer->isActive())
        return;
    // The duration counts the connected time of this call, one notification a second.
    m_durationTimer = core::scheduler().periodic(1000, this, [this](core::Timer &) {
        m_callDuration += std::chrono::seconds(1);
        emit callDurationChanged();
    });
}

void WebRTCService::stopDurationTimer()
{
    if (m_durationTimer)
        m_durationTimer->cancel();
    m_durationTimer.reset();
}

platform::AudioPlayer &WebRTCService::ringtonePlayer()
{
    // Created on first use. Both users of the player call this inside their try block, so an
    // exception while creating it is logged and does not break the call.
    if (!m_ringtonePlayer)
        m_ringtonePlayer = platform::require<platform::AudioPlayback>().createPlayer();
    return *m_ringtonePlayer;
}

QCoro::Task<void> WebRTCService::_playRingtone()
{
    QPointer<WebRTCService> self(this);
    try {
        platform::AudioPlayer &player = ringtonePlayer();
        co_await player.play(QStringLiteral("sounds/ringtone.wav"));
        // The player belongs to the service, so the reference must not be used once the service is
        // gone.
        if (!self)
            co_return;
        player.setLooping(true);
        core::log(QStringLiteral("Ringtone started playing"));
    } catch (...) {
        // A desktop has no short system click to play in its place.
        logFailure(QStringLiteral("Ringtone play error: "), std::current_exception());
    }
}

QCoro::Task<void> WebRTCService::_stopRingtone()
{
    try {
        // After this wait no member is touched, which is why _updateCallState can start this
        // coroutine without awaiting it and no QPointer is needed here.
        co_await ringtonePlayer().stop();
        core::log(QStringLiteral("Ringtone stopped"));
    } catch (...) {
        logFailure(QStringLiteral("Ringtone stop error: "), std::current_exception());
    }
}

QCoro::Task<void> WebRTCService::closeQuietly(media::PeerConnectionPtr connection)
{
    // A null connection is accepted, so callers can pass on whatever the setup returned.
    if (!connection)
        co_return;
    // The handlers are removed before closing, so that state changes caused by the close itself
    // cannot call back into the service and start another endCall.
    connection->onConnectionState = nullptr;
    connection->onIceCandidate = nullptr;
    connection->onAddStream = nullptr;
    connection->onRemoveStream = nullptr;
    try {
        co_await connection->close();
    } catch (...) {
        logFailure(QStringLiteral("Error ending call: "), std::current_exception());
    }
}

QCoro::Task<void> WebRTCService::endCall()
{
    if (m_ending) {
        // A second endCall ends when the first has released everything, not before.
        media::Pending<bool> released = *m_released;
        co_await released;
        co_return;
    }
    if (m_callState == CallState::none)
        co_return;
    // Set before the first wait, so an endCall arriving during the release takes the waiting
    // branch above.
    m_ending = true;
    media::Pending<bool> released;
    m_released = released;
    QPointer<WebRTCService> self(this);
    // Whatever happens below, the waiting endCalls go on.
    struct Release
    {
        media::Pending<bool> released;
        // Runs however the coroutine ends, including the early returns taken when the service is
        // gone. On the normal path that is after m_ending and the state are reset, so a resumed
        // waiter finds the service ready for a new call.
        ~Release() { released.resolve(true); }
    } releaseWaiters{released};
    // Each resource is released on its own: one failing release does not keep the others, or the
    // engine, in the call.
    try {
        co_await _stopRingtone();
    } catch (...) {
        logFailure(QStringLiteral("Error ending call: "), std::current_exception());
    }
    if (!self)
        co_return;
    // Taken out of the member before the wait, so code running in the meantime, such as
    // startScreenShare, sees that there is no connection left.
    if (media::PeerConnectionPtr connection = std::exchange(m_peerConnection, nullptr)) {
        co_await closeQuietly(connection);
        if (!self)
            co_return;
    }
    // The same exchange empties both stream members first; an ordinary call without screen sharing
    // gives a null second entry, which is skipped.
    for (const media::StreamPtr &stream :
         {std::exchange(m_localStream, nullptr), std::exchange(m_screenStream, nullptr)}) {
        if (!stream)
            continue;
        try {
            for (const media::TrackPtr &track : stream->getTracks())
                track->stop();
        } catch (...) {
            logFailure(QStringLiteral("Error ending call: "), std::current_exception());
        }
    }
    stopDurationTimer();
    // Set only after the media is released, because none is what allows startCall to begin again.
    m_callState = CallState::none;
    m_remoteUserName = QVariant();
    m_remoteUserAvatar = QVariant();
    m_isAudioMuted = false;
    m_isVideoMuted = false;
    m_isScreenSharing = false;
    m_participants.clear();
    m_localParticipant.reset();
    m_ending = false;
    notify();
    core::log(QStringLiteral("Call ended"));
}

QCoro::Task<void> WebRTCService::toggleAudioMute()
{
    if (!m_localStream || m_localStream->getAudioTracks().isEmpty())
        co_return;
    const media::TrackPtr track = m_localStream->getAudioTracks().first();
    // Muting disables the track but keeps it captured and attached, so unmuting needs no new
    // capture or offer. The flag is read back from the track: enabled true becomes false, and
    // m_isAudioMuted becomes true.
    track->setEnabled(!track->enabled());
    m_isAudioMuted = !track->enabled();
    if (m_localParticipant)
        m_localParticipant->isMuted = m_isAudioMuted;
    notify();
}

QCoro::Task<void> WebRTCService::toggleVideoMute()
{
    // The call type is tested as well as the track list, so an audio call never reaches the video
    // track.
    if (!m_localStream || m_callType != CallType::video || m_localStream->getVideoTracks().isEmpty())
        co_return;
    const media::TrackPtr track = m_localStream->getVideoTracks().first();
    track->setEnabled(!track->enabled());
    m_isVideoMuted = !track->enabled();
    notify();
}

QCoro::Task<void> WebRTCService::toggleSpeaker()
{
    m_isSpeakerOn = !m_isSpeakerOn;
    QPointer<WebRTCService> self(this);
    co_await media::setSpeakerphoneOn(m_isSpeakerOn);
    if (self)
        notify();
}

QCoro::Task<void> WebRTCService::switchCamera()
{
    if (!m_localStream || m_callType != CallType::video || m_localStream->getVideoTracks().isEmpty())
        co_return;
    QPointer<WebRTCService> self(this);
    try {
        co_await media::switchCamera(m_localStream->getVideoTracks().first());
    } catch (...) {
        if (self)
            logFailure(QStringLiteral("Error switching camera: "), std::current_exception());
        // Without a successful switch nothing has changed for the screens, so notify is skipped.
        co_return;
    }
    if (self)
        notify();
}

namespace {
void stopTracks(const media::StreamPtr &stream)
{
    if (stream)
        for (const media::TrackPtr &track : stream->getTracks())
            track->stop();
}

media::SenderPtr firstVideoSender(const media::PeerConnectionPtr &connection)
{
    // A sender can exist without a track, so the pointer is tested before its kind is read. An
    // audio call adds no video track and so normally yields null here.
    for (const media::SenderPtr &sender : connection->getSenders())
        if (sender->track() && sender->track()->trackKind() == media::TrackKind::Video)
            return sender;
    return nullptr;
}
} // namespace

QCoro::Task<bool> WebRTCService::startScreenShare()
{
    QPointer<WebRTCService> self(this);
    media::StreamPtr display;
    try {
        const QVariantMap constraints{{QStringLiteral("video"), true}, {QStringLiteral("audio"), true}};
        display = co_await media::getDisplayMedia(constraints);
        // The call may have ended while the display capture was being opened. There is then
        // nothing to send the capture to, and it is stopped at once.
        if (!self || !m_peerConnection) {
            stopTracks(display);
            co_return false;
        }
        const media::SenderPtr sender = firstVideoSender(m_peerConnection);
        // Jumps to the catch block below, which stops the display capture and logs the reason.
        if (!sender)
            throw Failure(QStringLiteral("Bad state: No video sender"));
        // Replacing the track on the existing sender changes what the other side sees without
        // creating a new offer. m_localStream still holds the camera and microphone.
        co_await sender->replaceTrack(display->getVideoTracks().first());
        if (!self) {
            stopTracks(display);
            co_return false;
        }
        m_localRenderer->setSrcObject(display);
        stopTracks(std::exchange(m_screenStream, display)); // a share that replaces an earlier one
        m_isScreenSharing = true;
        notify();
        co_return true;
    } catch (...) {
        // Still null when getDisplayMedia itself failed, which stopTracks accepts.
        stopTracks(display);
        if (self)
            logFailure(QStringLiteral("Error starting screen share: "), std::current_exception());
    }
    co_return false;
}

QCoro::Task<void> WebRTCService::stopScreenShare()
{
    if (!m_isScreenSharing)
        co_return;
    QPointer<WebRTCService> self(this);
    try {
        if (m_callType == CallType::video) {
            // A fresh camera only: the microphone track keeps being sent, muted or not.
            QVariantMap constraints = mediaConstraints(CallType::video);
            constraints.insert("audio", false);
            media::StreamPtr camera = co_await media::getUserMedia(constraints);
            if (!self) {
                stopTracks(camera);
                co_return;
            }
            // Looked up after the wait, since endCall may have emptied m_peerConnection while the
            // camera was opening.
            const media::SenderPtr sender = m_peerConnection ? firstVideoSender(m_peerConnection) : nullptr;
            if (sender) {
                const media::TrackPtr video = camera->getVideoTracks().first();
                // A new track starts out enabled, so the mute chosen earlier is applied before the
                // track is sent; otherwise a muted camera would become visible when sharing stops.
                video->setEnabled(!m_isVideoMuted);
                co_await sender->replaceTrack(video);
                if (!self)
                    co_return;
                // The new local stream joins the existing audio tracks with the fresh camera
                // track. toggleAudioMute, toggleVideoMute and endCall work through m_localStream,
                // so it has to hold the tracks now being sent.
                auto stream = std::make_shared<media::MediaStream>();
                if (m_localStream) {
                    for (const media::TrackPtr &track : m_localStream->getAudioTracks())
                        stream->addTrack(track);
                    // The earlier camera track is stopped only after its replacement is in place.
                    // The audio tracks are left running because the new stream shares them.
                    for (const media::TrackPtr &track : m_localStream->getVideoTracks())
                        track->stop();
                }
                stream->addTrack(video);
                m_localRenderer->setSrcObject(stream);
                m_localStream = stream;
            } else {
                // With no sender to feed, the camera just opened is released again and
                // m_localStream stays as it was.
                stopTracks(camera);
            }
        }
        // The screen capture ends last in a video call, once the camera has taken its place on the
        // sender. If opening the camera throws, this is not reached and the sharing flag stays
        // set, so another call can try again.
        stopTracks(std::exchange(m_screenStream, nullptr));
        m_isScreenSharing = false;
        notify();
    } catch (...) {
        if (self)
            logFailure(QStringLiteral("Error stopping screen share: "), std::current_exception());
    }
}

QString calls::formatDuration(std::chrono::seconds duration)
{
    const qint64 seconds = duration.count();
    // Minutes are not split into hours and two digits are only the minimum width: 65 seconds gives
    // 01:05, 3600 gives 60:00 and 6000 gives 100:00.
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString WebRTCService::getFormattedDuration() const
{
    return calls::formatDuration(m_callDuration);
}
