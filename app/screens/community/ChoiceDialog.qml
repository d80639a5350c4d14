pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A title and rows of choices (icon, title, subtitle); a row answers its value, "İptal" nothing.
// Enter on a focused row chooses it; Enter elsewhere is "İptal", which chooses nothing.
Item {
    id: dialog
    objectName: "choiceDialog"
    DialogScope.defaultButton: dialog.showCancel ? cancelButton : null
    property var screenState: null
    property string title
    property var rows: []
    property bool showCancel: true
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        Label { text: dialog.title; font.pixelSize: 20; font.bold: true; color: Theme.onSurface; visible: text.length > 0 }
        Repeater {
            model: dialog.rows
            delegate: SheetRow {
                id: choice
                required property var modelData
                objectName: "choice_" + modelData.value
                Layout.fillWidth: true
                contentItem: RowLayout {
                    spacing: 12
                    MaterialIcon { objectName: "choiceIcon"; visible: choice.modelData.icon !== ""; name: choice.modelData.icon; color: choice.modelData.colour ? Theme[choice.modelData.colour] : Theme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 0
                        Label { objectName: "choiceTitle"; Layout.fillWidth: true; text: choice.modelData.title; wrapMode: Text.Wrap; color: Theme.onSurface; font.pixelSize: 15 }
                        Label { Layout.fillWidth: true; visible: (choice.modelData.subtitle || "") !== ""; text: choice.modelData.subtitle || ""; wrapMode: Text.Wrap; color: Theme.secondaryText; font.pixelSize: 12 }
                    }
                }
                onClicked: OverlayHost.finish(dialog, modelData.value)
            }
        }
        TextButton {
            id: cancelButton
            visible: dialog.showCancel
            Layout.alignment: Qt.AlignRight
            objectName: "cancelButton"
            text: "İptal"
            onClicked: OverlayHost.finish(dialog, null)
        }
    }
}
