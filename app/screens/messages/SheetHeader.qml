import QtQuick
import QtQuick.Controls
import Tolvix

// The coloured band at the top of the messages area's sheets: close button, centred title and an
// optional text action at the right (white, half-transparent while disabled).
Rectangle {
    id: band
    property string title
    property string actionText
    property bool actionEnabled: true
    property string actionName: "sheetAction"
    signal closeClicked()
    signal actionClicked()
    implicitHeight: 60
    // White text needs the deep shade of the primary colour in the dark theme.
    color: Theme.dark ? Theme.primaryContainer : Theme.primary
    radius: 20

    // Square the lower corners.
    Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 20; color: band.color }

    ToolButton {
        id: closeButton
        objectName: "sheetClose"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        contentItem: MaterialIcon { name: "close"; color: "white" }
        onClicked: band.closeClicked()
    }
    Label {
        anchors.centerIn: parent
        text: band.title
        color: "white"
        font.bold: true
        font.pixelSize: 18
    }
    TextButton {
        objectName: band.actionName
        visible: band.actionText.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: band.actionText
        enabled: band.actionEnabled
        textColor: "white"
        disabledTextColor: Qt.rgba(1, 1, 1, 0.5)
        onClicked: band.actionClicked()
    }
}
