#pragma once
#include <functional>
#include <memory>

#include "sound/audio_playback.h"

// Audio playback through Qt Multimedia (QMediaPlayer on the default audio output). Everything that
// can wait on the sound system (the device list, the player's pipeline) runs on a thread of its
// own: with no sound card the first device query took 1.7 s, which must never freeze the window.
// Without an audio output device play() fails instead of pretending to play.
namespace platform {

class SoundThread;

class QtAudioPlayback : public AudioPlayback
{
public:
    // Whether an audio output exists; asked on the sound thread before every sound.
    using OutputCheck = std::function<bool()>;

    QtAudioPlayback();
    explicit QtAudioPlayback(OutputCheck hasAudioOutput);
    ~QtAudioPlayback() override;

    std::unique_ptr<AudioPlayer> createPlayer() override;

private:
    std::shared_ptr<SoundThread> m_thread;
    OutputCheck m_hasAudioOutput;
};

} // namespace platform
