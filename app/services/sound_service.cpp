/*
 * Plays the notification sounds and logs how each attempt ended. Both play methods hand their own
 * player, asset and log texts to one shared coroutine, which stops the player, starts the asset
 * and catches whatever is thrown. The start methods launch the same tasks for QML.
 */
#include "services/sound_service.h"

#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/unexpected_failure.h"

SoundService::SoundService(core::SingletonKey)
{
    platform::AudioPlayback &playback = platform::require<platform::AudioPlayback>();
    m_messagePlayer = playback.createPlayer();
    m_channelJoinPlayer = playback.createPlayer();
}

SoundService::~SoundService() = default;

QCoro::Task<void> SoundService::playMessageSound()
{
    return playOn(m_messagePlayer.get(), QString::fromLatin1(messageSound), QStringLiteral("Message sound played"),
                  QStringLiteral("Error playing message sound: "));
}

QCoro::Task<void> SoundService::playChannelJoinSound()
{
    return playOn(m_channelJoinPlayer.get(), QString::fromLatin1(channelJoinSound),
                  QStringLiteral("Channel join sound played"), QStringLiteral("Error playing channel join sound: "));
}

void SoundService::startMessageSound()
{
    // The returned task is dropped: a QCoro task starts at once and runs on without being awaited.
    playMessageSound();
}
void SoundService::startChannelJoinSound()
{
    playChannelJoinSound();
}

// A new sound first stops the player, so a sound still playing on it is cut off.
QCoro::Task<void> SoundService::playOn(platform::AudioPlayer *player, QString asset, QString playedLine,
                                       QString errorLead)
{
    try {
        QCoro::Task<void> stopping = player->stop();
        co_await stopping;
        QCoro::Task<void> starting = player->play(asset);
        co_await starting;
        core::log(playedLine);
    } catch (const std::exception &e) {
        core::log(errorLead + failureText(e));
    } catch (...) {
        // Catches what is not a std::exception too, so that a task nobody awaits does not end with
        // an unseen failure.
        core::logUnexpected(QStringLiteral("playing a sound"));
    }
}
