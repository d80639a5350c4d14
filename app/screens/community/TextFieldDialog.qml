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
    DialogScope.defaultButton: confirmButton
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 40
    // The text of the field shown: one line or several (read when asked: an area's text changes
    // as its document is edited).
    function fieldText(): string {
        return dialog.lines === 1 ? lineField.text : areaField.text
    }

    function confirm() {
        if (!dialog.allowBlank && dialog.fieldText().trim().length === 0)
            return
        OverlayHost.finish(dialog, dialog.fieldText())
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
        // One line is a TextField, which keeps its cursor in view; more lines wrap in an area.
        OutlinedTextField {
            id: lineField
            // Only the field shown carries the name.
            objectName: visible ? "dialogField" : ""
            visible: dialog.lines === 1
            Layout.fillWidth: true
            text: dialog.text
            placeholderText: dialog.hint
            leftPadding: dialog.icon.length > 0 ? 40 : 12
            MaterialIcon { visible: dialog.icon.length > 0; x: 10; anchors.verticalCenter: parent.verticalCenter; name: dialog.icon; color: Theme.secondaryText }
            FieldRule.maximumLength: dialog.maxLength
            FieldRule.singleLine: true
        }
        OutlinedTextArea {
            id: areaField
            objectName: visible ? "dialogField" : ""
            visible: dialog.lines > 1
            Layout.fillWidth: true
            // As many lines as asked for, no more.
            Layout.preferredHeight: Math.max(implicitHeight, dialog.lines * 20 + topPadding + bottomPadding)
            text: dialog.text
            placeholderText: dialog.hint
            wrapMode: TextEdit.Wrap
            leftPadding: dialog.icon.length > 0 ? 40 : 12
            MaterialIcon { visible: dialog.icon.length > 0; x: 10; anchors.verticalCenter: parent.verticalCenter; name: dialog.icon; color: Theme.secondaryText }
            FieldRule.maximumLength: dialog.maxLength
        }
        Label { visible: dialog.maxLength > 0; Layout.alignment: Qt.AlignRight; text: (dialog.lines === 1 ? lineField.length : areaField.length) + "/" + dialog.maxLength; font.pixelSize: 11; color: Theme.secondaryText }
        Label { visible: dialog.note.length > 0; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: dialog.note; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.secondaryText }
        CheckBox { visible: dialog.checkLabel.length > 0; text: dialog.checkLabel }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton { id: confirmButton; objectName: "confirmButton"; text: dialog.confirmLabel; onClicked: dialog.confirm() }
        }
    }
}
