import Tolvix

AdminPlaceholderPage {
    objectName: "securityManagementScreen"
    title: "Güvenlik Yönetimi"
}
