pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A speech bubble icon, drawn so that it needs no icon font.
Item {
    id: icon
    property color color: "black"
    implicitWidth: 24
    implicitHeight: 24

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: 0
            fillColor: icon.color
            scale: Qt.size(icon.width / 24, icon.height / 24)
            // Material's "message" glyph outline: a rounded box with a tail at the lower left.
            startX: 4; startY: 2
            PathLine { x: 20; y: 2 }
            PathArc { x: 22; y: 4; radiusX: 2; radiusY: 2 }
            PathLine { x: 22; y: 16 }
            PathArc { x: 20; y: 18; radiusX: 2; radiusY: 2 }
            PathLine { x: 6; y: 18 }
            PathLine { x: 2; y: 22 }
            PathLine { x: 2; y: 4 }
            PathArc { x: 4; y: 2; radiusX: 2; radiusY: 2 }
        }
    }
    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -icon.height * 0.08
        spacing: icon.height * 0.08
        Repeater {
            model: [0.55, 0.55, 0.35]
            Rectangle {
                required property real modelData
                width: icon.width * modelData
                height: icon.height * 0.07
                radius: height / 2
                color: "white"
                opacity: 0.9
            }
        }
    }
}
