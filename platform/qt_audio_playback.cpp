/*
 * Plays one asset file at a time per player, each player owning its own media player and audio
 * output. play() checks the file and the output device before it touches the current sound, so a
 * refused call leaves that sound running. The looping choice is kept beside the player and applied
 * again on each play().
 */
#include "qt_audio_playback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include "folders.h"

namespace platform {
namespace {

class QtAudioPlayer : public AudioPlayer
{
public:
    QtAudioPlayer() { m_player.setAudioOutput(&m_output); }

    // The body has no co_await, so the assetPath reference is still valid throughout; a suspension
    // added here would need a copy.
    QCoro::Task<void> play(const QString &assetPath) override
    {
        const QString file = QDir(folders::assetsFolder()).filePath(assetPath);
        if (!QFileInfo(file).isFile())
            throw Failure(QStringLiteral("Unable to load asset: \"%1\"").arg(assetPath));
        if (QMediaDevices::audioOutputs().isEmpty())
            throw Failure(QStringLiteral("No audio output device is available"));
        // Looked up on each play, so a changed default output is used from the next sound on.
        m_output.setDevice(QMediaDevices::defaultAudioOutput());
        m_player.stop();
        m_player.setSource(QUrl::fromLocalFile(file));
        m_player.setLoops(m_looping ? QMediaPlayer::Infinite : 1);
        m_player.play();
        if (m_player.error() != QMediaPlayer::NoError)
            throw Failure(QStringLiteral("The sound \"%1\" cannot be played: %2").arg(assetPath, m_player.errorString()));
        co_return;
    }

    QCoro::Task<void> stop() override
    {
        m_player.stop();
        co_return;
    }

    void setLooping(bool looping) override
    {
        m_looping = looping;
        m_player.setLoops(looping ? QMediaPlayer::Infinite : 1);
    }
    bool isLooping() const override { return m_looping; }
    // Asks the player itself, so a sound that has run to its end counts as not playing.
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }

private:
    QMediaPlayer m_player;
    QAudioOutput m_output;
    bool m_looping = false;
};

} // namespace

std::unique_ptr<AudioPlayer> QtAudioPlayback::createPlayer() { return std::make_unique<QtAudioPlayer>(); }

} // namespace platform
