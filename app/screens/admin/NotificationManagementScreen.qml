import Tolvix

AdminPlaceholderPage {
    objectName: "notificationManagementScreen"
    title: "Bildirim Yönetimi"
}
