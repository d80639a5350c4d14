#pragma once
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

#include "foundation/failure.h"

// Audio playback of the application's sound assets. Each player plays one sound at a time; players
// are independent of each other, so two sounds can play together on two players.
namespace platform {

class AudioPlayer
{
public:
    virtual ~AudioPlayer() = default;

    // Starts assetPath (relative to folders::assetsFolder(), e.g. "sounds/message.wav") from its
    // beginning, cutting off whatever this player was playing. Completes once playback has started;
    // throws a Failure when the asset is missing or unplayable or when there is no audio output.
    virtual QCoro::Task<void> play(const QString &assetPath) = 0;
    // Stops playback (nothing happens when idle).
    virtual QCoro::Task<void> stop() = 0;
    // Looping plays the sound again and again until stop(); it applies to the current sound too.
    virtual void setLooping(bool looping) = 0;
    virtual bool isLooping() const = 0;
    virtual bool isPlaying() const = 0;
};

class AudioPlayback
{
public:
    static constexpr const char *kind = "audio_playback";
    virtual ~AudioPlayback() = default;

    // A new player with default settings: a sound plays once, not looped.
    virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

} // namespace platform
