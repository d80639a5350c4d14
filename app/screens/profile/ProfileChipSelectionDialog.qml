pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// One checkbox per option; toggling one answers that option at once (each opening changes one item).
Item {
    id: dialog
    objectName: "profileChipSelectionDialog"
    property string title
    property var options: []
    property var selected: []
    implicitWidth: 360
    implicitHeight: Math.min(560, column.implicitHeight + 48)
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8
        Label { text: dialog.title; font.pixelSize: 22; color: Theme.onSurface }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: optionColumn.implicitHeight
            clip: true
            ColumnLayout {
                id: optionColumn
                width: parent.width
                spacing: 0
                Repeater {
                    model: dialog.options
                    CheckBox {
                        required property string modelData
                        text: modelData
                        checked: dialog.selected.indexOf(modelData) >= 0
                        onClicked: OverlayHost.finish(dialog, modelData)
                    }
                }
            }
        }
        TextButton {
            Layout.alignment: Qt.AlignRight
            text: "Kapat"
            onClicked: OverlayHost.finish(dialog, null)
        }
    }
}
