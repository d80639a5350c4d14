import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A titled dialog with one text field; the confirming button answers the text as typed, and does
// nothing while it is blank unless blanks are allowed.
Item {
    id: dialog
    objectName: "textFieldDialog"
    property var screenState: null
    property string title
    property string label
    property string hint
    property string text
    property string icon
    property string note
    property string checkLabel
    property int maxLength: 0
    property int lines: 1
    property bool allowBlank: false
    property string confirmLabel: "Tamam"
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 40

    function confirm() {
        if (!dialog.allowBlank && field.text.trim().length === 0)
            return
        OverlayHost.finish(dialog, field.text)
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label { text: dialog.title; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        // The field's label stays above it: a placeholder alone vanishes once there is text.
        Label {
            objectName: "dialogFieldLabel"
            visible: dialog.label.length > 0
            Layout.fillWidth: true
            text: dialog.label
            font.pixelSize: 12
            color: Theme.secondaryText
        }
        OutlinedTextArea {
            id: field
            objectName: "dialogField"
            Layout.fillWidth: true
            // As many lines as asked for, no more: a one-line name is one line tall.
            Layout.preferredHeight: Math.max(implicitHeight, dialog.lines * 20 + topPadding + bottomPadding)
            text: dialog.text
            placeholderText: dialog.hint
            wrapMode: dialog.lines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
            leftPadding: dialog.icon.length > 0 ? 40 : 12
            MaterialIcon { visible: dialog.icon.length > 0; x: 10; anchors.verticalCenter: parent.verticalCenter; name: dialog.icon; color: Theme.secondaryText }
            FieldRule.maximumLength: dialog.maxLength
            FieldRule.singleLine: dialog.lines === 1
            Keys.onReturnPressed: event => { if (dialog.lines === 1) dialog.confirm(); else event.accepted = false }
        }
        Label { visible: dialog.maxLength > 0; Layout.alignment: Qt.AlignRight; text: field.text.length + "/" + dialog.maxLength; font.pixelSize: 11; color: Theme.secondaryText }
        Label { visible: dialog.note.length > 0; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: dialog.note; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.secondaryText }
        CheckBox { visible: dialog.checkLabel.length > 0; text: dialog.checkLabel }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton { objectName: "confirmButton"; text: dialog.confirmLabel; onClicked: dialog.confirm() }
        }
    }
}
