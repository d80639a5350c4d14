#pragma once
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

#include "sound/audio_playback.h"
#include "core/singleton.h"
#include "media/media_stream.h"
#include "media/peer_connection.h"
#include "media/pending.h"
#include "foundation/scheduler.h"
#include "media/video_renderer.h"

// The call engine's shared types.
namespace calls {
Q_NAMESPACE

// In this order: the index is what C++ and QML compare.
enum class CallState { none, connecting, outgoing, ringing, connected, reconnecting, disconnected, failed };
Q_ENUM_NS(CallState)

enum class CallType { audio, video };
Q_ENUM_NS(CallType)

QString callStateName(CallState state);
// "audio" or "video": what the logged offer carries as "callType".
QString callTypeName(CallType type);
// MM:SS, minutes going past 59 ("61:05").
QString formatDuration(std::chrono::seconds duration);

struct CallParticipant
{
    bool isMuted = false;
};

} // namespace calls

using calls::CallParticipant;
using calls::CallState;
using calls::CallType;

// The call engine: one audio or video call at a time. It captures local media, opens a WebRTC peer
// connection with the STUN server, makes the offer, plays the ringtone and drives the simulated
// call from outgoing to connected by timers; signalling goes to the debug log only.
//
// Change notification: changed() is emitted at the engine's notification moments (the callers'
// "listeners" connect to it); every property reads the engine's members at that moment.
class WebRTCService : public QObject, public core::Singleton<WebRTCService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(calls::CallState callState READ callState NOTIFY changed)
    Q_PROPERTY(QString callStateName READ callStateName NOTIFY changed)
    Q_PROPERTY(calls::CallType callType READ callType NOTIFY changed)
    Q_PROPERTY(QString callTypeName READ callTypeName NOTIFY changed)
    Q_PROPERTY(bool isAudioMuted READ isAudioMuted NOTIFY changed)
    Q_PROPERTY(bool isVideoMuted READ isVideoMuted NOTIFY changed)
    Q_PROPERTY(bool isSpeakerOn READ isSpeakerOn NOTIFY changed)
    Q_PROPERTY(bool isScreenSharing READ isScreenSharing NOTIFY changed)
    Q_PROPERTY(QVariant remoteUserName READ remoteUserName NOTIFY changed)
    Q_PROPERTY(QVariant remoteUserAvatar READ remoteUserAvatar NOTIFY changed)
    Q_PROPERTY(int callDuration READ callDurationSeconds NOTIFY callDurationChanged)
    Q_PROPERTY(media::VideoRenderer *localRenderer READ localRenderer CONSTANT)
    Q_PROPERTY(media::VideoRenderer *remoteRenderer READ remoteRenderer CONSTANT)

public:
    explicit WebRTCService(core::SingletonKey);
    ~WebRTCService() override;

    // "stun:<stunServerHost>:19302", the STUN server of calls and voice channels.
    static QString stunServerUrl();

    CallState callState() const { return m_callState; }
    QString callStateName() const { return calls::callStateName(m_callState); }
    CallType callType() const { return m_callType; }
    QString callTypeName() const { return calls::callTypeName(m_callType); }
    bool isAudioMuted() const { return m_isAudioMuted; }
    bool isVideoMuted() const { return m_isVideoMuted; }
    bool isSpeakerOn() const { return m_isSpeakerOn; }
    bool isScreenSharing() const { return m_isScreenSharing; }
    // Text, or null when there is none.
    QVariant remoteUserName() const { return m_remoteUserName; }
    QVariant remoteUserAvatar() const { return m_remoteUserAvatar; }
    std::chrono::seconds callDuration() const { return m_callDuration; }
    int callDurationSeconds() const { return int(m_callDuration.count()); }
    const QList<std::shared_ptr<CallParticipant>> &participants() const { return m_participants; }
    std::shared_ptr<CallParticipant> localParticipant() const { return m_localParticipant; }
    media::PeerConnectionPtr peerConnection() const { return m_peerConnection; }
    media::StreamPtr localStream() const { return m_localStream; }
    media::VideoRenderer *localRenderer() const { return m_localRenderer; }
    media::VideoRenderer *remoteRenderer() const { return m_remoteRenderer; }

    // Initialises both renderers, once; a call during an initialisation waits for it. Throws when
    // a renderer cannot be initialised.
    QCoro::Task<void> initialize();
    // True when the whole start sequence ran; false when a call was already in progress or the
    // start failed (the engine is idle again then). Never throws.
    QCoro::Task<bool> startCall(QString targetUserId, CallType callType, QString avatar, QString name);
    // Why the last start failed, in Turkish ("Mikrofon bulunamadı", ...); empty when it did not
    // fail or the failure names no reason a person can act on.
    QString lastStartFailureReason() const { return m_lastStartFailureReason; }
    // Ends the call and releases everything it holds; always ends idle. Never throws.
    QCoro::Task<void> endCall();
    QCoro::Task<void> toggleAudioMute();
    QCoro::Task<void> toggleVideoMute();
    // Throws when the platform's speakerphone switch fails (after the flag was inverted).
    QCoro::Task<void> toggleSpeaker();
    QCoro::Task<void> switchCamera();
    QCoro::Task<bool> startScreenShare();
    QCoro::Task<void> stopScreenShare();
    // callDuration as MM:SS.
    Q_INVOKABLE QString getFormattedDuration() const;

signals:
    // Once a second while connected, apart from changed(): a tick re-evaluates only what shows the time.
    void callDurationChanged();
    void changed();

private:
    QCoro::Task<media::StreamPtr> _getUserMedia(CallType callType);
    QCoro::Task<media::PeerConnectionPtr> _createPeerConnection(quint64 callId);
    // Closes a connection no call holds any more; its handlers are dropped first. Never throws.
    static QCoro::Task<void> closeQuietly(media::PeerConnectionPtr connection);
    void _sendSignalingMessage(const nlohmann::ordered_json &message);
    QCoro::Task<void> _simulateSignaling(QString targetUserId, QString callTypeName, quint64 callId);
    void _updateCallState(CallState state);
    QCoro::Task<void> _playRingtone();
    QCoro::Task<void> _stopRingtone();

    platform::AudioPlayer &ringtonePlayer();
    void scheduleTimedSteps(quint64 callId);
    void onStateEntered(CallState state);
    void stopDurationTimer();
    bool isCurrentCall(quint64 callId) const { return callId == m_callId && m_callState != CallState::none; }
    void notify() { emit changed(); }

    media::PeerConnectionPtr m_peerConnection;
    media::StreamPtr m_localStream;
    media::StreamPtr m_screenStream; // the display capture while a screen is shared
    QPointer<media::VideoRenderer> m_localRenderer;
    QPointer<media::VideoRenderer> m_remoteRenderer;
    std::unique_ptr<platform::AudioPlayer> m_ringtonePlayer;
    CallState m_callState = CallState::none;
    CallType m_callType = CallType::audio;
    bool m_isAudioMuted = false;
    bool m_isVideoMuted = false;
    bool m_isSpeakerOn = false;
    bool m_isScreenSharing = false;
    QVariant m_remoteUserName;
    QVariant m_remoteUserAvatar;
    QList<std::shared_ptr<CallParticipant>> m_participants;
    std::shared_ptr<CallParticipant> m_localParticipant;
    std::chrono::seconds m_callDuration{0};

    QString m_lastStartFailureReason;
    quint64 m_callId = 0;                           // the call that delayed steps and handlers belong to
    bool m_ending = false;                          // an endCall is releasing the call
    std::optional<media::Pending<bool>> m_released; // resolved when that release is done
    core::TimerPtr m_durationTimer;
    std::optional<media::Pending<bool>> m_initialization;

    // Where a call's media and connection come from. Tests put a wait of their own in between
    // (through WebRTCServiceTestAccess) to end a call in the middle of its set-up.
    std::function<QCoro::Task<media::StreamPtr>(QVariantMap)> m_openUserMedia;
    std::function<QCoro::Task<media::PeerConnectionPtr>(QVariantMap)> m_openPeerConnection;
    friend struct WebRTCServiceTestAccess;
};
