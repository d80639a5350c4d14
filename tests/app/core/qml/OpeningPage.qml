import QtQuick
import Tolvix

// A page with a button that opens a screen by its type name, as the application's views do.
Rectangle {
    property string opens: "NoSuchScreen"
    color: "white"
    MouseArea {
        objectName: "openButton"
        anchors.fill: parent
        onClicked: Navigator.pushType(parent.opens)
    }
}
