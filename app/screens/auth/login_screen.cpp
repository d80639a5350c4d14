#include "login_screen.h"

#include <QQuickWindow>

#include "core/navigator.h"
#include "foundation/scheduler.h"

void LoginScreenState::onBuilt(QQuickItem *view)
{
    if (_hasRedirected)
        return;
    _hasRedirected = true;
    emit hasRedirectedChanged();
    if (QQuickWindow *window = view ? view->window() : nullptr) {
        // Queued: the frame may be swapped on the render thread.
        connect(window, &QQuickWindow::frameSwapped, this, &LoginScreenState::redirect,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    } else {
        core::scheduler().singleShot(0, this, &LoginScreenState::redirect);
    }
}

void LoginScreenState::redirect()
{
    core::Navigator::instance().pushReplacement(core::Screen::type(QStringLiteral("QRLoginScreen")));
}
