/*
 * Joins, holds and leaves one voice channel: it opens the microphone, creates a peer connection
 * that carries its tracks, applies the audio settings and lets the chosen microphone mode open or
 * close the capture. Joining and leaving both raise the counter m_attempt, by which a join that
 * resumes after a wait can tell that it was overtaken. Coroutines that use members after a wait
 * first check a QPointer, since the service may be destroyed meanwhile. Whether sound is captured
 * follows from two flags together: the mute, and the speaking state that the mode sets.
 */
#include "voice_channel_service.h"

#include "foundation/log.h"
#include "media/media_devices.h"
#include "media/microphone_permission.h"
#include "foundation/registry.h"
#include "services/sound_service.h"
#include "services/webrtc_service.h"

namespace voice {
QString voiceChannelStateName(VoiceChannelState state)
{
    // Indexed by the enum's value, so the names must stay in the order of VoiceChannelState and
    // grow with it.
    static const char *const names[] = {"disconnected", "connecting", "connected", "failed"};
    return QString::fromLatin1(names[int(state)]);
}
} // namespace voice

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A double as decimal text that always shows a decimal point: 30.0, 42.5.
QString decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 30 prints as "30" and gets ".0"; 42.5 already has its point. Exponent forms, "inf" and "nan"
    // stay as they are, since a suffix would spoil them.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

void logFailure(const QString &lead, std::exception_ptr failure)
{
    core::log(lead + failureText(failure));
}

void stopTracks(const media::StreamPtr &stream)
{
    // A null stream is accepted, so releaseMedia() can pass on whatever the member held.
    if (stream)
        for (const media::TrackPtr &track : stream->getTracks())
            track->stop();
}

} // namespace

VoiceChannelService::VoiceChannelService(core::SingletonKey) : m_renderer(new media::VideoRenderer(this))
{
    // This only tells the listeners. A running stream takes new settings through
    // reloadAudioSettings().
    connect(&AudioSettings::instance(), &AudioSettings::changed, this, &VoiceChannelService::changed);
}

VoiceChannelService::~VoiceChannelService()
{
    // The callbacks of both timers use this object, so none may fire once it is gone.
    for (const core::TimerPtr &timer : {m_speakingSimulationTimer, m_voiceActivationReleaseTimer})
        if (timer)
            timer->cancel();
}

QCoro::Task<void> VoiceChannelService::initialize()
{
    QPointer<VoiceChannelService> self(this);
    try {
        co_await m_renderer->initialize();
        // The service may have been destroyed during the wait; no member may be used before this
        // check.
        if (!self)
            co_return;
        _loadAudioSettings(true);
        core::log(QStringLiteral("VoiceChannelService initialized"));
    } catch (...) {
        logFailure(QStringLiteral("Error initializing VoiceChannelService: "), std::current_exception());
    }
}

QCoro::Task<void> VoiceChannelService::releaseMedia(QString lead)
{
    QPointer<VoiceChannelService> self(this);
    try {
        // The member is emptied before anything can throw or wait, so an overlapping call finds
        // null and does not release the same stream again. The connection below is taken over
        // likewise, and the local pointer holds it until close() is done.
        stopTracks(std::exchange(m_localStream, nullptr));
    } catch (...) {
        logFailure(lead, std::current_exception());
    }
    if (media::PeerConnectionPtr connection = std::exchange(m_peerConnection, nullptr)) {
        try {
            co_await connection->close();
        } catch (...) {
            if (self)
                logFailure(lead, std::current_exception());
        }
    }
}

QCoro::Task<void> VoiceChannelService::joinChannel(QString channelId, QString channelName, QString communityName)
{
    QPointer<VoiceChannelService> self(this);
    // The number this join carries. If join 1 is waiting when join 2 starts, m_attempt becomes 2;
    // join 1 then finds 1 != 2 at its next check and returns.
    const quint64 attempt = ++m_attempt;
    // A leave or a later join after this point wins: this join then ends without a word.
    auto superseded = [&] { return !self || attempt != m_attempt; };

    // Kept outside the try block because C++ allows no co_await inside a catch handler, and the
    // clean-up of a failed join has to wait for releaseMedia().
    std::exception_ptr failure;
    try {
        _updateState(VoiceChannelState::connecting);
        m_currentChannelName = channelName;
        m_currentChannelId = channelId;
        emit changed();
        // The earlier channel's capture and connection go first.
        co_await releaseMedia(QStringLiteral("Error leaving voice channel: "));
        if (superseded())
            co_return;

        bool granted = true;
        try {
            media::MicrophonePermission &permission = platform::require<media::MicrophonePermission>();
            granted = co_await permission.request();
        } catch (...) {
            granted = true; // a platform that cannot answer lets the capture decide
        }
        if (superseded())
            co_return;
        // "NotAllowedError" is the name the web's getUserMedia gives to a refused permission.
        if (!granted)
            throw Failure(QStringLiteral("Microphone permission denied"), QStringLiteral("NotAllowedError"));

        const QVariantMap constraints{{QStringLiteral("audio"), true}, {QStringLiteral("video"), false}};
        media::StreamPtr stream = co_await media::getUserMedia(constraints);
        // The stream is not in a member yet, so no leave or later join can reach it. An overtaken
        // join has to stop the tracks itself, or the microphone would stay open.
        if (superseded()) {
            stopTracks(stream);
            co_return;
        }
        m_localStream = stream;

        media::PeerConnectionPtr connection = co_await _createPeerConnection();
        // The same holds for the new connection. The stream needs no care here: the leave or join
        // that came later has already stopped it through m_localStream.
        if (superseded()) {
            co_await connection->close();
            co_return;
        }
        m_peerConnection = connection;
        for (const media::TrackPtr &track : stream->getTracks())
            connection->addTrack(track, stream);

        co_await _applyAudioSettings();
        if (superseded())
            co_return;
        // Decides whether the microphone starts open: of the modes, only the continuous one opens
        // it at once.
        _updateMicrophoneMode();

        // The state stays connecting during this second, and a leave in that time still ends the
        // join.
        co_await core::sleep(1000);
        if (superseded())
            co_return;

        _addMockParticipants();
        _updateState(VoiceChannelState::connected);
        // The join is complete by now; an exception from reaching the sound service must not turn
        // it into a failed one.
        try {
            SoundService::instance().playChannelJoinSound(); // not awaited
        } catch (...) {
            logFailure(QStringLiteral("Error playing channel join sound: "), std::current_exception());
        }
        core::log(QStringLiteral("Joined voice channel: ") + channelName + QStringLiteral(" in ") + communityName);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure of an overtaken join is dropped, so it cannot set the state of the attempt that
    // replaced it.
    if (superseded())
        co_return;
    logFailure(QStringLiteral("Error joining voice channel: "), failure);
    // Nothing of a failed join stays open.
    co_await releaseMedia(QStringLiteral("Error joining voice channel: "));
    if (!self)
        co_return;
    _updateState(VoiceChannelState::failed);
    std::rethrow_exception(failure);
}

QCoro::Task<void> VoiceChannelService::leaveChannel()
{
    ++m_attempt; // a join still under way ends quietly
    QPointer<VoiceChannelService> self(this);
    const QString lead = QStringLiteral("Error leaving voice channel: ");
    co_await releaseMedia(lead);
    if (!self)
        co_return;
    try {
        m_renderer->setSrcObject(nullptr);
    } catch (...) {
        logFailure(lead, std::current_exception());
    }
    // The empty list also ends the speaking simulation: its timer cancels itself at the next tick.
    m_participants.clear();
    publishParticipants();
    // A mute does not carry over to the next channel.
    m_isAudioMuted = false;
    m_currentChannelName = QVariant();
    m_currentChannelId = QVariant();
    _updateState(VoiceChannelState::disconnected);
    core::log(QStringLiteral("Left voice channel"));
}

QCoro::Task<void> VoiceChannelService::toggleAudioMute()
{
    if (!m_localStream)
        co_return;
    try {
        m_isAudioMuted = !m_isAudioMuted;
        // Unmuting opens the microphone only where the mode has it open.
        const bool open = !m_isAudioMuted && m_isCurrentUserSpeaking;
        // In push-to-talk mode with the button up the speaking flag is false, so unmuting leaves
        // the tracks off until the next press.
        for (const media::TrackPtr &track : m_localStream->getAudioTracks())
            track->setEnabled(open);
        emit audioMuteStream(m_isAudioMuted);
        emit changed();
        core::log(QStringLiteral("Audio mute toggled: ") + boolText(m_isAudioMuted));
    } catch (...) {
        logFailure(QStringLiteral("Error toggling audio mute: "), std::current_exception());
    }
}

void VoiceChannelService::setMicrophoneEnabled(bool enabled)
{
    if (!m_localStream)
        return;
    try {
        // A muted microphone stays off whatever the mode asks.
        for (const media::TrackPtr &track : m_localStream->getAudioTracks())
            track->setEnabled(enabled && !m_isAudioMuted);
        core::log(QStringLiteral("Mikrofon ")
                  + (enabled ? QStringLiteral("etkinleştirildi") : QStringLiteral("devre dışı bırakıldı")));
    } catch (...) {
        logFailure(QStringLiteral("Mikrofon durumu değiştirme hatası: "), std::current_exception());
    }
}

void VoiceChannelService::updateCurrentUserSpeaking(bool speaking)
{
    // Kept up to date while muted too, because toggleAudioMute() reads it to decide whether
    // unmuting opens the microphone.
    m_isCurrentUserSpeaking = speaking;
    emit changed();
    core::log(QStringLiteral("Kullanıcı konuşma durumu: ") + boolText(speaking));
}

void VoiceChannelService::_updateMicrophoneMode()
{
    auto apply = [this](bool open, const QString &line) {
        setMicrophoneEnabled(open);
        m_isCurrentUserSpeaking = open;
        emit changed();
        core::log(line);
    };
    // Several modes may be switched on at once; the first match wins, in the order continuous,
    // push-to-talk, voice activation. With none of them the microphone stays closed.
    if (settings().continuousMode)
        apply(true, QStringLiteral("Continuous microphone mode activated"));
    else if (settings().pushToTalk)
        apply(false, QStringLiteral("Push-to-talk mode activated"));
    else if (settings().voiceActivation)
        apply(false,
              QStringLiteral("Voice activation mode activated with threshold: ")
                  + decimalText(settings().voiceThreshold));
    else
        apply(false, QStringLiteral("No microphone mode selected, microphone disabled"));
}

void VoiceChannelService::handlePushToTalk(bool pressed)
{
    // Continuous mode takes precedence here as well, so letting go of the button cannot close a
    // microphone that mode keeps open.
    if (!settings().pushToTalk || settings().continuousMode)
        return;
    setMicrophoneEnabled(pressed);
    updateCurrentUserSpeaking(pressed);
    core::log(QStringLiteral("Push-to-talk ") + (pressed ? QStringLiteral("basıldı") : QStringLiteral("bırakıldı")));
}

void VoiceChannelService::handleVoiceActivation(double level)
{
    if (!voiceActivationIsMode())
        return;
    // Strictly above: at a threshold of 30 a level of 30 does not open the microphone.
    const bool above = level > settings().voiceThreshold;
    if (above && !m_isCurrentUserSpeaking) {
        setMicrophoneEnabled(true);
        updateCurrentUserSpeaking(true);
        core::log(QStringLiteral("Ses aktivasyonu - mikrofon açıldı (seviye: ") + QString::number(level, 'f', 1)
                  + QStringLiteral(")"));
        return;
    }
    // Opening is immediate, closing waits 500 ms, so short pauses between words do not cut the
    // speaker off at once. While a release is pending, further quiet levels start no second timer.
    const bool releasePending = m_voiceActivationReleaseTimer && m_voiceActivationReleaseTimer->isActive();
    if (!above && m_isCurrentUserSpeaking && !releasePending) {
        m_voiceActivationReleaseTimer = core::scheduler().singleShot(500, this, [this] {
            m_voiceActivationReleaseTimer.reset();
            // The mode may have changed during the 500 ms; a switch to continuous mode must not
            // have its microphone closed by a late release.
            if (!voiceActivationIsMode())
                return;
            setMicrophoneEnabled(false);
            updateCurrentUserSpeaking(false);
            core::log(QStringLiteral("Ses aktivasyonu - mikrofon kapatıldı"));
        });
    }
}

void VoiceChannelService::_loadAudioSettings(bool fromStore)
{
    try {
        // Only initialize() asks for this; a reload works with the settings already in memory.
        if (fromStore)
            AudioSettings::instance().ensureLoaded();
        core::log(QStringLiteral("Audio settings loaded"));
    } catch (...) {
        logFailure(QStringLiteral("Error loading audio settings: "), std::current_exception());
    }
    emit changed();
}

QCoro::Task<void> VoiceChannelService::_applyAudioSettings()
{
    if (!m_localStream)
        co_return;
    QPointer<VoiceChannelService> self(this);
    std::exception_ptr failure;
    try {
        const QVariantMap constraints{{QStringLiteral("volume"), settings().inputVolume / 100},
                                      {QStringLiteral("echoCancellation"), settings().echoCancellation},
                                      {QStringLiteral("noiseSuppression"), settings().noiseSuppression},
                                      {QStringLiteral("autoGainControl"), settings().autoGainControl}};
        // Each track is awaited in turn, so the service is checked again after each one before the
        // loop goes on.
        for (const media::TrackPtr &track : m_localStream->getAudioTracks()) {
            co_await track->applyConstraints(constraints);
            if (!self)
                co_return;
        }
        core::log(QStringLiteral("Audio settings applied to stream"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure ends here: constraints a device refuses are logged, and neither a join nor a
    // reload fails because of them.
    if (failure && self)
        logFailure(QStringLiteral("Error applying audio settings: "), failure);
}

QCoro::Task<void> VoiceChannelService::reloadAudioSettings()
{
    QPointer<VoiceChannelService> self(this);
    // The page has changed the settings this service reads: nothing to read again.
    _loadAudioSettings(false);
    co_await _applyAudioSettings();
    if (!self)
        co_return;
    // The mode may be among the changed settings, so the microphone is opened or closed anew to
    // match it.
    _updateMicrophoneMode();
    core::log(QStringLiteral("Audio settings reloaded and applied"));
}

QCoro::Task<media::PeerConnectionPtr> VoiceChannelService::_createPeerConnection()
{
    // The peer asks the STUN server for its public address, which others need to reach it behind a
    // NAT.
    const QVariantMap configuration{
        {QStringLiteral("iceServers"),
         QVariantList{QVariantMap{{QStringLiteral("urls"), WebRTCService::stunServerUrl()}}}}};
    media::PeerConnectionPtr connection = co_await media::createPeerConnection(configuration);
    // The three callbacks capture nothing of the service, so they may still run after it is gone.
    connection->onIceCandidate = [](const media::IceCandidate &candidate) {
        core::log(QStringLiteral("ICE candidate: ") + candidate.candidate);
    };
    connection->onAddStream = [](media::StreamPtr) { core::log(QStringLiteral("Remote stream added")); };
    connection->onRemoveStream = [](media::StreamPtr) { core::log(QStringLiteral("Remote stream removed")); };
    co_return connection;
}

void VoiceChannelService::_addMockParticipants()
{
    m_participants.clear();
    publishParticipants();
    _startSpeakingSimulation();
}

void VoiceChannelService::_startSpeakingSimulation()
{
    // One simulation timer at a time: without the cancel, a join soon after another could leave
    // two of them publishing.
    if (m_speakingSimulationTimer)
        m_speakingSimulationTimer->cancel();
    m_speakingSimulationTimer = core::scheduler().periodic(500, this, [this](core::Timer &timer) {
        if (m_participants.isEmpty()) {
            timer.cancel();
            return;
        }
        // A pause skips the publishing but keeps the timer running, so resuming needs no more than
        // clearing the flag.
        if (!m_isSimulationPaused)
            publishParticipants();
    });
}

void VoiceChannelService::pauseSpeakingSimulation()
{
    m_isSimulationPaused = true;
    // Published once right away, since the ticks stay quiet until the simulation resumes.
    publishParticipants();
    core::log(QStringLiteral("🔇 Ses simülasyonu duraklatıldı (mikrofon testi için)"));
}

void VoiceChannelService::resumeSpeakingSimulation()
{
    m_isSimulationPaused = false;
    core::log(QStringLiteral("🔊 Ses simülasyonu devam ediyor"));
}

void VoiceChannelService::_updateState(VoiceChannelState state)
{
    // Set before the signals, so a listener that reads the state while handling them gets the new
    // one.
    m_channelState = state;
    emit channelStateStream(state);
    emit changed();
}
