/*
 * Replaces the login page with the QR login screen after its first frame, provided it is on the
 * top page. Otherwise redirect() runs again on page changes until that holds.
 */
#include "login_screen.h"

#include <QQuickWindow>

#include "core/navigator.h"
#include "foundation/scheduler.h"

void LoginScreenState::onBuilt(QQuickItem *view)
{
    // Set before the signal, the flag makes repeated calls do nothing.
    if (m_hasRedirected)
        return;
    m_hasRedirected = true;
    m_view = view;
    emit hasRedirectedChanged();
    if (QQuickWindow *window = view ? view->window() : nullptr) {
        // Queued: the frame may be swapped on the render thread.
        connect(window, &QQuickWindow::frameSwapped, this, &LoginScreenState::redirect,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    } else {
        // Without a window there is no frame to wait for, so the next event loop turn serves
        // instead.
        core::scheduler().singleShot(0, this, [this] { redirect(); });
    }
}

// The view is the top page or inside it (route "/" holds it in its loader).
bool LoginScreenState::isOnTopPage() const
{
    const QQuickItem *top = core::Navigator::instance().topItem();
    // Climbs the parents, for example view, loader, page; a null view or top gives false.
    for (const QQuickItem *item = m_view; item && top; item = item->parentItem())
        if (item == top)
            return true;
    return false;
}

void LoginScreenState::redirect()
{
    if (!m_view)
        return;
    if (!isOnTopPage()) {
        // Connected once, however often redirect() finds the page covered.
        if (!m_waitForTop)
            m_waitForTop = connect(&core::Navigator::instance(), &core::Navigator::pagesChanged, this,
                                   &LoginScreenState::redirect, Qt::QueuedConnection);
        return;
    }
    // Dropped before navigating, so a later page change cannot push a second time.
    disconnect(m_waitForTop);
    m_waitForTop = {};
    core::Navigator::instance().pushReplacement(core::Screen::type(QStringLiteral("QRLoginScreen")));
}
