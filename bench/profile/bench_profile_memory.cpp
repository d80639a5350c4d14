// The memory a visit to the profile area adds, drawn by Qt Quick's software renderer (the renderer
// of machines without a GPU). The shell opens on the messages area; each visit selects the
// profile, scrolls its list to the end and back, and returns to messages. Memory is read on the
// messages area before the first visit, on the profile, and on the messages area after each
// visit (freed memory handed back first). The first visit also loads the profile's code; the
// later ones are measured against the memory after it.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/bin/bench_profile_memory [visits, default 8]
//
// Prints the machine's load, the first visit against the start, then per later visit and as
// median and p95 (MB):
//   shown_heap, shown_rss      while the profile is shown, over the baseline
//   stays_heap, stays_rss      after returning to messages, over the baseline
// heap is the allocator's memory in use (mallinfo2: arena and mapped blocks); rss is VmRSS.
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>

#include "../bench_figures.h"
#include "await_task.h"
#include "core/navigator.h"
#include "main.h"
#include "screens/home/main_screen.h"
#include "services/user_service.h"
#include "startup_fixture.h"

namespace {

struct Memory
{
    double heapMb = 0;
    double rssMb = 0;
};

Memory memoryNow()
{
    malloc_trim(0);
    Memory memory;
    const struct mallinfo2 info = mallinfo2();
    memory.heapMb = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                memory.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return memory;
}

// Draws count frames, one after another, and lets what they queue (deferred deletes) run.
void drawFramesAndSettle(QQuickWindow *window, int count)
{
    drawFrames(window, count);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    const int visits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;

    StartupFixture app;
    app::prepareRootView();
    app.view = std::make_unique<QmlViewFixture>(QSize(1100, 860));
    const QString phone = QStringLiteral("+905551112233");
    const backend::User user = app.backend->signInWithPhone(phone);
    test_support::awaitTask(UserService::instance().saveUserData(
        UserProfileRecord{{"uid", user.uid}, {"firstName", "Ayşe"}, {"lastName", "Yılmaz"}, {"phoneNumber", phone}}));
    QQuickItem *page = app.ui().loadPage(core::Screen::type(QStringLiteral("MainScreen")));
    auto *shell = page ? page->findChild<MainScreenState *>() : nullptr;
    if (!shell) {
        std::fprintf(stderr, "the shell cannot be shown\n");
        return 1;
    }
    QQuickWindow *window = app.ui().window();

    auto settle = [&] {
        for (int i = 0; i < 20; ++i) {
            app.clock.advance(50);
            QTest::qWait(10);
        }
        drawFramesAndSettle(window, 3);
    };
    auto visit = [&](Memory *shown) {
        shell->_selectTab(3);
        settle();
        if (auto *list = app.ui().find(QStringLiteral("profileList"))) {
            const double end = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
            for (double y = 0; y <= end; y += list->height() / 2) {
                list->setProperty("contentY", y);
                drawFramesAndSettle(window, 1);
            }
            list->setProperty("contentY", 0);
        }
        settle();
        if (shown)
            *shown = memoryNow();
        shell->_selectTab(0);
        settle();
    };

    settle();
    const Memory cold = memoryNow();
    Memory firstShown;
    visit(&firstShown); // the first visit also loads and compiles the profile's views
    const Memory baseline = memoryNow();
    std::printf("load=%s renderer=%s window=1100x860 baseline_heap=%.1f baseline_rss=%.1f\n",
                qPrintable(bench::loadAverage()),
                window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software" : "other",
                cold.heapMb, cold.rssMb);
    std::printf("first shown_heap=%.1f shown_rss=%.1f stays_heap=%.1f stays_rss=%.1f\n",
                firstShown.heapMb - cold.heapMb, firstShown.rssMb - cold.rssMb, baseline.heapMb - cold.heapMb,
                baseline.rssMb - cold.rssMb);
    std::vector<double> shownHeap, shownRss, staysHeap, staysRss;
    for (int i = 0; i < visits; ++i) {
        Memory shown;
        visit(&shown);
        const Memory after = memoryNow();
        shownHeap.push_back(shown.heapMb - baseline.heapMb);
        shownRss.push_back(shown.rssMb - baseline.rssMb);
        staysHeap.push_back(after.heapMb - baseline.heapMb);
        staysRss.push_back(after.rssMb - baseline.rssMb);
        std::printf("visit=%d shown_heap=%.1f shown_rss=%.1f stays_heap=%.1f stays_rss=%.1f\n", i + 1, shownHeap.back(),
                    shownRss.back(), staysHeap.back(), staysRss.back());
    }
    std::printf("median shown_heap=%.1f shown_rss=%.1f stays_heap=%.1f stays_rss=%.1f\n",
                bench::percentile(shownHeap, 0.5), bench::percentile(shownRss, 0.5), bench::percentile(staysHeap, 0.5),
                bench::percentile(staysRss, 0.5));
    std::printf("p95 shown_heap=%.1f shown_rss=%.1f stays_heap=%.1f stays_rss=%.1f\n",
                bench::percentile(shownHeap, 0.95), bench::percentile(shownRss, 0.95),
                bench::percentile(staysHeap, 0.95), bench::percentile(staysRss, 0.95));
    core::Navigator::instance().popUntil(core::Navigator::removeAll());
    return 0;
}
