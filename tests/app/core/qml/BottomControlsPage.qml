import QtQuick
import QtQuick.Controls
import Tolvix

// A page for the snack bar tests: a list of rows above a bar with a text field and an action
// button standing over the list's lower end.
Rectangle {
    id: page
    color: "white"
    ListView {
        anchors.fill: parent
        anchors.bottomMargin: bottomBar.height
        model: 40
        delegate: Button { objectName: "row" + index; width: ListView.view.width; height: 48; text: "Satır " + index }
    }
    RoundButton {
        objectName: "actionButton"
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        anchors.margins: 16
        width: 56
        height: 56
    }
    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 56
        color: "#eeeeee"
        TextField { objectName: "bottomField"; anchors.fill: parent; anchors.margins: 8 }
    }
}
