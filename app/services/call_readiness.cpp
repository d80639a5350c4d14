#include "services/call_readiness.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <memory>
#include <utility>

namespace calls {
namespace {

std::function<void()> &pendingPreparation()
{
    static std::function<void()> prepare;
    return prepare;
}

QQuickWindow *shownWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible())
            return quick;
    return nullptr;
}

} // namespace

void setCallPreparation(std::function<void()> prepare)
{
    pendingPreparation() = std::move(prepare);
}

void prepareForCalls()
{
    // Taken out before it runs: it runs once, however many screens open afterwards.
    std::function<void()> prepare = std::exchange(pendingPreparation(), nullptr);
    if (!prepare)
        return;
    QQuickWindow *window = shownWindow();
    if (!window) {
        prepare();
        return;
    }
    // After the frame that shows the screen which asked: the plug-ins' loading maps libraries while
    // that screen's first frame faults its own code in, and made a first chat 4-5 ms slower to show.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [once, prepare = std::move(prepare)] {
            QObject::disconnect(*once);
            prepare();
        },
        Qt::QueuedConnection);
}

} // namespace calls
