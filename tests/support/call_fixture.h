#pragma once
#include <QtTest>
#include <memory>

#include "await_task.h"
#include "media/capture_sources.h"
#include "core/singleton.h"
#include "fake_audio_playback.h"
#include "fake_preferences.h"
#include "log_capture.h"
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
