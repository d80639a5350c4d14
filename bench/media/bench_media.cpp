// Start-up and call set-up timings of the call engine: `initialize` on the start-up path, and the
// time from startCall to the logged offer. Capture uses test patterns and ICE stays on loopback,
// so the figures measure this program, not a device or a network.
//
//   bench_media [calls]     (default 10 calls)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "audio_playback.h"
#include "media/capture_sources.h"
#include "foundation/log.h"
#include "media/peer_connection.h"
#include "registry.h"
#include "services/webrtc_service.h"

namespace {

// The ringtone plays nowhere: playback is not what is measured.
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

void report(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s n=%lld  min %.1f ms  median %.1f ms  max %.1f ms\n", what, qsizetype(ms.size()), ms.front(),
                ms[ms.size() / 2], ms.back());
}

QCoro::Task<void> run(int calls)
{
    QElapsedTimer clock;
    clock.start();
    co_await WebRTCService::instance().initialize();
    const double initializeMs = clock.nsecsElapsed() / 1e6;
    std::printf("%-28s %.2f ms (first use: construction included)\n", "initialize", initializeMs);

    QList<double> offers;
    bool offerLogged = false;
    core::setLogSink([&](const QString &line) {
        if (line.startsWith(QStringLiteral("Signaling message: {type: offer")))
            offerLogged = true;
    });
    for (int i = 0; i < calls; ++i) {
        offerLogged = false;
        clock.restart();
        QCoro::Task<bool> start = WebRTCService::instance().startCall(QStringLiteral("user_bench"), CallType::video,
                                                                      QStringLiteral("B"), QStringLiteral("Bench"));
        while (!offerLogged)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        offers << clock.nsecsElapsed() / 1e6;
        co_await WebRTCService::instance().endCall();
    }
    core::setLogSink({});
    report("startCall -> logged offer", offers);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    media::setLoopbackOnly(true);
    platform::provide<media::CaptureSources>([] { return std::make_unique<media::TestPatternCaptureSources>(); });
    platform::provide<platform::AudioPlayback>([] { return std::make_unique<SilentPlayback>(); });
    QCoro::Task<void> task = run(calls);
    QTimer::singleShot(0, &app, [&] {});
    while (!task.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return 0;
}
