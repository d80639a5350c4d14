import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The question before an unban or a delete. The verb waits for the call's answer: the screen
// closes the dialog when it succeeds and leaves it open (with a snack bar) when it fails.
Item {
    id: dialog
    objectName: "userActionDialog"
    property var screenState: null
    property string action          // "unban" or "delete"
    property string title
    property string message
    property string warning         // red bold line under the message; a warning icon comes with it
    property string verb
    property bool destructive: false
    readonly property bool running: !!screenState && screenState.actionRunning

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 22
            color: Theme.onSurface
        }
        MaterialIcon {
            visible: dialog.warning.length > 0
            Layout.alignment: Qt.AlignHCenter
            name: "warning"
            size: 64
            color: Theme.redInk
        }
        Label {
            objectName: "dialogMessage"
            Layout.fillWidth: true
            text: dialog.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.onSurfaceVariant
        }
        Label {
            visible: dialog.warning.length > 0
            Layout.fillWidth: true
            text: dialog.warning
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.bold: true
            color: Theme.redInk
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton {
                objectName: "cancelButton"
                text: "İptal"
                onClicked: OverlayHost.finish(dialog, null)
            }
            FilledButton {
                objectName: "actionConfirmButton"
                text: dialog.verb
                fillColor: dialog.destructive ? Theme.redFill : Theme.primary
                textColor: dialog.destructive ? "white" : Theme.onPrimary
                enabled: !!dialog.screenState && !dialog.running
                onClicked: dialog.action === "delete" ? dialog.screenState.confirmDelete() : dialog.screenState.confirmUnban()
            }
        }
    }
}
