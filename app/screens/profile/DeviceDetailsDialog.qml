import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A device's details: label and value rows, and "Kapat".
Item {
    id: dialog
    objectName: "deviceDetailsDialog"
    property string title
    property var rows: []
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8
        Label { text: dialog.title; textFormat: Text.PlainText; font.pixelSize: 22; color: Theme.onSurface; Layout.bottomMargin: 8 }
        Repeater {
            model: dialog.rows
            RowLayout {
                id: row
                required property var modelData
                Layout.fillWidth: true
                spacing: 8
                Label { text: row.modelData[0] + ":"; font.bold: true; color: Theme.onSurface; Layout.preferredWidth: 110 }
                Label { text: String(row.modelData[1]); textFormat: Text.PlainText; wrapMode: Text.WrapAnywhere; color: Theme.onSurface; Layout.fillWidth: true }
            }
        }
        TextButton { text: "Kapat"; Layout.alignment: Qt.AlignRight; onClicked: OverlayHost.finish(dialog, null) }
    }
}
