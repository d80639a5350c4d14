#pragma once
#include <QtTest>
#include <memory>

#include "await_task.h"
#include "media/capture_sources.h"
#include "core/singleton.h"
#include "fake_audio_playback.h"
#include "fake_preferences.h"
#include "log_capture.h"
#include "media/media_devices.h"
#include "media/peer_connection.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"

// What every call and voice test starts from: test-pattern capture (no device needed), loopback-only
// ICE (no packet leaves the machine), fake sound and preferences, the manual clock, fresh services.
struct CallFixture
{
    CallFixture()
    {
        core::resetSingletons();
        platform::resetRegistry();
        media::setLoopbackOnly(true);
        platform::provideInstance<media::CaptureSources>(sources);
        platform::provideInstance<platform::AudioPlayback>(playback);
        platform::provideInstance<platform::Preferences>(preferences);
    }
    ~CallFixture()
    {
        core::resetSingletons();
        platform::resetRegistry();
    }

    std::shared_ptr<media::TestPatternCaptureSources> sources = std::make_shared<media::TestPatternCaptureSources>();
    std::shared_ptr<FakeAudioPlayback> playback = std::make_shared<FakeAudioPlayback>();
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    core::ScopedManualScheduler clock;
    LogCapture log;
};

// GStreamer answers on its own threads: wait (in real time) for what they bring to the UI thread,
// as long as it takes.
#define WAIT_FOR(condition) QTRY_VERIFY_WITH_TIMEOUT(condition, test_support::hangGuardMs)

// A far party on this machine: two peer connections over loopback, the first sending a test
// camera. remote is what the second one decodes, the stream a call's far end brings.
struct LoopbackVideoPeers
{
    LoopbackVideoPeers()
    {
        const QVariantMap config{{"iceServers", QVariantList{}}};
        sender = std::make_shared<media::PeerConnection>(config);
        receiver = std::make_shared<media::PeerConnection>(config);
        sent = test_support::awaitTask(media::getUserMedia({{"audio", false}, {"video", true}}));
        for (const media::TrackPtr &track : sent->getTracks())
            sender->addTrack(track, sent);
        sender->onIceCandidate = [this](const media::IceCandidate &c) { receiver->addCandidate(c); };
        receiver->onIceCandidate = [this](const media::IceCandidate &c) { sender->addCandidate(c); };
        receiver->onAddStream = [this](media::StreamPtr stream) { remote = stream; };
        const media::SessionDescription offer = test_support::awaitTask(sender->createOffer());
        test_support::awaitTask(sender->setLocalDescription(offer));
        test_support::awaitTask(receiver->setRemoteDescription(offer));
        const media::SessionDescription answer = test_support::awaitTask(receiver->createAnswer());
        test_support::awaitTask(receiver->setLocalDescription(answer));
        test_support::awaitTask(sender->setRemoteDescription(answer));
    }
    ~LoopbackVideoPeers()
    {
        test_support::awaitTask(sender->close());
        test_support::awaitTask(receiver->close());
        for (const media::TrackPtr &track : sent->getTracks())
            track->stop();
    }
    LoopbackVideoPeers(const LoopbackVideoPeers &) = delete;
    LoopbackVideoPeers &operator=(const LoopbackVideoPeers &) = delete;

    std::shared_ptr<media::PeerConnection> sender;
    std::shared_ptr<media::PeerConnection> receiver;
    media::StreamPtr sent;
    media::StreamPtr remote; // once the receiver has it
};
