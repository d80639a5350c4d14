import Tolvix

AdminPlaceholderPage {
    objectName: "systemSettingsScreen"
    title: "Sistem Ayarları"
}
