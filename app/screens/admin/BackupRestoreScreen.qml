import Tolvix

AdminPlaceholderPage {
    objectName: "backupRestoreScreen"
    title: "Backup & Restore"
}
