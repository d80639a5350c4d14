import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The current snack bar of OverlayHost: along the bottom edge, or floating above it; beside an open
// sheet or dialog, above its dimmed barrier.
Item {
    id: view
    objectName: "snackBar"
    visible: OverlayHost.snackBarVisible
    height: bar.height + (OverlayHost.snackBarFloating ? 10 : 0)

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: OverlayHost.snackBarFloating ? 15 : 0
        anchors.rightMargin: OverlayHost.snackBarFloating ? 15 : 0
        height: Math.max(48, row.implicitHeight + 28)
        radius: OverlayHost.snackBarFloating ? 4 : 0
        color: OverlayHost.snackBarBackground

        // Over an open sheet or dialog, a click on the bar is not a click on the barrier beside the
        // overlay (which would close it).
        MouseArea {
            anchors.fill: parent
            enabled: OverlayHost.overlays.length > 0
        }

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            Label {
                objectName: "snackBarText"
                Layout.fillWidth: true
                text: OverlayHost.snackBarText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: OverlayHost.snackBarTextColor
                font.pixelSize: 14
            }
            TextButton {
                objectName: "snackBarAction"
                visible: OverlayHost.snackBarActionLabel.length > 0
                text: OverlayHost.snackBarActionLabel
                textColor: OverlayHost.snackBarActionColor
                onClicked: OverlayHost.triggerSnackBarAction()
            }
        }
    }
}
