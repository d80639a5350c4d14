pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A message with a title and one or two buttons; every button only closes it.
Item {
    id: dialog
    objectName: "profileInfoDialog"
    property string title
    property string text
    property var buttons: ["Tamam"]
    property int destructiveIndex: -1
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label {
            text: dialog.title
            textFormat: Text.PlainText
            font.pixelSize: 22
            color: Theme.onSurface
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        Label {
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                model: dialog.buttons
                TextButton {
                    required property string modelData
                    required property int index
                    text: modelData
                    textColor: index === dialog.destructiveIndex ? Theme.redInk : Theme.primary
                    onClicked: OverlayHost.finish(dialog, index)
                }
            }
        }
    }
}
