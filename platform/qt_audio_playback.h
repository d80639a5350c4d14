#pragma once
#include "audio_playback.h"

// Audio playback through Qt Multimedia (QMediaPlayer on the default audio output). Without an
// audio output device play() fails at once instead of pretending to play.
namespace platform {

class QtAudioPlayback : public AudioPlayback
{
public:
    std::unique_ptr<AudioPlayer> createPlayer() override;
};

} // namespace platform
