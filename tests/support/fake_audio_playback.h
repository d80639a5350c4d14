#pragma once
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "sound/audio_playback.h"

// Audio playback for tests: players record what they were asked to do. failingAssets makes play()
// of those assets throw, as a missing or unplayable file does.
class FakeAudioPlayback : public platform::AudioPlayback
{
public:
    struct Player : platform::AudioPlayer
    {
        explicit Player(FakeAudioPlayback &owner) : owner(owner) {}
        QCoro::Task<void> play(const QString &assetPath) override
        {
            calls << QStringLiteral("play ") + assetPath;
            if (owner.failingAssets.contains(assetPath))
                throw Failure(QStringLiteral("Unable to load asset: \"%1\"").arg(assetPath));
            playing = true;
            current = assetPath;
            co_return;
        }
        QCoro::Task<void> stop() override
        {
            calls << QStringLiteral("stop");
            if (owner.beforeStop) {
                QCoro::Task<void> waiting = owner.beforeStop();
                co_await waiting;
            }
            playing = false;
        }
        void setLooping(bool value) override
        {
            calls << (value ? QStringLiteral("loop on") : QStringLiteral("loop off"));
            looping = value;
        }
        bool isLooping() const override { return looping; }
        bool isPlaying() const override { return playing; }

        FakeAudioPlayback &owner;
        QStringList calls;
        QString current;
        bool playing = false;
        bool looping = false;
    };

    std::unique_ptr<platform::AudioPlayer> createPlayer() override
    {
        auto player = std::make_unique<Player>(*this);
        players.push_back(player.get());
        return player;
    }

    QStringList failingAssets;
    // When set, every stop() waits for the task it makes (a release that takes a while).
    std::function<QCoro::Task<void>()> beforeStop;
    std::vector<Player *> players; // in creation order; owned by whoever created them
};
