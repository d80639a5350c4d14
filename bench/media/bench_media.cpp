// Start-up and call set-up timings of the call engine: `initialize` on the start-up path, and the
// time from startCall to the logged offer. Capture uses test patterns and ICE stays on loopback,
// so the figures measure this program, not a device or a network.
//
//   bench_media [calls]                         calls in this process (default 10), the first included
//   bench_media first [processes] [delay ms] [fresh|existing] [preparation ms] [own|default]
//       the first call of each of a number of fresh processes (default 10), made the given time
//       after the process started (default 1000 ms), as a person's first call after start-up;
//       "fresh" gives each process a new, empty GStreamer registry (a new machine, or GStreamer
//       just updated). The calls' preparation, GStreamer's start-up included, starts the given
//       time after the process started (default 300 ms; a call made before then starts it
//       itself). The program starts it as its start-up begins when the installation keeps a
//       sign-in (0 here), else at the sign-in; it started it as the backend's start ended (200-400
//       ms in at load 20-25) before. The main shell shows about 900 ms in at that load, so
//       `first 10 900 existing 0` is a first call made as that shell shows, and `... 300` the
//       same call with the preparation started where it started before. Also prints how many
//       first calls found the certificate made when they were placed. bench/startup/run-first-call-bench measures the same
//       call in the program itself (its window, views and services included). "own" (the default)
//       starts GStreamer with the program's own registry, as the program does; "default" with
//       GStreamer's (the program before it kept one). Prints the first call's and the later
//       calls' median and p95, and the preparation's steps of every first call over 600 ms.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <vector>

#include "sound/audio_playback.h"
#include "media/capture_sources.h"
#include "foundation/log.h"
#include "media/call_preparation.h"
#include "media/gst_registry.h"
#include "media/peer_connection.h"
#include "foundation/registry.h"
#include "services/webrtc_service.h"
#include "../bench_figures.h"
#include "../silent_playback.h"

using bench::loadAverage;
using bench::percentile;

namespace {

void report(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s n=%lld  min %.1f ms  median %.1f ms  max %.1f ms\n", what, qsizetype(ms.size()), ms.front(),
                ms[ms.size() / 2], ms.back());
}

QCoro::Task<void> run(int calls, QList<double> &offers)
{
    QElapsedTimer clock;
    clock.start();
    co_await WebRTCService::instance().initialize();
    const double initializeMs = clock.nsecsElapsed() / 1e6;
    std::printf("%-28s %.2f ms (first use: construction included)\n", "initialize", initializeMs);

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
        std::printf("call %d %.1f\n", i + 1, offers.last());
        std::fflush(stdout);
        co_await WebRTCService::instance().endCall();
    }
    core::setLogSink({});
}

void prepareEnvironment()
{
    media::setLoopbackOnly(true);
    platform::provide<media::CaptureSources>([] { return std::make_unique<media::TestPatternCaptureSources>(); });
    platform::provide<platform::AudioPlayback>([] { return std::make_unique<SilentPlayback>(); });
}

QList<double> runCalls(int calls)
{
    QList<double> offers;
    QCoro::Task<void> task = run(calls, offers);
    while (!task.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return offers;
}

// One fresh process: start-up, a person's pause, then three calls; the calls' preparation
// (GStreamer's start-up included) starts when the program would start it.
int runChild(int delayMs, int preparationMs, const QString &registryFolder)
{
    if (!registryFolder.isEmpty())
        media::useOwnRegistry(registryFolder);
    prepareEnvironment();
    QTimer::singleShot(preparationMs, qApp, [] { media::prepareCallsInBackground(); });
    QEventLoop pause;
    QTimer::singleShot(delayMs, &pause, &QEventLoop::quit);
    pause.exec();
    const QList<media::PreparationStep> atPress = media::preparationSteps();
    const bool certificateReady = std::any_of(atPress.begin(), atPress.end(), [](const media::PreparationStep &step) {
        return step.step == QLatin1String("certificate");
    });
    std::printf("certificate_ready_at_press %d\n", certificateReady ? 1 : 0);
    runCalls(3);
    media::prepareCallsInBackground().wait();
    QStringList steps;
    for (const media::PreparationStep &step : media::preparationSteps())
        steps << QStringLiteral("%1 %2").arg(step.step).arg(step.ms, 0, 'f', 0);
    std::printf("steps %s%s\n", media::registryStartsPartial() ? "(partial start) " : "",
                qPrintable(steps.join(QStringLiteral(", "))));
    return 0;
}

// One child process; its output, or nothing when it failed.
QByteArray runOneChild(int delayMs, int preparationMs, const QString &registryFolder, const QString &registryFile)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!registryFile.isEmpty())
        env.insert(QStringLiteral("GST_REGISTRY"), registryFile);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("child"), QString::number(delayMs), QString::number(preparationMs), registryFolder});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput();
}

int runFirstCalls(int processes, int delayMs, bool freshRegistry, int preparationMs, bool ownRegistry)
{
    QTemporaryDir registries;
    const QString shared = QDir(registries.path()).filePath(QStringLiteral("shared"));
    if (ownRegistry && !freshRegistry)
        runOneChild(0, 0, shared, {}); // the registry as a previous run left it
    std::vector<double> first, later;
    int certificateReadyAtPress = 0;
    for (int i = 0; i < processes; ++i) {
        const QString own = freshRegistry ? QDir(registries.path()).filePath(QString::number(i)) : shared;
        const QString defaultFile =
            freshRegistry ? QDir(registries.path()).filePath(QStringLiteral("registry-%1.bin").arg(i)) : QString();
        const QByteArray output = ownRegistry ? runOneChild(delayMs, preparationMs, own, {})
                                              : runOneChild(delayMs, preparationMs, {}, defaultFile);
        if (output.isEmpty()) {
            std::printf("process %d failed\n", i);
            continue;
        }
        double firstMs = 0;
        QByteArray steps;
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("steps "))
                steps = line;
            if (line == "certificate_ready_at_press 1")
                ++certificateReadyAtPress;
            if (!line.startsWith("call "))
                continue;
            const QList<QByteArray> fields = line.split(' ');
            (fields.value(1) == "1" ? first : later).push_back(fields.value(2).toDouble());
            if (fields.value(1) == "1")
                firstMs = fields.value(2).toDouble();
        }
        if (firstMs > 600)
            std::printf("process %d: first call %.0f ms; %s\n", i, firstMs, steps.constData());
    }
    std::printf("%d processes, first call %d ms after start, preparation from %d ms, %s %s registry (load %s)\n",
                processes, delayMs, preparationMs, freshRegistry ? "fresh" : "existing",
                ownRegistry ? "own" : "default", qPrintable(loadAverage()));
    std::printf("first call startCall -> logged offer: median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                percentile(first, 0.5), percentile(first, 0.95), percentile(first, 1));
    std::printf("later calls:                         median %.1f ms, p95 %.1f ms\n", percentile(later, 0.5),
                percentile(later, 0.95));
    std::printf("certificate made before the press:   %d of %zu first calls\n", certificateReadyAtPress, first.size());
    return first.size() == size_t(processes) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("child"))
        return runChild(args.value(2).toInt(), args.value(3).toInt(), args.value(4));
    if (args.value(1) == QLatin1String("first"))
        return runFirstCalls(args.size() > 2 ? std::max(1, args[2].toInt()) : 10,
                             args.size() > 3 ? args[3].toInt() : 1000, args.value(4) == QLatin1String("fresh"),
                             args.size() > 5 ? args[5].toInt() : 300, args.value(6) != QLatin1String("default"));

    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    prepareEnvironment();
    report("startCall -> logged offer", runCalls(calls));
    return 0;
}
