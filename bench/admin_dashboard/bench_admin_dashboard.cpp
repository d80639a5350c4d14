// The dashboard's load sequence (statistics, recent activities, alerts with the root probe) through
// AdminService against the administration server, over a store holding many chat messages.
//   bench_admin_dashboard [messages, default 100000] [runs, default 40]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "../bench_figures.h"
#include "admin_server.h"
#include "await_task.h"
#include "services/admin_service.h"
#include "temp_backend.h"

using namespace backend;
using test_support::awaitTask;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int messages = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 40;
    if (messages < 0 || runs < 1) {
        std::fprintf(stderr, "usage: bench_admin_dashboard [messages >= 0] [runs >= 1]\n");
        return 2;
    }

    TempBackend backend;
    QTemporaryDir data;
    QElapsedTimer timer;
    timer.start();
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(messages) * 1000;
    constexpr int inFlight = 500;
    for (int first = 0; first < messages; first += inFlight) {
        std::vector<QCoro::Task<DocumentReference>> batch;
        for (int i = first; i < std::min(messages, first + inFlight); ++i)
            batch.push_back(backend.console()
                                .collection(QStringLiteral("chats/chat_%1/messages").arg(i % 200))
                                .add({{"text", QStringLiteral("Mesaj %1").arg(i)},
                                      {"senderId", QStringLiteral("user%1").arg(i % 50)},
                                      {"type", "text"},
                                      {"createdAt", QVariant::fromValue(Timestamp(start + qint64(i) * 1000))}}));
        for (auto &task : batch)
            awaitTask(std::move(task), 120000);
    }
    for (int i = 0; i < 50; ++i)
        awaitTask(backend.console()
                      .doc(QStringLiteral("users/user%1").arg(i))
                      .set({{"username", QStringLiteral("kisi%1").arg(i)}}));
    std::printf("seeded %d messages in %.1f s\n", messages, timer.elapsed() / 1000.0);

    AdminServer::Options options;
    options.port = 0;
    options.suspendPort = 0;
    options.dataFolder = data.path();
    AdminServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/api").arg(server.port());
    AdminService::apiSettings() = {base, base};
    // The calls carry the signed-in administrator's own credential.
    const QString admin = TempBackend::signInWithPhone(QStringLiteral("+905551112233")).uid;
    awaitTask(backend.console().doc(QStringLiteral("admins/") + admin).set({{"isActive", true}}));
    AdminService &service = AdminService::instance();

    const QString loadBefore = bench::machineLoad();
    std::vector<double> times;
    qint64 counted = 0;
    std::vector<double> warm;
    for (int run = 0; run < runs + 3; ++run) {
        // A new message before each cold run: nothing the server kept may answer for it.
        const bool cold = run % 2 == 0;
        if (cold)
            awaitTask(
                backend.console()
                    .collection(QStringLiteral("chats/chat_0/messages"))
                    .add({{"text", "yeni"}, {"senderId", "user0"}, {"createdAt", FieldValue::serverTimestamp()}}));
        timer.restart();
        const DashboardStatistics stats = awaitTask(service.getDashboardStatistics());
        const QList<ActivityItem> activities = awaitTask(service.getRecentActivities());
        const QList<SystemAlert> alerts = awaitTask(service.getSystemAlerts());
        const double ms = timer.nsecsElapsed() / 1e6;
        counted = stats.value(QStringLiteral("totalMessages")).toLongLong();
        if (run >= 3) // the first runs warm SQLite's page cache
            (cold ? times : warm).push_back(ms);
        // With this many messages no alert rule fires: only an empty activity list is wrong.
        if (activities.isEmpty())
            std::fprintf(stderr, "no activities\n");
        Q_UNUSED(alerts);
    }
    std::printf("dashboard load (stats + activities + alerts), %lld messages counted\n", qlonglong(counted));
    std::printf("  machine load: %s before the runs, %s after\n", qPrintable(loadBefore),
                qPrintable(bench::machineLoad()));
    // The runs alternate between the two kinds: with a single run only one of them has figures.
    if (!times.empty()) {
        const bench::Spread cold = bench::spread(times);
        std::printf("  after a new message (%zu runs): median %.1f ms, p95 %.1f ms (target < 150 ms)\n", times.size(),
                    cold.median, cold.p95);
    }
    if (!warm.empty()) {
        const bench::Spread unchanged = bench::spread(warm);
        std::printf("  store unchanged (%zu runs): median %.1f ms, p95 %.1f ms\n", warm.size(), unchanged.median,
                    unchanged.p95);
    }
    return 0;
}
