pragma ComponentBehavior: Bound
import QtQuick

// A soft shadow under a rounded shape, drawn as a few widening translucent outlines. Every
// renderer draws it, where blurred shadows need shaders. Fill it over the shape, below it:
//
//   SoftShadow { anchors.fill: pill; radius: pill.radius; z: -1 }
Item {
    id: shadow
    property real radius: 0
    property real offsetY: 2
    property int spread: 4        // how far past the shape the shadow reaches, in pixels
    property real strength: 0.2   // its opacity right under the shape's edge
    property color color: "black"

    Repeater {
        model: shadow.spread
        Rectangle {
            required property int index
            readonly property real grow: index + 1
            x: -grow
            y: shadow.offsetY - grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.radius + grow
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, shadow.strength / shadow.spread)
        }
    }
}
