import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A question with "İptal" and a verb. The verb is red when it destroys or leaves something.
// Its result (OverlayHost.confirm) is true for the verb, false for "İptal", null when dismissed.
Item {
    id: dialog
    objectName: "confirmationDialog"
    property string title
    property string message
    property string verb: "Tamam"
    property bool destructive: false
    property string cancelLabel: "İptal"
    DialogScope.defaultButton: verbButton

    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            visible: dialog.title.length > 0
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 24
            color: Theme.onSurface
        }
        Label {
            objectName: "dialogMessage"
            Layout.fillWidth: true
            visible: dialog.message.length > 0
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.onSurfaceVariant
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton {
                objectName: "cancelButton"
                text: dialog.cancelLabel
                onClicked: OverlayHost.finish(dialog, false)
            }
            TextButton {
                id: verbButton
                objectName: "verbButton"
                text: dialog.verb
                textColor: dialog.destructive ? Theme.redInk : Theme.primary
                onClicked: OverlayHost.finish(dialog, true)
            }
        }
    }
}
