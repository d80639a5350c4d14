import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// An edit on a moderation log card: the old and the new contents side by side, each side only
// where the entry has it.
RowLayout {
    id: edit
    objectName: "editRow"
    required property var block
    spacing: 12
    ColumnLayout {
        visible: edit.block.hasOld
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        spacing: 2
        Label { text: "Eski İçerik:"; font.pixelSize: 12; font.bold: true; color: Theme.secondaryText }
        Label {
            Layout.fillWidth: true
            text: ShownText.block(edit.block.oldText)
            clip: true
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.greyInk
        }
    }
    ColumnLayout {
        visible: edit.block.hasNew
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        spacing: 2
        Label { text: "Yeni İçerik:"; font.pixelSize: 12; font.bold: true; color: Theme.secondaryText }
        Label {
            Layout.fillWidth: true
            text: ShownText.block(edit.block.newText)
            clip: true
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.onSurface
        }
    }
}
