// Idle cost of the desktop program, measured from outside the process:
//
//   qr     the host program (tolvix2) on a fresh installation: the QR login screen
//   shell  the host program on a signed-in installation: the main shell
//   store  a process that only listens to one document (the backend's own cost)
//
// For each, wake-ups per second (the voluntary context switches of all its threads, read from
// /proc once a second while it is left alone) and its CPU use. Then another installation (this
// program) writes the document the store process listens to, and the time from the write to the
// listener's delivery is printed. Median and p95 of each, with the machine's load.
//
//   bench_idle [seconds per measurement]     (default 20)
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "../bench_figures.h"
#include "await_task.h"
#include "backend/backend_app.h"
#include "desktop/folders.h"
#include "preferences/ini_preferences.h"
#include "temp_backend.h"

using namespace backend;
using bench::loadAverage;
using bench::percentile;
using test_support::awaitTask;

namespace {

const QString latencyDocument = QStringLiteral("bench_idle/latency");

// Voluntary context switches of each thread of a process, by thread name: each one is a sleep
// that a wake-up ends.
QMap<QString, qint64> wakeUpsByThread(qint64 pid)
{
    QMap<QString, qint64> counts;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QString name;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                counts[name] += line.mid(24).trimmed().toLongLong();
        }
    }
    return counts;
}

qint64 total(const QMap<QString, qint64> &counts)
{
    qint64 sum = 0;
    for (qint64 count : counts)
        sum += count;
    return sum;
}

// User and system CPU time of a process, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime, stime
}

void sleepInLoop(int ms)
{
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

void measureIdle(const char *label, qint64 pid, int seconds)
{
    std::vector<double> perSecond;
    const qint64 cpuBefore = cpuTicks(pid);
    const QMap<QString, qint64> first = wakeUpsByThread(pid);
    qint64 previous = total(first);
    QElapsedTimer clock;
    clock.start();
    QMap<QString, qint64> last = first;
    for (int i = 0; i < seconds; ++i) {
        QThread::msleep(1000); // this process sleeps; the measured one is left alone
        last = wakeUpsByThread(pid);
        perSecond.push_back(double(total(last) - previous));
        previous = total(last);
    }
    const double elapsed = clock.elapsed() / 1000.0;
    const double cpuPercent = 100.0 * double(cpuTicks(pid) - cpuBefore) / double(sysconf(_SC_CLK_TCK)) / elapsed;
    double sum = 0;
    for (double w : perSecond)
        sum += w;
    std::printf("%-6s wake-ups/s: mean %.1f, median %.0f, p95 %.0f over %d s; CPU %.2f %% (load %s)\n", label,
                sum / double(perSecond.size()), percentile(perSecond, 0.5), percentile(perSecond, 0.95), seconds,
                cpuPercent, qPrintable(loadAverage()));
    // Where they come from: the threads that woke, by name.
    QStringList threads;
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        if (const qint64 woke = it.value() - first.value(it.key()); woke > 0)
            threads << QStringLiteral("%1 %2/s").arg(it.key()).arg(double(woke) / elapsed, 0, 'f', 1);
    std::printf("       by thread: %s\n", qPrintable(threads.join(QStringLiteral(", "))));
    std::fflush(stdout);
}

QProcessEnvironment environmentFor(const QString &root, const QString &installation)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVIX_BACKEND_DIR"), QDir(root).filePath(QStringLiteral("backend")));
    env.insert(QStringLiteral("TOLVIX_INSTALLATION_DIR"), QDir(root).filePath(installation));
    return env;
}

// The store process: listens to one document and prints, per delivered write, how long it took.
int runListener()
{
    awaitTask(BackendApp::initializeApp(TempBackend::testOptions()));
    auto first = std::make_shared<bool>(true);
    ListenerRegistration listening =
        Firestore::instance()
            .operatorConsole()
            .doc(latencyDocument)
            .snapshots(qApp, [first](const DocumentSnapshot &snapshot) {
                if (std::exchange(*first, false)) {
                    std::printf("ready\n");
                } else if (snapshot.exists()) {
                    std::printf("latency %.1f\n",
                                double(QDateTime::currentMSecsSinceEpoch() - snapshot.get("t").toLongLong()));
                }
                std::fflush(stdout);
            });
    // Runs until the driver ends it.
    return QCoreApplication::exec();
}

// A signed-in installation with a user record: the next start of the host shows the main shell.
int runSeed()
{
    awaitTask(BackendApp::initializeApp(TempBackend::testOptions()));
    TempBackend::signInWithPhone(QStringLiteral("+905551112233"));
    platform::IniPreferences preferences(platform::folders::preferencesFile());
    preferences.setString(
        QStringLiteral("user_data"),
        QStringLiteral(R"({"uid":"bench","firstName":"Ayşe","lastName":"Kaya","phoneNumber":"+905551112233"})"));
    BackendApp::reset();
    return 0;
}

bool waitForLine(QProcess &process, const QByteArray &line, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        while (process.canReadLine())
            if (process.readLine().trimmed() == line)
                return true;
        process.waitForReadyRead(100);
        if (process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void measureHost(const char *label, const QString &root, const QString &installation, int seconds)
{
    QProcess host;
    host.setProcessEnvironment(environmentFor(root, installation));
    host.setStandardOutputFile(QProcess::nullDevice());
    host.setStandardErrorFile(QProcess::nullDevice());
    host.start(QStringLiteral(TOLVIX_HOST), {});
    if (!host.waitForStarted(10000)) {
        std::printf("%-6s the host program did not start\n", label);
        return;
    }
    sleepInLoop(6000); // start-up, the first screen and its first requests settle
    if (host.state() != QProcess::Running) {
        std::printf("%-6s the host program ended (exit code %d)\n", label, host.exitCode());
        return;
    }
    measureIdle(label, host.processId(), seconds);
    host.terminate();
    if (!host.waitForFinished(5000))
        host.kill();
    host.waitForFinished(5000);
}

void measureStore(const QString &root, int seconds)
{
    QProcess listener;
    listener.setProcessEnvironment(environmentFor(root, QStringLiteral("listener")));
    listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    listener.start(QCoreApplication::applicationFilePath(), {QStringLiteral("listen")});
    if (!waitForLine(listener, "ready", 20000)) {
        std::printf("store  the listening process did not start\n");
        return;
    }
    sleepInLoop(1000);
    measureIdle("store", listener.processId(), seconds);

    // Another installation writes; the listener reports each delivery.
    qputenv("TOLVIX_BACKEND_DIR", QDir(root).filePath(QStringLiteral("backend")).toUtf8());
    qputenv("TOLVIX_INSTALLATION_DIR", QDir(root).filePath(QStringLiteral("writer")).toUtf8());
    awaitTask(BackendApp::initializeApp(TempBackend::testOptions()));
    std::vector<double> latencies;
    const int writes = 40;
    for (int i = 0; i < writes; ++i) {
        // Uneven gaps, so the writes do not line up with any poll the listener may run.
        sleepInLoop(250 + (i * 137) % 400);
        awaitTask(Firestore::instance()
                      .operatorConsole()
                      .doc(latencyDocument)
                      .set({{"t", QDateTime::currentMSecsSinceEpoch()}, {"i", i}}));
    }
    sleepInLoop(4000);
    BackendApp::reset();
    listener.terminate();
    listener.waitForFinished(5000);
    for (const QByteArray &line : listener.readAllStandardOutput().split('\n'))
        if (line.startsWith("latency "))
            latencies.push_back(line.mid(8).toDouble());
    std::printf("another installation's write -> listener: median %.1f ms, p95 %.1f ms, max %.1f ms, "
                "%zu of %d delivered (load %s)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.95),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()), latencies.size(),
                writes, qPrintable(loadAverage()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.value(1) == QLatin1String("listen"))
        return runListener();
    if (args.value(1) == QLatin1String("seed"))
        return runSeed();

    const int seconds = args.size() > 1 ? std::max(2, args[1].toInt()) : 20;
    QTemporaryDir root;
    std::printf("platform %s, %d CPUs, load %s\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("(default)"))),
                int(sysconf(_SC_NPROCESSORS_ONLN)), qPrintable(loadAverage()));
    measureHost("qr", root.path(), QStringLiteral("fresh"), seconds);

    QProcess seed;
    seed.setProcessEnvironment(environmentFor(root.path(), QStringLiteral("signed-in")));
    seed.setProcessChannelMode(QProcess::ForwardedChannels);
    seed.start(application.applicationFilePath(), {QStringLiteral("seed")});
    if (seed.waitForFinished(30000) && seed.exitCode() == 0)
        measureHost("shell", root.path(), QStringLiteral("signed-in"), seconds);
    else
        std::printf("shell  the signed-in installation could not be made\n");

    measureStore(root.path(), seconds);
    return 0;
}
