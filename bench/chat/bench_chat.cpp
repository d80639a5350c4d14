// Figures of the chat screen on this machine, offscreen: opening a chat whose store holds 100,000
// messages across chats (50 in this one) until the first frame with the 50 bubbles is drawn, and
// appending a sent message; then opening chats with long messages (one of 100,000 characters
// among 49 ordinary ones; 50 of 1,000,000 characters) until their first frame, against the
// ordinary chat; and the first opening of chats never shown before (texts no opening has laid out
// yet), one opening each. The machine's load is printed with the figures.
//   QT_QPA_PLATFORM=offscreen bench_chat [messages in the store, default 100000] [runs, default 20] [ordinary|first]
// "ordinary" leaves the long messages out (for a profile of the ordinary opening alone). Under
// `valgrind --tool=callgrind --collect-atstart=no` only the counted openings of the 50-message
// chat are collected, from the page's creation to its first frame with the 50 bubbles; with
// "first", only the first openings of the chats never shown (the long messages left out too).
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
// Without valgrind's headers (or with TOLVIX_WITHOUT_OPTIONAL_HEADERS, which CI compiles too) the
// toggle is a statement that does nothing, so that `if (...) CALLGRIND_TOGGLE_COLLECT;` has a body.
#if __has_include(<valgrind/callgrind.h>) && !defined(TOLVIX_WITHOUT_OPTIONAL_HEADERS)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT ((void)0)
#endif

#include "../bench_figures.h"
#include "await_task.h"
#include "backend/backend_values.h"
#include "media/capture_sources.h"
#include "core/navigator.h"
#include "fake_audio_playback.h"
#include "foundation/log.h"
#include "main.h"
#include "media/peer_connection.h"
#include "qml_view_fixture.h"
#include "foundation/registry.h"
#include "screens/messages/chat_screen.h"
#include "services/user_service.h"
#include "temp_backend.h"

using bench::Spread;
using bench::spread;
using test_support::awaitTask;

namespace {

// Runs the event loop until done() holds after a frame was drawn.
template<class Done> bool untilFrame(QQuickWindow *window, Done done, int timeoutMs = 10000)
{
    bool framed = false;
    QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, [&] { framed = done(); });
    QElapsedTimer waited;
    waited.start();
    window->requestUpdate();
    while (!framed && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!framed)
            window->requestUpdate();
    }
    QObject::disconnect(connection);
    return framed;
}

int bubblesBuilt(QQuickItem *page)
{
    auto *list = page->findChild<QQuickItem *>(QStringLiteral("messageList"));
    if (!list)
        return 0;
    int count = 0;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName().startsWith(QLatin1String("bubble_")) && child->isVisible())
                ++count;
            else
                visit(child);
        }
    };
    visit(list);
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QGuiApplication application(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    const QByteArray mode = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    const bool firstOpenings = mode == "first";
    const bool ordinaryOnly = mode == "ordinary" || firstOpenings;
    core::setLogSink([](const QString &) {}); // the chat's log lines are not part of the figures

    TempBackend backend;
    media::setLoopbackOnly(true);
    platform::provideInstance<media::CaptureSources>(std::make_shared<media::TestPatternCaptureSources>());
    platform::provideInstance<platform::AudioPlayback>(std::make_shared<FakeAudioPlayback>());
    app::prepareRootView();

    const QString uid = QStringLiteral("uid9");
    const QString chatId = ChatScreenState::_generateChatId(uid, QStringLiteral("Kullanıcı"));
    QElapsedTimer fill;
    fill.start();
    const int otherChats = std::max(1, (total - 50) / 50);
    std::vector<QCoro::Task<backend::DocumentReference>> batch;
    auto flush = [&] {
        for (auto &task : batch)
            awaitTask(std::move(task), 120000);
        batch.clear();
    };
    for (int i = 0; i < total; ++i) {
        const bool own = i < 50;
        const QString path = own ? QStringLiteral("chats/") + chatId + QStringLiteral("/messages")
                                 : QStringLiteral("chats/chat_other%1_uid9/messages").arg(i % otherChats);
        batch.push_back(backend.console().collection(path).add({
            {"text", QStringLiteral("Mesaj numarası %1: merhaba, nasılsın? Yarın görüşelim mi?").arg(i)},
            {"senderId", i % 2 ? uid : QStringLiteral("Kullanıcı")},
            {"receiverId", i % 2 ? QStringLiteral("Kullanıcı") : uid},
            {"type", "text"},
            {"isRead", false},
            {"createdAt", QVariant::fromValue(backend::Timestamp(1736942400000 + qint64(i) * 1000))},
        }));
        if (batch.size() == 500)
            flush();
    }
    flush();
    std::printf("store filled: %d messages (50 in the chat, the rest in %d other chats) in %.0f ms\n", total,
                otherChats, fill.nsecsElapsed() / 1e6);

    // The chat reads its messages as the signed-in person, through the store's access rules.
    backend.signInAs(uid);
    UserProfileRecord record;
    record.insert(QStringLiteral("uid"), uid);
    awaitTask(UserService::instance().saveUserData(std::move(record)));

    // A window tall enough that all 50 bubbles are on screen.
    QmlViewFixture view(QSize(900, 4200));
    QQuickWindow *window = view.window();
    std::vector<double> openMs, loadedMs, appendMs, appendFrameMs;
    // Where an opening's time goes: the page built, its first frame (without the messages), the
    // store's answer, the rows built from it, and the frame that shows them.
    std::vector<double> builtMs, firstFrameMs, answeredMs;
    const core::Screen screen = core::Screen::type(QStringLiteral("ChatScreen"),
                                                   {{QStringLiteral("contactName"), QStringLiteral("Kullanıcı")},
                                                    {QStringLiteral("contactAvatar"), QStringLiteral("K")},
                                                    {QStringLiteral("isOnline"), true}});
    for (int run = 0; run <= runs; ++run) { // run 0 warms the caches up and is not counted
        if (run > 0 && !firstOpenings)
            CALLGRIND_TOGGLE_COLLECT;
        QElapsedTimer timer;
        timer.start();
        QQuickItem *page = core::createScreenItem(view.engine(), screen, window->contentItem());
        page->setSize(window->size());
        const double built = timer.nsecsElapsed() / 1e6;
        auto *chat = page->findChild<ChatScreenState *>();
        double loaded = -1, answered = -1, firstFrame = -1;
        QObject::connect(chat->messages(), &ChatMessageModel::modelAboutToBeReset, page, [&] {
            if (answered < 0)
                answered = timer.nsecsElapsed() / 1e6;
        });
        QObject::connect(chat->messages(), &ChatMessageModel::countChanged, page, [&] {
            if (loaded < 0 && chat->messageRecords().size() >= 50)
                loaded = timer.nsecsElapsed() / 1e6;
        });
        QObject::connect(window, &QQuickWindow::frameSwapped, page, [&] {
            if (firstFrame < 0)
                firstFrame = timer.nsecsElapsed() / 1e6;
        });
        if (!untilFrame(window, [&] { return chat->messageRecords().size() == 50 && bubblesBuilt(page) >= 50; })) {
            std::printf("run %d: the 50 bubbles were not drawn (%d records, %d bubbles)\n", run,
                        int(chat->messageRecords().size()), bubblesBuilt(page));
            return 1;
        }
        const double opened = timer.nsecsElapsed() / 1e6;
        if (run > 0 && !firstOpenings)
            CALLGRIND_TOGGLE_COLLECT;

        QElapsedTimer append;
        append.start();
        chat->sendQuickReply(QStringLiteral("Yeni mesaj"));
        const double appended = append.nsecsElapsed() / 1e6;
        untilFrame(window, [] { return true; });
        const double appendedFrame = append.nsecsElapsed() / 1e6;
        if (run > 0) {
            openMs.push_back(opened);
            loadedMs.push_back(loaded);
            builtMs.push_back(built);
            firstFrameMs.push_back(firstFrame);
            answeredMs.push_back(answered);
            appendMs.push_back(appended);
            appendFrameMs.push_back(appendedFrame);
        }
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Let this run's save finish before the next opening.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    Spread s = spread(openMs);
    std::printf("machine load (1, 5, 15 min): %s\n", qPrintable(bench::loadAverage()));
    std::printf("open to first frame with 50 bubbles (%d runs): median %.2f ms, p95 %.2f ms, max %.2f ms\n", runs,
                s.median, s.p95, s.max);
    s = spread(loadedMs);
    std::printf("  of which until the list holds its 50 rows (built, not yet drawn): median %.2f ms, p95 %.2f ms\n",
                s.median, s.p95);
    const Spread builtSpread = spread(builtMs), firstFrameSpread = spread(firstFrameMs),
                 answeredSpread = spread(answeredMs);
    std::printf("  medians from the start: page built %.2f ms, its first frame %.2f ms, the store's answer %.2f ms, "
                "rows built %.2f ms\n",
                builtSpread.median, firstFrameSpread.median, answeredSpread.median, s.median);
    s = spread(appendMs);
    std::printf("append a sent message (list and bubble): median %.3f ms, p95 %.3f ms, max %.3f ms\n", s.median, s.p95,
                s.max);
    s = spread(appendFrameMs);
    std::printf("append a sent message until its frame is drawn: median %.2f ms, p95 %.2f ms, max %.2f ms\n", s.median,
                s.p95, s.max);

    // A chat of 50 messages, stored as the partner and the signed-in person wrote them.
    const auto storeChat = [&](const QString &contact, const std::function<QString(int)> &textOf) {
        const QString path =
            QStringLiteral("chats/") + ChatScreenState::_generateChatId(uid, contact) + QStringLiteral("/messages");
        for (int i = 0; i < 50; ++i) {
            batch.push_back(backend.console().collection(path).add({
                {"text", textOf(i)},
                {"senderId", i % 2 ? uid : contact},
                {"receiverId", i % 2 ? contact : uid},
                {"type", "text"},
                {"isRead", false},
                {"createdAt", QVariant::fromValue(backend::Timestamp(1736942400000 + qint64(i) * 1000))},
            }));
            if (batch.size() == 10)
                flush();
        }
        flush();
    };
    const auto ordinary = [](int i) {
        return QStringLiteral("Mesaj numarası %1: merhaba, nasılsın? Yarın görüşelim mi?").arg(i);
    };
    // Chats never shown: texts of their own, so that nothing measured or laid out for an earlier
    // opening is at hand (a chat opened for the first time since the program started).
    std::vector<double> firstMs;
    for (int chatNumber = 0; chatNumber <= runs; ++chatNumber) { // chat 0 is not counted
        const QString contact = QStringLiteral("Yeni Kişi %1").arg(chatNumber);
        storeChat(contact, [&](int i) {
            return QStringLiteral("Sohbet %1, mesaj %2: bugün %3 kişiyle buluştuk, yarın %4'te yine görüşürüz.")
                .arg(chatNumber)
                .arg(i)
                .arg(i * 7 + chatNumber)
                .arg(9 + i % 12);
        });
        const core::Screen newScreen = core::Screen::type(QStringLiteral("ChatScreen"),
                                                          {{QStringLiteral("contactName"), contact},
                                                           {QStringLiteral("contactAvatar"), QStringLiteral("Y")},
                                                           {QStringLiteral("isOnline"), true}});
        if (chatNumber > 0 && firstOpenings)
            CALLGRIND_TOGGLE_COLLECT;
        QElapsedTimer timer;
        timer.start();
        QQuickItem *page = core::createScreenItem(view.engine(), newScreen, window->contentItem());
        page->setSize(window->size());
        auto *chat = page->findChild<ChatScreenState *>();
        if (!untilFrame(window, [&] { return chat->messageRecords().size() == 50 && bubblesBuilt(page) >= 50; })) {
            std::printf("%s: the 50 bubbles were not drawn\n", qPrintable(contact));
            return 1;
        }
        if (chatNumber > 0 && firstOpenings)
            CALLGRIND_TOGGLE_COLLECT;
        if (chatNumber > 0)
            firstMs.push_back(timer.nsecsElapsed() / 1e6);
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    s = spread(firstMs);
    std::printf("first opening of a chat never shown, to its first frame with 50 bubbles (%d chats): median %.2f ms, "
                "p95 %.2f ms, max %.2f ms\n",
                runs, s.median, s.p95, s.max);
    if (ordinaryOnly) {
        std::printf("machine load (1, 5, 15 min): %s\n", qPrintable(bench::loadAverage()));
        core::setLogSink({});
        return 0;
    }
    const auto words = [](int length) {
        QString text;
        text.reserve(length + 16);
        while (text.size() < length)
            text += QStringLiteral("uzun metin ");
        text.truncate(length);
        return text;
    };
    const QString hundredThousand = words(100000);
    const QString million = words(1000000);
    storeChat(QStringLiteral("Uzun"), [&](int i) { return i == 25 ? hundredThousand : ordinary(i); });
    storeChat(QStringLiteral("Çok Uzun"), [&](int) { return million; });

    const auto openToFirstFrame = [&](const QString &contact) {
        const core::Screen longScreen = core::Screen::type(QStringLiteral("ChatScreen"),
                                                           {{QStringLiteral("contactName"), contact},
                                                            {QStringLiteral("contactAvatar"), QStringLiteral("U")},
                                                            {QStringLiteral("isOnline"), true}});
        std::vector<double> times;
        for (int run = 0; run <= runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            QQuickItem *page = core::createScreenItem(view.engine(), longScreen, window->contentItem());
            page->setSize(window->size());
            auto *chat = page->findChild<ChatScreenState *>();
            if (!untilFrame(
                    window, [&] { return chat->messageRecords().size() == 50 && bubblesBuilt(page) > 0; }, 300000)) {
                std::printf("%s: the chat did not open\n", qPrintable(contact));
                return Spread{-1, -1, -1};
            }
            if (run > 0)
                times.push_back(timer.nsecsElapsed() / 1e6);
            delete page;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return spread(times);
    };
    const Spread plain = openToFirstFrame(QStringLiteral("Kullanıcı"));
    std::printf("open to first frame, ordinary chat (%d runs): median %.2f ms, p95 %.2f ms\n", runs, plain.median,
                plain.p95);
    for (const auto &[contact, what] : {std::pair{QStringLiteral("Uzun"), "one message of 100,000 characters among 49"},
                                        std::pair{QStringLiteral("Çok Uzun"), "50 messages of 1,000,000 characters"}}) {
        const Spread long_ = openToFirstFrame(contact);
        std::printf("open to first frame, %s (%d runs): median %.2f ms (+%.2f ms), p95 %.2f ms (+%.2f ms)\n", what,
                    runs, long_.median, long_.median - plain.median, long_.p95, long_.p95 - plain.p95);
    }
    std::printf("machine load (1, 5, 15 min): %s\n", qPrintable(bench::loadAverage()));
    core::setLogSink({});
    return 0;
}
