pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The profile's more menu: answers "share" or "qr".
Item {
    id: sheet
    objectName: "profileMoreSheet"
    implicitHeight: column.implicitHeight + 32
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 16
        spacing: 0
        Repeater {
            model: [{ icon: "share", text: "Profili Paylaş", answer: "share" },
                    { icon: "qr_code", text: "QR Kod", answer: "qr" }]
            SheetRow {
                id: entry
                required property var modelData
                Layout.fillWidth: true
                implicitHeight: 56
                onClicked: OverlayHost.finish(sheet, modelData.answer)
                contentItem: RowLayout {
                    spacing: 24
                    MaterialIcon { name: entry.modelData.icon; color: Theme.onSurfaceVariant }
                    Label { text: entry.modelData.text; font.pixelSize: 16; color: Theme.onSurface; Layout.fillWidth: true }
                }
            }
        }
    }
}
