#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcoro/qcorotask.h>

#include "sound/audio_playback.h"
#include "core/singleton.h"

// The application's two short notification sounds, each on its own player: a message sound and a
// channel-join sound can sound together, while a second message sound restarts the first.
// Playing never fails for the caller: a missing asset or a missing audio device is only logged.
class SoundService : public QObject, public core::Singleton<SoundService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr const char *messageSound = "sounds/message.wav";
    static constexpr const char *channelJoinSound = "sounds/joinchannel.wav";
    static constexpr const char *ringtoneSound = "sounds/ringtone.wav";

    // The players come from the platform's "audio_playback" kind; without it the construction fails.
    explicit SoundService(core::SingletonKey);
    ~SoundService() override;

    QCoro::Task<void> playMessageSound();
    QCoro::Task<void> playChannelJoinSound();

    // For QML: starts the sound without waiting.
    Q_INVOKABLE void startMessageSound();
    Q_INVOKABLE void startChannelJoinSound();

private:
    static QCoro::Task<void> playOn(platform::AudioPlayer *player, QString asset, QString playedLine,
                                    QString errorLead);
    std::unique_ptr<platform::AudioPlayer> m_messagePlayer;
    std::unique_ptr<platform::AudioPlayer> m_channelJoinPlayer;
};
