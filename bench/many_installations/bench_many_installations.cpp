// Many installations sharing one backend folder, as on a machine where every user's copy of the
// program points at the same folder. Each of N processes (default 20) listens to five documents
// (its own and the next four processes') and sets its own document once a second for D seconds
// (default 60). Printed: snapshot latency p50/p95 across processes (write to delivery, by the
// system clock), write latency p95, failed writes ("database is locked" and any other), and
// documents lost (a process's last acknowledged write not what the store holds at the end).
//   bench_many_installations [processes] [seconds]
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>
#include <cstdio>
#include <vector>

#include "../bench_figures.h"
#include "await_task.h"
#include "backend/backend_app.h"
#include "temp_backend.h"

using namespace backend;
using bench::percentile;
using test_support::awaitTask;

namespace {

constexpr int watched = 5;

QString documentPath(int process)
{
    return QStringLiteral("bench/p%1").arg(process);
}

// One installation: listens, writes, then prints "latency <ms>" lines, "write <ms>" lines,
// "failed <text>" lines and "last <i>" (its last acknowledged write).
int runChild(int index, int processes, int seconds)
{
    awaitTask(BackendApp::initializeApp(TempBackend::testOptions()));
    Firestore &db = Firestore::instance().operatorConsole();
    std::vector<double> latencies;
    std::vector<ListenerRegistration> listeners;
    for (int k = 0; k < std::min(watched, processes); ++k) {
        const int other = (index + k) % processes;
        // The first snapshot is the state at listening time, not a delivery of a write.
        auto first = std::make_shared<bool>(true);
        listeners.push_back(
            db.doc(documentPath(other)).snapshots(qApp, [&latencies, other, index, first](const DocumentSnapshot &s) {
                if (std::exchange(*first, false) || !s.exists() || other == index)
                    return;
                latencies.push_back(double(QDateTime::currentMSecsSinceEpoch() - s.get("t").toLongLong()));
            }));
    }
    std::vector<double> writes;
    QStringList failures;
    int last = -1;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < seconds; ++i) {
        // Sleep in the event loop so snapshots keep arriving; the writes stay one a second.
        const qint64 due = qint64(i + 1) * 1000 + index * 1000 / processes;
        QEventLoop wait;
        QTimer::singleShot(std::max<qint64>(0, due - clock.elapsed()), &wait, &QEventLoop::quit);
        wait.exec();
        QElapsedTimer write;
        write.start();
        try {
            awaitTask(db.doc(documentPath(index)).set({{"t", QDateTime::currentMSecsSinceEpoch()}, {"i", i}}), 30000);
            writes.push_back(write.nsecsElapsed() / 1e6);
            last = i;
        } catch (const std::exception &e) {
            failures << QString::fromUtf8(e.what());
        }
    }
    // The last writes of the others still arrive.
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    for (double l : latencies)
        std::printf("latency %.1f\n", l);
    for (double w : writes)
        std::printf("write %.1f\n", w);
    for (const QString &f : failures)
        std::printf("failed %s\n", qPrintable(QString(f).replace('\n', ' ')));
    std::printf("last %d\n", last);
    std::fflush(stdout);
    listeners.clear();
    BackendApp::reset();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("child"))
        return runChild(args[2].toInt(), args[3].toInt(), args[4].toInt());

    const int processes = args.size() > 1 ? args[1].toInt() : 20;
    const int seconds = args.size() > 2 ? args[2].toInt() : 60;
    QTemporaryDir root;
    const QString backendDir = QDir(root.path()).filePath(QStringLiteral("backend"));
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < processes; ++i) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVIX_BACKEND_DIR"), backendDir);
        env.insert(QStringLiteral("TOLVIX_INSTALLATION_DIR"),
                   QDir(root.path()).filePath(QStringLiteral("installation%1").arg(i)));
        child->setProcessEnvironment(env);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(
            application.applicationFilePath(),
            {QStringLiteral("child"), QString::number(i), QString::number(processes), QString::number(seconds)});
        children.push_back(std::move(child));
    }
    std::vector<double> latencies, writes;
    int locked = 0, failed = 0, lost = 0, crashed = 0;
    std::vector<int> lastAcknowledged(processes, -1);
    for (int i = 0; i < processes; ++i) {
        QProcess &child = *children[i];
        if (!child.waitForFinished(qint64(seconds + 120) * 1000) || child.exitCode() != 0)
            ++crashed;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("latency "))
                latencies.push_back(line.mid(8).toDouble());
            else if (line.startsWith("write "))
                writes.push_back(line.mid(6).toDouble());
            else if (line.startsWith("failed ")) {
                ++failed;
                if (line.contains("locked") || line.contains("busy"))
                    ++locked;
            } else if (line.startsWith("last "))
                lastAcknowledged[i] = line.mid(5).toInt();
        }
    }
    // What the store holds at the end, read by a fresh installation.
    qputenv("TOLVIX_BACKEND_DIR", backendDir.toUtf8());
    qputenv("TOLVIX_INSTALLATION_DIR", QDir(root.path()).filePath(QStringLiteral("reader")).toUtf8());
    awaitTask(BackendApp::initializeApp(TempBackend::testOptions()));
    for (int i = 0; i < processes; ++i) {
        const DocumentSnapshot stored = awaitTask(Firestore::instance().operatorConsole().doc(documentPath(i)).get());
        const int held = stored.exists() ? int(stored.get("i").toLongLong()) : -1;
        if (held != lastAcknowledged[i])
            ++lost;
    }
    BackendApp::reset();

    std::printf("%d processes, %d s, %d documents watched each\n", processes, seconds, watched);
    std::printf("snapshot latency: p50 %.1f ms, p95 %.1f ms, max %.1f ms (%zu snapshots)\n", percentile(latencies, 0.5),
                percentile(latencies, 0.95), percentile(latencies, 1), latencies.size());
    std::printf("write latency: p50 %.1f ms, p95 %.1f ms (%zu writes)\n", percentile(writes, 0.5),
                percentile(writes, 0.95), writes.size());
    std::printf("failed writes: %d (\"database is locked\"/busy: %d), documents lost: %d, processes failed: %d\n",
                failed, locked, lost, crashed);
    return failed || lost || crashed ? 1 : 0;
}
