pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Chooses the push-to-talk key: answers the stored name of the tapped option ("Space", "Ctrl",
// ...), or nothing for "İptal".
Item {
    id: dialog
    objectName: "pushToTalkKeyDialog"
    property string currentKey
    readonly property var options: [
        { name: "Space", label: "Boşluk" }, { name: "Ctrl", label: "Ctrl" }, { name: "Alt", label: "Alt" },
        { name: "Shift", label: "Shift" }, { name: "Tab", label: "Tab" }, { name: "F1", label: "F1" },
        { name: "F2", label: "F2" }, { name: "F3", label: "F3" }, { name: "F4", label: "F4" },
        { name: "`", label: "`" }
    ]
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label { text: "Bas Konuş Tuşu Seç"; font.pixelSize: 22; color: Theme.onSurface }
        Label { text: "Kullanmak istediğiniz tuşu seçin:"; color: Theme.onSurfaceVariant; Layout.fillWidth: true; wrapMode: Text.Wrap }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: dialog.options
                delegate: Rectangle {
                    id: option
                    required property var modelData
                    readonly property bool chosen: modelData.name === dialog.currentKey
                    objectName: "keyOption_" + modelData.name
                    width: optionLabel.implicitWidth + 28
                    height: 40
                    radius: 8
                    color: chosen ? Theme.primary : Theme.surfaceVariant
                    border.width: 1
                    border.color: chosen ? Theme.primary : Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.3)
                    Label {
                        id: optionLabel
                        anchors.centerIn: parent
                        text: option.modelData.label
                        font.bold: option.chosen
                        color: option.chosen ? Theme.onPrimary : Theme.onSurfaceVariant
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: OverlayHost.finish(dialog, option.modelData.name)
                    }
                }
            }
        }
        TextButton {
            objectName: "cancelButton"
            Layout.alignment: Qt.AlignRight
            text: "İptal"
            onClicked: OverlayHost.finish(dialog, undefined)
        }
    }
}
