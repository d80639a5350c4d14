import QtQuick
import Tolvix

// The community activity log with its counters, filters, paging and the suspend / delete actions.
ModerationListFrame {
    objectName: "communityManagementScreen"
    title: "Topluluk Yönetimi"
    emptyText: "Topluluk kaydı bulunamadı"
    countUnit: "kayıt"
    frame: CommunityManagementScreenState { objectName: "communityState" }
}
