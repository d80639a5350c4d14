#include "window_lifetime.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

void closeEveryWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows)
        window->close();
    // Also when no window was shown yet (a signal during start-up).
    QCoreApplication::quit();
}

// ---- the window destroyed from outside (X11)

class DestroyedWindowWatch : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY)
            return false;
        const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows) {
            if (window->handle() && window->winId() == gone) {
                // Closed once this event is through: closing lets Qt's own handling of it run first.
                QMetaObject::invokeMethod(window, &QWindow::close, Qt::QueuedConnection);
                break;
            }
        }
        return false;
    }
};

// ---- signals: the handler only writes a byte; the event loop reads it and closes the windows.

int signalPipe[2] = {-1, -1};
constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onEndingSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void closeOnSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        // A second signal while the application ends ends the process at once.
        for (int number : endingSignals)
            std::signal(number, SIG_DFL);
        closeEveryWindow();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : endingSignals)
        ::sigaction(number, &action, nullptr);
}

} // namespace

void endWithTheLastWindow()
{
    static DestroyedWindowWatch watch;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        qApp->installNativeEventFilter(&watch);
    closeOnSignals();
}
