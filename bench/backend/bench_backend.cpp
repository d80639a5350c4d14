// Figures of the backend store on this machine: bulk adds, an ordered page of a large collection,
// snapshot latency in this process and from another process, and the cost of idle polling.
//   bench_backend [documents in the large collection, default 100000]
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "../bench_figures.h"
#include "await_task.h"
#include "backend/shared_rules.h"
#include "temp_backend.h"

using namespace backend;
using bench::spread;
using test_support::awaitTask;

namespace {

// The benchmark writes as a signed-in person would, through the rules: its own messages to one
// receiver, its own user document.
const QString sender = QStringLiteral("bench");

QVariantMap message(int i, const QString &receiver)
{
    return {{"text", QStringLiteral("Mesaj numarası %1: merhaba, nasılsın?").arg(i)},
            {"senderId", sender},
            {"receiverId", receiver},
            {"type", "text"},
            {"createdAt", QVariant::fromValue(Timestamp(1736942400000 + qint64(i) * 1000))},
            {"isRead", false}};
}

// Adds count messages to receiver, keeping up to inFlight adds queued at once.
double addMessages(const CollectionReference &collection, const QString &receiver, int count, int inFlight)
{
    QElapsedTimer timer;
    timer.start();
    for (int start = 0; start < count; start += inFlight) {
        std::vector<QCoro::Task<DocumentReference>> batch;
        for (int i = start; i < std::min(count, start + inFlight); ++i)
            batch.push_back(collection.add(message(i, receiver)));
        for (auto &task : batch)
            awaitTask(std::move(task), 120000);
    }
    return timer.nsecsElapsed() / 1e6;
}

// The process's CPU time, exactly (rusage counts whole scheduler ticks).
double cpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return time.tv_sec + time.tv_nsec / 1e9;
}

void waitReal(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int large = argc > 1 ? std::atoi(argv[1]) : 100000;
    TempBackend backend;
    backend.signInAs(sender);
    Firestore &db = backend.firestore();
    const auto chatOf = [](const QString &receiver) {
        return QStringLiteral("chats/") + rules::chatIdOf(sender, receiver) + QStringLiteral("/messages");
    };

    const double addMs = addMessages(db.collection(chatOf("user7")), "user7", 10000, 1);
    std::printf("add 10000 messages one by one: %.0f ms (%.3f ms each)\n", addMs, addMs / 10000);

    // The large collection is filled by the operator: the rules' check is measured by the adds above.
    const QString largeChat = chatOf("user8");
    const double fillMs = addMessages(backend.console().collection(largeChat), "user8", large, 500);
    std::printf("add %d messages, 500 in flight: %.0f ms (%.3f ms each)\n", large, fillMs, fillMs / large);

    std::vector<double> queryMs;
    const Query firstPage = db.collection(largeChat).orderBy("createdAt").limit(50);
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QuerySnapshot page = awaitTask(firstPage.get());
        queryMs.push_back(timer.nsecsElapsed() / 1e6);
        if (page.size() != 50)
            return 1;
    }
    bench::Spread q = spread(queryMs);
    std::printf("ordered first 50 of %d: median %.3f ms, p95 %.3f ms, max %.3f ms\n", large, q.median, q.p95, q.max);
    std::vector<double> descendingMs;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer timer;
        timer.start();
        awaitTask(db.collection(largeChat).orderBy("createdAt", true).limit(50).get());
        descendingMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    q = spread(descendingMs);
    std::printf("ordered last 50 (descending) of %d: median %.3f ms, p95 %.3f ms\n", large, q.median, q.p95);

    // In-process: from the write's start to the listener's call.
    DocumentReference watched = db.doc(QStringLiteral("users/") + sender);
    qint64 writeStartNs = 0;
    std::vector<double> localMs;
    QElapsedTimer clock;
    clock.start();
    ListenerRegistration local = watched.snapshots(&application, [&](const DocumentSnapshot &snapshot) {
        if (snapshot.exists() && writeStartNs)
            localMs.push_back((clock.nsecsElapsed() - writeStartNs) / 1e6);
    });
    waitReal(50);
    for (int i = 0; i < 200; ++i) {
        writeStartNs = clock.nsecsElapsed();
        awaitTask(watched.set({{"i", i}}));
    }
    q = spread(localMs);
    std::printf("snapshot latency in-process (%zu): median %.3f ms, p95 %.3f ms\n", localMs.size(), q.median, q.p95);
    local.remove();

    // Across processes: the peer stamps each write with the wall clock.
    std::vector<double> remoteMs;
    ListenerRegistration remote =
        db.doc("users/bench_peer").snapshots(&application, [&](const DocumentSnapshot &snapshot) {
            if (snapshot.exists())
                remoteMs.push_back(double(QDateTime::currentMSecsSinceEpoch() - snapshot.get("t").toLongLong()));
        });
    waitReal(100);
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TOLVIX_BACKEND_DIR", backend.backendDir());
    environment.insert("TOLVIX_INSTALLATION_DIR", backend.rootDir() + "/installations/peer");
    peer.setProcessEnvironment(environment);
    peer.start(QStringLiteral(BACKEND_PEER), {"writes", "users/bench_peer", "200", "37"});
    while (peer.state() != QProcess::NotRunning)
        waitReal(50);
    waitReal(300);
    q = spread(remoteMs);
    std::printf("snapshot latency across processes (%zu of 200): median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                remoteMs.size(), q.median, q.p95, q.max);

    // Idle: one listener, nothing written, against no listener at all.
    auto idleShare = [] {
        const double cpuBefore = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        waitReal(10000);
        return (cpuSeconds() - cpuBefore) / (idle.nsecsElapsed() / 1e9) * 100;
    };
    const double listening = idleShare();
    remote.remove();
    const double quiet = idleShare();
    std::printf("idle with one listener: %.2f %% of a core (without listeners: %.2f %%)\n", listening, quiet);
    return 0;
}
