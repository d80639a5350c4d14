// Start-up benchmark: from process start to the first frame that shows the QR login screen, and
// the resident memory once its code is shown. It starts the application as the host does (the
// host's plug-ins, the App entry point) on a fresh backend and installation folder, so it measures
// a clean first start. One run per process; print one line:
//
//   first_frame_ms=<n> rss_mb=<n> platform=<QPA platform>
//
// Run it offscreen (QT_QPA_PLATFORM=offscreen) and under Xvfb (xvfb-run); run-startup-bench runs both.
// `startup_bench default-registry` starts GStreamer with its default registry instead of the
// program's own.
//
// `startup_bench signed-in [call [ms]] [fresh]` measures a start with a stored sign-in instead (a
// process of its own signs in first): to the first frame that shows the main shell. With `call`, a
// first video call is made (test patterns, loopback ICE, no sound): at that frame, before anything
// readied the calls, or, given ms, that long after a chat was opened at that frame, as a person
// opens a chat and presses its call button. The line adds the milliseconds from startCall to its
// logged offer, when the backend's start ended and the calls' preparation steps (each with its
// milliseconds since the preparation started):
//   first_frame_ms=<n> rss_mb=<n> platform=<p> [press_after_chat_ms=<n>] offer_ms=<n> backend_ms=<n>
//   steps=<step ms,...>
//
// "fresh" gives it a new, empty GStreamer registry (a new machine, or GStreamer just updated).
//
// `startup_bench signed-in areas [switches]` goes on from the shell's first frame through the
// sidebar's areas as a person does: each area once, then the given number of switches (default
// 100) from one area to the next, each drawn, then opens a chat and lets the calls' preparation it
// starts end; the line adds the resident memory and the allocator's memory in use (mallinfo2)
// after the visit of every area, after the switches and with the chat:
//
//   first_frame_ms=<n> rss_mb=<n> platform=<p> areas_rss_mb=<n> areas_heap_mb=<n> switches=<n>
//   switches_rss_mb=<n> switches_heap_mb=<n> chat_rss_mb=<n> chat_heap_mb=<n>
// TOLVIX_BENCH_SMAPS=<file> appends the resident memory by mapping at each of these points.
// run-first-call-bench runs a number of these processes and prints median, p95 and max.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
// TOLVIX_WITHOUT_OPTIONAL_HEADERS compiles the branch of a machine without valgrind's headers (CI does).
#if __has_include(<valgrind/valgrind.h>) && !defined(TOLVIX_WITHOUT_OPTIONAL_HEADERS)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

#include "app_entry.h"
#include "backend/auth.h"
#include "backend/backend_app.h"
#include "core/navigator.h"
#include "core/root_window.h"
#include "desktop/folders.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "main.h"
#include "screens/home/main_screen.h"
#include "media/call_preparation.h"
#include "media/capture_sources.h"
#include "media/gst_registry.h"
#include "media/peer_connection.h"
#include "platform_plugins.h"
#include "preferences/preferences.h"
#include "scene_graph_backend.h"
#include "services/session_manager.h"
#include "services/webrtc_service.h"
#include "sound/audio_playback.h"
#include "../silent_playback.h"

namespace {

// Milliseconds since this process started, from the kernel's start time.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray statText = stat.readAll();
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const QList<QByteArray> fields = statText.mid(statText.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22: starttime
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    return (upSeconds - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

bool textShown(QQuickItem *item, const QString &text)
{
    if (!item->isVisible())
        return false;
    if (item->property("text").toString() == text)
        return true;
    for (QQuickItem *child : item->childItems())
        if (textShown(child, text))
            return true;
    return false;
}

QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    return nullptr;
}

// With TOLVIX_BENCH_SMAPS=<file>, the resident memory by mapping (each file, the heap, the stacks,
// anonymous memory), largest first, is appended to the file under the given label.
void writeResidentByMapping(const char *label)
{
    const QByteArray target = qgetenv("TOLVIX_BENCH_SMAPS");
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (target.isEmpty() || !smaps.open(QIODevice::ReadOnly))
        return;
    QHash<QByteArray, qint64> residentKb;
    QByteArray mapping;
    // A line at a time: the whole text (near a megabyte) would itself stay in the figures after it.
    for (QByteArray line = smaps.readLine(); !line.isEmpty(); line = smaps.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':'))
            mapping = fields.size() > 5 ? fields.mid(5).join(' ') : QByteArrayLiteral("[anonymous]");
        else if (fields.value(0) == "Rss:")
            residentKb[mapping] += fields.value(1).toLongLong();
    }
    QList<std::pair<qint64, QByteArray>> sorted;
    for (auto it = residentKb.cbegin(); it != residentKb.cend(); ++it)
        if (it.value() > 0)
            sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    QFile out(QString::fromLocal8Bit(target));
    if (!out.open(QIODevice::Append))
        return;
    out.write(QByteArray("== ") + label + '\n');
    for (const auto &[kb, name] : sorted)
        out.write(QByteArray::number(kb).rightJustified(8) + " kB " + name + '\n');
}

double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Lets the window draw a number of frames, one after another, then what they queued run.
void drawFrames(QQuickWindow *window, int frames)
{
    QEventLoop loop;
    int left = frames;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (--left <= 0)
                loop.quit();
            else
                window->update();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Selects an area as its sidebar entry does and lets it come in and draw.
void showArea(QQuickWindow *window, MainScreenState &shell, int area)
{
    shell._selectTab(area);
    drawFrames(window, 8);
    QEventLoop pause; // what an area loads after its first frames (lists, pictures)
    QTimer::singleShot(150, &pause, &QEventLoop::quit);
    pause.exec();
    drawFrames(window, 2);
}

// A chat opened as a person opens one from the shell, shown before anything else happens.
void openChat(QQuickWindow *window)
{
    core::Navigator::instance().push(core::Screen::type(QStringLiteral("ChatScreen"),
                                                        {{QStringLiteral("contactName"), QStringLiteral("Bench")},
                                                         {QStringLiteral("contactAvatar"), QStringLiteral("B")}}));
    while (!findItem(window->contentItem(), QStringLiteral("chatScreen")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// A person's pause, with the event loop running.
void waitFor(int ms)
{
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Every area once, then switches from one area to the next; the memory after each part.
void visitAreas(QQuickWindow *window, int switches)
{
    QQuickItem *shellItem = findItem(window->contentItem(), QStringLiteral("mainScreen"));
    auto *shell = shellItem ? shellItem->findChild<MainScreenState *>() : nullptr;
    if (!shell) {
        std::printf(" areas=none");
        return;
    }
    const int areas = int(MainScreenState::areaScreenTypes().size());
    for (int area = 0; area < areas; ++area)
        showArea(window, *shell, area);
    showArea(window, *shell, 0);
    std::printf(" areas_rss_mb=%.1f areas_heap_mb=%.1f", residentMb(), heapInUseMb());
    writeResidentByMapping("areas");
    for (int i = 1; i <= switches; ++i)
        showArea(window, *shell, i % areas);
    showArea(window, *shell, 0);
    std::printf(" switches=%d switches_rss_mb=%.1f switches_heap_mb=%.1f", switches, residentMb(), heapInUseMb());
    writeResidentByMapping("switches");
    // Then a chat, which readies the calls once it is drawn: what a person who opens one carries.
    openChat(window);
    drawFrames(window, 2);
    media::prepareCallsInBackground().wait();
    drawFrames(window, 2);
    std::printf(" chat_rss_mb=%.1f chat_heap_mb=%.1f", residentMb(), heapInUseMb());
    writeResidentByMapping("chat");
}

void useFolders(const QString &root)
{
    qputenv("TOLVIX_BACKEND_DIR", QDir(root).filePath(QStringLiteral("backend")).toUtf8());
    qputenv("TOLVIX_INSTALLATION_DIR", QDir(root).filePath(QStringLiteral("installation")).toUtf8());
}

// Runs the event loop until the task is done; false when it failed.
bool finish(QCoro::Task<void> task)
{
    bool failed = false;
    QCoro::Task<void> watched = [](QCoro::Task<void> inner, bool &failed) -> QCoro::Task<void> {
        try {
            co_await inner;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "startup_bench: %s\n", e.what());
            failed = true;
        }
    }(std::move(task), failed);
    while (!watched.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return !failed;
}

// The installation signs in by SMS code as a person would, and its start-up and session run once,
// so that the next process of this installation starts signed in.
QCoro::Task<void> signIn()
{
    co_await app::startUp();
    backend::Auth &auth = backend::Auth::instance();
    const QString phoneNumber = QStringLiteral("+905551112233");
    QString verificationId;
    backend::PhoneVerificationCallbacks callbacks;
    callbacks.codeSent = [&](const QString &id, std::optional<int>) { verificationId = id; };
    co_await auth.verifyPhoneNumber(phoneNumber, callbacks, -1);
    QFile outbox(platform::folders::smsOutboxFile());
    if (verificationId.isEmpty() || !outbox.open(QIODevice::ReadOnly))
        throw std::runtime_error("no code was sent");
    const QList<QByteArray> lines = outbox.readAll().trimmed().split('\n');
    const QString code = QString::fromUtf8(lines.constLast().split('\t').value(2));
    const backend::UserCredential signedIn =
        co_await auth.signInWithCredential(backend::PhoneAuthProvider::credential(verificationId, code));
    platform::require<platform::Preferences>().setString(
        QStringLiteral("user_data"),
        QStringLiteral(R"({"uid":"%1","firstName":"Ayşe","lastName":"Kaya","phoneNumber":"%2"})")
            .arg(signedIn.user.uid, phoneNumber));
    QElapsedTimer waited;
    waited.start();
    while (!SessionManager::instance().isLoggedIn()) {
        if (waited.elapsed() > 10000)
            throw std::runtime_error("no session after the sign-in");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

// A first call made the moment the shell shows, ended once its offer is logged.
QCoro::Task<void> callOnce(double &offerMs)
{
    QElapsedTimer clock;
    clock.start();
    bool offered = false;
    core::setLogSink([&](const QString &line) {
        if (!offered && line.startsWith(QStringLiteral("Signaling message: {type: offer"))) {
            offered = true;
            offerMs = clock.nsecsElapsed() / 1e6;
        }
    });
    QCoro::Task<bool> call = WebRTCService::instance().startCall(QStringLiteral("user_bench"), CallType::video,
                                                                 QStringLiteral("B"), QStringLiteral("Bench"));
    while (!offered && !call.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    core::setLogSink([](const QString &) {});
    co_await WebRTCService::instance().endCall();
}

QString preparationSteps()
{
    QStringList steps;
    for (const media::PreparationStep &step : media::preparationSteps())
        steps << QStringLiteral("%1 %2").arg(step.step).arg(step.ms, 0, 'f', 0);
    return steps.join(QLatin1Char(','));
}

// The signed-in start: one process signs the installation in, a second one is measured.
int runSignedInStart(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir root;
    const QString self = QCoreApplication::applicationFilePath();
    if (QProcess::execute(self, {QStringLiteral("store-sign-in"), root.path()}) != 0) {
        std::fprintf(stderr, "startup_bench: the sign-in was not stored\n");
        return 1;
    }
    QProcess measured;
    measured.setProcessChannelMode(QProcess::ForwardedChannels);
    measured.start(self, QStringList{QStringLiteral("shell"), root.path()} + application.arguments().mid(2));
    return measured.waitForFinished(60000) ? measured.exitCode() : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "signed-in")
        return runSignedInStart(argc, argv);
    // "store-sign-in <folder>" and "shell <folder> [call] [fresh]" are the signed-in start's two
    // processes; "fresh" gives the second a new, empty GStreamer registry.
    const bool ownFolder = mode == "store-sign-in" || mode == "shell";
    const bool shell = mode == "shell";
    const auto option = [argc, argv](const char *name) {
        for (int i = 3; i < argc; ++i)
            if (qstrcmp(argv[i], name) == 0)
                return true;
        return false;
    };
    const bool callAtFirstFrame = shell && option("call");
    const bool areasAtFirstFrame = shell && option("areas");
    int switches = 100;
    int pressAfterChatMs = -1;
    for (int i = 3; i + 1 < argc; ++i) {
        bool number = false;
        const int value = QByteArray(argv[i + 1]).toInt(&number);
        if (qstrcmp(argv[i], "areas") == 0 && value > 0)
            switches = value;
        if (qstrcmp(argv[i], "call") == 0 && number && value >= 0)
            pressAfterChatMs = value;
    }
    QTemporaryDir folders;
    const QString root = ownFolder && argc > 2 ? QString::fromLocal8Bit(argv[2]) : folders.path();
    useFolders(root);

    chooseWindowSystemOptions();
    // The host's own registry choice (it is made before the application object), unless asked
    // for GStreamer's default registry: the program before it kept one, for a comparison.
    const bool defaultRegistry = mode == "default-registry";
    QGuiApplication::setApplicationName(QStringLiteral("tolvix2"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tolvix"));
    if (shell && option("fresh"))
        media::useOwnRegistry(QDir(root).filePath(QStringLiteral("gstreamer-1.0")));
    else if (!defaultRegistry)
        media::useOwnRegistry(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                              + QStringLiteral("/gstreamer-1.0"));
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The host's own choice of renderer, so the figures are the program's.
    chooseSceneGraphBackend();
    registerPlatformPlugins();
    if (mode == "store-sign-in")
        return finish(signIn()) ? 0 : 1;
    if (callAtFirstFrame) {
        media::setLoopbackOnly(true);
        platform::provide<media::CaptureSources>([] { return std::make_unique<media::TestPatternCaptureSources>(); });
        platform::provide<platform::AudioPlayback>([] { return std::make_unique<SilentPlayback>(); });
    }
    // The backend's start ends with this line; the start-up knows a stored sign-in from then on.
    double backendMs = -1;
    core::setLogSink([&backendMs](const QString &line) {
        if (backendMs < 0 && line.startsWith(QStringLiteral("🔥 Firebase app ID: ")))
            backendMs = msSinceProcessStart();
    });
    if (tolvix_app_main() != 0)
        return 1;

    // What the measured frame shows: the main shell after a signed-in start, else the QR screen.
    const auto shown = [shell](QQuickWindow *window) {
        if (shell) {
            QQuickItem *mainScreen = findItem(window->contentItem(), QStringLiteral("mainScreen"));
            return mainScreen && mainScreen->isVisible();
        }
        const core::Navigator::Page *top = core::Navigator::instance().top();
        return top && top->screen.name() == QLatin1String("QRLoginScreen");
    };
    const auto complete = [shell](QQuickWindow *window) {
        return shell || textShown(window->contentItem(), QStringLiteral("QR kodu telefonunuzla tarayın"));
    };
    double firstFrameMs = -1;
    bool reported = false;
    // The window appears once start-up has run; then every swapped frame is looked at.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &application, [&] {
        QQuickWindow *window = core::rootEngine() && !core::rootEngine()->rootObjects().isEmpty()
            ? qobject_cast<QQuickWindow *>(core::rootEngine()->rootObjects().constFirst())
            : nullptr;
        if (!window)
            return;
        watch.stop();
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &application,
            [&, window] {
                if (firstFrameMs < 0 && shown(window))
                    firstFrameMs = msSinceProcessStart();
                if (reported || firstFrameMs < 0 || !complete(window))
                    return;
                reported = true;
                std::printf("first_frame_ms=%.0f rss_mb=%.1f platform=%s", firstFrameMs, residentMb(),
                            qPrintable(QGuiApplication::platformName()));
                writeResidentByMapping("first frame");
                if (callAtFirstFrame) {
                    if (pressAfterChatMs >= 0) {
                        openChat(window);
                        waitFor(pressAfterChatMs);
                        std::printf(" press_after_chat_ms=%d", pressAfterChatMs);
                    }
                    double offerMs = -1;
                    finish(callOnce(offerMs));
                    media::prepareCallsInBackground().wait();
                    std::printf(" offer_ms=%.0f backend_ms=%.0f steps=%s", offerMs, backendMs,
                                qPrintable(preparationSteps()));
                }
                if (areasAtFirstFrame)
                    visitAreas(window, switches);
                std::printf("\n");
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        window->update();
    });
    watch.start(1);
    // Under valgrind (callgrind for instruction counts) the program runs some fifty times slower.
    const int timeoutSeconds = RUNNING_ON_VALGRIND ? 600 : areasAtFirstFrame ? 600 : 20;
    QTimer::singleShot(timeoutSeconds * 1000, &application, [timeoutSeconds] {
        std::fprintf(stderr, "startup_bench: the measured screen did not show within %d s\n", timeoutSeconds);
        QCoreApplication::exit(1);
    });
    return application.exec();
}
