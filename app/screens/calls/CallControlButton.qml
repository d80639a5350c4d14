import QtQuick
import QtQuick.Controls
import Tolvix

// A round call control: an icon in a circle with a white border. An active button has a light
// translucent background, an inactive one a dark translucent background; fillColor overrides both.
// Tab reaches it, a white ring around it marks it then, and Space or Enter presses it.
AbstractButton {
    id: button
    property string glyph
    property int diameter: 60
    property int iconSize: 28
    property bool active: false
    property color fillColor: "transparent"
    property real borderWidth: 2

    implicitWidth: diameter
    implicitHeight: diameter
    hoverEnabled: true
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    background: Rectangle {
        radius: width / 2
        color: button.fillColor.a > 0 ? button.fillColor
             : button.active ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(0, 0, 0, 0.3)
        border.width: button.borderWidth
        border.color: Qt.rgba(1, 1, 1, button.hovered ? 0.9 : 0.6)
        opacity: button.pressed ? 0.75 : 1
    }
    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            name: button.glyph
            size: button.iconSize
            color: "white"
        }
    }
    // Round like the button, just outside its border: it reads on the gradient, the live picture
    // and the red fill alike.
    FocusMark {
        anchors.margins: -4
        radius: width / 2
        border.color: "white"
    }
}
