// Reading back a long chat, offscreen with the software renderer: a chat of 1,100 messages in a
// 1100 x 860 window (the 50 that an opening reads from the store, then 525 sent, short ones and a
// long one every fifth, each with the partner's reply), at its end, then moved upwards
// 120 px at a time, as the scroll bar moves it, until its first message shows. Each step is
// timed from the position's change to the frame that shows it; a step over 16.7 ms misses a frame at 60 Hz.
// Prints, for each reading (the chat opened anew each time) and over all of them, the steps, the
// share over 16.7 ms, the median and the 95th percentile, and any step that went back towards the
// end. The machine's load is printed with the figures.
//   QT_QPA_PLATFORM=offscreen bench_chat_scroll [messages, default 1100] [readings, default 3] [steps]
// "steps" prints every step: the position, the list's first position and end, and its time.
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>

#include "../bench_figures.h"
#include "await_task.h"
#include "backend/backend_values.h"
#include "core/navigator.h"
#include "fake_audio_playback.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "main.h"
#include "media/capture_sources.h"
#include "media/peer_connection.h"
#include "qml_view_fixture.h"
#include "screens/messages/chat_screen.h"
#include "services/user_service.h"
#include "temp_backend.h"

using test_support::awaitTask;

namespace {

constexpr double frameBudgetMs = 1000.0 / 60;
constexpr int stepPx = 120;

// Runs the event loop until the window has drawn a frame; false if none came within timeoutMs.
bool untilFrame(QQuickWindow *window, int timeoutMs = 10000)
{
    bool framed = false;
    QMetaObject::Connection connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { framed = true; });
    QElapsedTimer waited;
    waited.start();
    window->requestUpdate();
    while (!framed && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return framed;
}

qreal real(QObject *object, const char *name)
{
    return object->property(name).toReal();
}

// Where the list stops at its first message, and at its end.
qreal topOf(QQuickItem *list)
{
    return real(list, "originY") - real(list, "topMargin");
}
qreal endOf(QQuickItem *list)
{
    return std::max(topOf(list),
                    real(list, "originY") + real(list, "contentHeight") + real(list, "bottomMargin") - list->height());
}

struct Reading
{
    std::vector<double> stepMs;
    int backSteps = 0;
    bool reachedTop = false;
};

// From the list's end to its first message, stepPx upwards a step as the scroll bar moves it, each
// step timed to its frame.
Reading readBack(QQuickWindow *window, QQuickItem *list, bool traceSteps)
{
    Reading reading;
    // A list that follows its end until the person starts moving it stops following it here.
    QMetaObject::invokeMethod(list, "movementStarted");
    // Far more steps than the chat needs, should the list stop moving short of its top.
    const int most = int(real(list, "contentHeight") / stepPx) * 4 + 100;
    qreal before = real(list, "contentY");
    for (int step = 0; step < most; ++step) {
        QElapsedTimer timer;
        timer.start();
        list->setProperty("contentY", std::max(topOf(list), before - stepPx));
        if (!untilFrame(window))
            break;
        reading.stepMs.push_back(timer.nsecsElapsed() / 1e6);
        const qreal now = real(list, "contentY");
        if (traceSteps)
            std::printf("step %d: %.1f (top %.1f, end %.1f, height %.1f) %.2f ms\n", step, now, topOf(list),
                        endOf(list), real(list, "contentHeight"), reading.stepMs.back());
        if (now >= before + 1)
            ++reading.backSteps;
        before = now;
        if (now <= topOf(list) + 0.5) {
            reading.reachedTop = true;
            break;
        }
    }
    return reading;
}

double shareOver(const std::vector<double> &values, double limit)
{
    if (values.empty())
        return 0;
    return double(std::count_if(values.begin(), values.end(), [&](double v) { return v > limit; })) / values.size();
}

void printFigures(const char *what, const std::vector<double> &stepMs, int backSteps)
{
    std::printf("%s: %zu steps, %.1f %% over %.1f ms, median %.2f ms, p95 %.2f ms, max %.2f ms, %d back towards "
                "the end\n",
                what, stepMs.size(), 100 * shareOver(stepMs, frameBudgetMs), frameBudgetMs,
                bench::percentile(stepMs, 0.5), bench::percentile(stepMs, 0.95),
                stepMs.empty() ? 0.0 : *std::max_element(stepMs.begin(), stepMs.end()), backSteps);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    // A frame asked for is drawn at once, not after the offscreen platform's 5 ms wait, which would
    // otherwise be part of every step.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1100;
    const int readings = argc > 2 ? std::atoi(argv[2]) : 3;
    const bool traceSteps = argc > 3 && QByteArray(argv[3]) == "steps";
    core::setLogSink([](const QString &) {}); // the chat's log lines are not part of the figures

    TempBackend backend;
    media::setLoopbackOnly(true);
    platform::provideInstance<media::CaptureSources>(std::make_shared<media::TestPatternCaptureSources>());
    platform::provideInstance<platform::AudioPlayback>(std::make_shared<FakeAudioPlayback>());
    app::prepareRootView();

    const QString uid = QStringLiteral("uid9");
    const QString partner = QStringLiteral("Kullanıcı");
    const QString path =
        QStringLiteral("chats/") + ChatScreenState::_generateChatId(uid, partner) + QStringLiteral("/messages");
    const QString longText = QStringLiteral("Uzun bir mesaj: satırlar kelimelerin arasında bölünür, balon pencerenin "
                                            "dörtte üçünü geçmez ve yazı her zaman okunur kalır. ");
    const auto textOf = [&](int i) {
        return i % 5 == 0 ? longText.repeated(1 + i % 3)
                          : QStringLiteral("Mesaj numarası %1: merhaba, nasılsın? Yarın görüşelim mi?").arg(i);
    };
    std::vector<QCoro::Task<backend::DocumentReference>> batch;
    const auto flush = [&] {
        for (auto &task : batch)
            awaitTask(std::move(task), 120000);
        batch.clear();
    };
    const int stored = 50; // what an opening reads
    for (int i = 0; i < stored; ++i) {
        batch.push_back(backend.console().collection(path).add({
            {"text", textOf(i)},
            {"senderId", i % 2 ? uid : partner},
            {"receiverId", i % 2 ? partner : uid},
            {"type", "text"},
            {"isRead", false},
            {"createdAt", QVariant::fromValue(backend::Timestamp(1736942400000 + qint64(i) * 1000))},
        }));
        if (batch.size() == 500)
            flush();
    }
    flush();

    backend.signInAs(uid);
    UserProfileRecord record;
    record.insert(QStringLiteral("uid"), uid);
    awaitTask(UserService::instance().saveUserData(std::move(record)));

    QmlViewFixture view(QSize(1100, 860));
    QQuickWindow *window = view.window();
    const core::Screen screen = core::Screen::type(QStringLiteral("ChatScreen"),
                                                   {{QStringLiteral("contactName"), partner},
                                                    {QStringLiteral("contactAvatar"), QStringLiteral("K")},
                                                    {QStringLiteral("isOnline"), true}});
    std::vector<double> allMs;
    int allBack = 0;
    for (int run = 0; run < readings; ++run) {
        QQuickItem *page = core::createScreenItem(view.engine(), screen, window->contentItem());
        page->setSize(window->size());
        auto *chat = page->findChild<ChatScreenState *>();
        auto *list = page->findChild<QQuickItem *>(QStringLiteral("messageList"));
        // The rest sent once the stored ones show; each send's reply follows within seconds.
        QElapsedTimer opening;
        opening.start();
        while (opening.elapsed() < 60000 && int(chat->messageRecords().size()) < stored)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int i = stored; i < count; i += 2)
            chat->sendQuickReply(textOf(i));
        // Every message and reply in, each send saved and marked delivered (no row changed for a
        // second), and settled at the end (the last scroll run, the rows there built).
        QElapsedTimer sinceChange;
        sinceChange.start();
        const auto changed = [&] { sinceChange.restart(); };
        QAbstractItemModel *model = chat->messages();
        QObject::connect(model, &QAbstractItemModel::dataChanged, page, changed);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, page, changed);
        QObject::connect(model, &QAbstractItemModel::modelReset, page, changed);
        qreal settledAt = -1;
        int stillFrames = 0;
        while (opening.elapsed() < 120000 && (stillFrames < 10 || sinceChange.elapsed() < 1000)) {
            untilFrame(window);
            const bool atEnd =
                int(chat->messageRecords().size()) >= count && std::abs(real(list, "contentY") - endOf(list)) < 1;
            stillFrames = atEnd && real(list, "contentY") == settledAt ? stillFrames + 1 : 0;
            settledAt = real(list, "contentY");
        }
        if (stillFrames < 10 || sinceChange.elapsed() < 1000) {
            std::printf("reading %d: the chat did not open at its end (%d records)\n", run + 1,
                        int(chat->messageRecords().size()));
            return 1;
        }
        const Reading reading = readBack(window, list, traceSteps);
        if (!reading.reachedTop) {
            std::printf("reading %d: the list stopped short of its first message\n", run + 1);
            return 1;
        }
        printFigures(qPrintable(QStringLiteral("reading %1").arg(run + 1)), reading.stepMs, reading.backSteps);
        allMs.insert(allMs.end(), reading.stepMs.begin(), reading.stepMs.end());
        allBack += reading.backSteps;
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    printFigures(qPrintable(QStringLiteral("all %1 readings").arg(readings)), allMs, allBack);
    std::printf("machine load (1, 5, 15 min): %s\n", qPrintable(bench::machineLoad()));
    core::setLogSink({});
    return 0;
}
