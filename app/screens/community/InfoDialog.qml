import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A notice: a title, lines of text and disabled choices of which the first is selected; "Tamam".
Item {
    id: dialog
    objectName: "infoDialog"
    property string title
    property string heading
    property string message
    property string note
    property var radios: []
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 40
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        Label { text: dialog.title; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        Label { visible: dialog.heading.length > 0; text: dialog.heading; font.bold: true; color: Theme.onSurface }
        Label { visible: dialog.message.length > 0; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: dialog.message; color: Theme.onSurface }
        Label { visible: dialog.note.length > 0; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: dialog.note; font.pixelSize: 12; color: Theme.secondaryText }
        Repeater {
            model: dialog.radios
            delegate: RadioDelegate {
                id: radio
                required property var modelData
                required property int index
                Layout.fillWidth: true
                enabled: false
                checked: index === 0
                contentItem: ColumnLayout {
                    Label { text: radio.modelData.title; color: Theme.onSurface }
                    Label { text: radio.modelData.subtitle; font.pixelSize: 12; color: Theme.secondaryText }
                }
            }
        }
        TextButton { Layout.alignment: Qt.AlignRight; objectName: "okButton"; text: "Tamam"; onClicked: OverlayHost.finish(dialog, true) }
    }
}
