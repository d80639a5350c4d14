/*
 * Asks AdminService whether a page may stay open and, if not, takes it off the navigator's stack
 * and shows a notice.
 */
#include "admin_gate.h"

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/log.h"
#include "services/admin_service.h"

QCoro::Task<bool> admitAdministrator(QPointer<QObject> page, QString pageName)
{
    QCoro::Task<bool> asking = AdminService::instance().isAdmin(); // neutral (false) on any failure
    const bool admin = co_await asking;
    // The page went away during the wait: nothing is popped, since the top page would now be
    // another one.
    if (!page)
        co_return false;
    if (!admin) {
        core::log(QStringLiteral("❌ %1 closed: the signed-in user is not an administrator").arg(pageName));
        closeWithoutAdminRights();
    }
    co_return admin;
}

namespace {
// The id of the page whose item is or holds object; 0 when none is.
quint64 pageHolding(const QObject *object)
{
    // Climbs from the object through its parents, once for each page; a page without an item is
    // passed over.
    for (const core::Navigator::Page &page : core::Navigator::instance().pages())
        for (const QObject *node = object; node && page.item; node = node->parent())
            if (node == page.item)
                return page.id;
    return 0;
}
} // namespace

void closeWithoutAdminRights(QObject *from)
{
    core::Navigator &navigator = core::Navigator::instance();
    // Pages above the holder go with it: with ids 3, 5 and 8 and the object in 5, pages 8 and 5
    // are popped and 3 stays. This relies on ids growing up the stack. An id of 0 leads to one
    // plain pop.
    if (const quint64 id = from ? pageHolding(from) : 0)
        navigator.popUntil([id](const core::Navigator::Page &page) { return page.id < id; });
    else
        navigator.pop();
    core::SnackBar notice;
    notice.text = QStringLiteral("Yönetici yetkiniz olmadığı için yönetim ekranı kapatıldı");
    notice.background = core::Theme::instance().red();
    core::OverlayHost::instance().showSnackBar(notice);
}
