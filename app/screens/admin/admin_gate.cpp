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
    if (!page)
        co_return false;
    if (!admin) {
        core::log(QStringLiteral("❌ %1 closed: the signed-in user is not an administrator").arg(pageName));
        closeWithoutAdminRights();
    }
    co_return admin;
}

void closeWithoutAdminRights()
{
    core::Navigator::instance().pop();
    core::SnackBar notice;
    notice.text = QStringLiteral("Yönetici yetkiniz olmadığı için yönetim ekranı kapatıldı");
    notice.background = core::Theme::instance().red();
    core::OverlayHost::instance().showSnackBar(notice);
}
