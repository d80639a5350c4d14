#pragma once
#include <memory>
#include <qcoro/qcorotask.h>

#include "sound/audio_playback.h"

// For the benchmarks that place calls: the ringtone plays nowhere, since playback is not what is
// measured.
class SilentPlayback : public platform::AudioPlayback
{
    struct Player : platform::AudioPlayer
    {
        QCoro::Task<void> play(const QString &) override { co_return; }
        QCoro::Task<void> stop() override { co_return; }
        void setLooping(bool value) override { looping = value; }
        bool isLooping() const override { return looping; }
        bool isPlaying() const override { return false; }
        bool looping = false;
    };

public:
    std::unique_ptr<platform::AudioPlayer> createPlayer() override { return std::make_unique<Player>(); }
};
