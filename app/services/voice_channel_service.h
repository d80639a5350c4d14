#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcoro/qcorotask.h>

#include "core/singleton.h"
#include "services/audio_settings.h"
#include "services/voice_channel_control.h"
#include "media/media_stream.h"
#include "media/peer_connection.h"
#include "foundation/scheduler.h"
#include "media/video_renderer.h"

namespace voice {

QString voiceChannelStateName(VoiceChannelState state);

// A remote participant of a voice channel.
struct VoiceChannelParticipant
{
    bool isAudioMuted = false;
    bool isSpeaking = false;
};

} // namespace voice

using voice::VoiceChannelParticipant;

// Connects the user to one community voice channel at a time: microphone capture, a WebRTC peer
// connection with the STUN server, the audio settings (AudioSettings) applied to the microphone, and the
// microphone switched by the chosen mode (continuous, push-to-talk or voice activation).
//
// The three broadcast streams are the signals channelStateStream, participantsStream and
// audioMuteStream; changed() follows every change of a member that screens show.
class VoiceChannelService : public VoiceChannelControl, public core::Singleton<VoiceChannelService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(voice::VoiceChannelState channelState READ channelState NOTIFY changed)
    Q_PROPERTY(QString channelStateName READ channelStateName NOTIFY changed)
    Q_PROPERTY(QVariant currentChannelName READ currentChannelName NOTIFY changed)
    Q_PROPERTY(bool isAudioMuted READ isAudioMuted NOTIFY changed)
    Q_PROPERTY(bool pushToTalkEnabled READ pushToTalkEnabled NOTIFY changed)
    Q_PROPERTY(bool voiceActivationEnabled READ voiceActivationEnabled NOTIFY changed)
    Q_PROPERTY(bool continuousModeEnabled READ continuousModeEnabled NOTIFY changed)
    Q_PROPERTY(double voiceThreshold READ voiceThreshold NOTIFY changed)
    Q_PROPERTY(double inputVolume READ inputVolume NOTIFY changed)
    Q_PROPERTY(bool isCurrentUserSpeaking READ isCurrentUserSpeaking NOTIFY changed)

public:
    explicit VoiceChannelService(core::SingletonKey);
    ~VoiceChannelService() override;

    VoiceChannelState channelState() const override { return m_channelState; }
    QString channelStateName() const { return voice::voiceChannelStateName(m_channelState); }
    // Text, or null when no channel is joined.
    QVariant currentChannelName() const override { return m_currentChannelName; }
    // The id given to the join under way or done, or null: a screen made later shows it as joined.
    QVariant currentChannelId() const override { return m_currentChannelId; }
    bool isAudioMuted() const override { return m_isAudioMuted; }
    double inputVolume() const { return settings().inputVolume; }
    bool pushToTalkEnabled() const override { return settings().pushToTalk; }
    bool voiceActivationEnabled() const { return settings().voiceActivation; }
    bool continuousModeEnabled() const { return settings().continuousMode; }
    double voiceThreshold() const { return settings().voiceThreshold; }
    bool noiseSuppression() const { return settings().noiseSuppression; }
    bool echoCancellation() const { return settings().echoCancellation; }
    bool autoGainControl() const { return settings().autoGainControl; }
    bool isCurrentUserSpeaking() const { return m_isCurrentUserSpeaking; }
    bool isSimulationPaused() const { return m_isSimulationPaused; }
    const QList<VoiceChannelParticipant> &participants() const { return m_participants; }
    media::PeerConnectionPtr peerConnection() const { return m_peerConnection; }
    media::StreamPtr localStream() const { return m_localStream; }
    media::VideoRenderer *renderer() const { return m_renderer; }
    core::TimerPtr speakingSimulationTimer() const { return m_speakingSimulationTimer; }

    // Never throws.
    QCoro::Task<void> initialize();
    // Rethrows its failure after the state became failed. The channel id is only remembered.
    QCoro::Task<void> joinChannel(QString channelId, QString channelName, QString communityName) override;
    // Never throws; always ends disconnected.
    QCoro::Task<void> leaveChannel() override;
    QCoro::Task<void> toggleAudioMute() override;
    void handlePushToTalk(bool pressed) override;
    // One voice level sample, 0-100.
    void handleVoiceActivation(double level);
    void setMicrophoneEnabled(bool enabled);
    void updateCurrentUserSpeaking(bool speaking);
    QCoro::Task<void> reloadAudioSettings();
    void pauseSpeakingSimulation();
    void resumeSpeakingSimulation();

signals:
    void channelStateStream(voice::VoiceChannelState state);
    void participantsStream(const QList<voice::VoiceChannelParticipant> &participants);
    void changed();

private:
    // The settings it works with are the ones the settings page edits (AudioSettings).
    static const AudioSettingsValues &settings() { return AudioSettings::instance().values(); }
    // At start the settings are read from the preferences store, unless something holds them
    // already (then they are current).
    void _loadAudioSettings(bool fromStore);
    QCoro::Task<void> _applyAudioSettings();
    void _updateMicrophoneMode();
    QCoro::Task<media::PeerConnectionPtr> _createPeerConnection();
    void _addMockParticipants();
    void _startSpeakingSimulation();
    void _updateState(VoiceChannelState state);

    // Stops the capture and closes the connection, each on its own; failures are logged with lead.
    QCoro::Task<void> releaseMedia(QString lead);
    bool voiceActivationIsMode() const
    {
        return settings().voiceActivation && !settings().pushToTalk && !settings().continuousMode;
    }
    void publishParticipants() { emit participantsStream(m_participants); }

    VoiceChannelState m_channelState = VoiceChannelState::disconnected;
    QVariant m_currentChannelName;
    QVariant m_currentChannelId;
    bool m_isAudioMuted = false;
    media::PeerConnectionPtr m_peerConnection;
    media::StreamPtr m_localStream;
    QPointer<media::VideoRenderer> m_renderer;
    QList<VoiceChannelParticipant> m_participants;
    core::TimerPtr m_speakingSimulationTimer;
    bool m_isCurrentUserSpeaking = false;
    bool m_isSimulationPaused = false;
    core::TimerPtr m_voiceActivationReleaseTimer;
    quint64 m_attempt = 0; // each join and leave starts a new attempt; an older join ends quietly
};
