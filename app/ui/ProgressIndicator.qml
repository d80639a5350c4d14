import QtQuick
import QtQuick.Shapes
import Tolvix

// The circular progress indicator, in the theme's primary colour unless told otherwise: an arc
// that turns while it grows and shrinks. Drawn as a shape, so every renderer shows it (the
// style's own indicator is a texture that Qt Quick's software renderer leaves blank).
Item {
    id: indicator
    property color color: Theme.primary
    property int size: 36
    property bool running: visible
    // The arc's length in degrees, 40 to 270 while it runs.
    property real sweep: 270
    implicitWidth: size
    implicitHeight: size

    Shape {
        id: arc
        objectName: "progressArc"
        anchors.centerIn: parent
        width: Math.min(indicator.width, indicator.height)
        height: width
        ShapePath {
            strokeColor: indicator.color
            strokeWidth: Math.max(2, arc.width / 10)
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: arc.width / 2
                centerY: arc.height / 2
                radiusX: (arc.width - Math.max(2, arc.width / 10)) / 2
                radiusY: radiusX
                startAngle: -90
                sweepAngle: indicator.sweep
            }
        }
        NumberAnimation on rotation {
            running: indicator.running
            from: 0
            to: 360
            duration: 1333
            loops: Animation.Infinite
        }
    }
    SequentialAnimation {
        running: indicator.running
        loops: Animation.Infinite
        NumberAnimation { target: indicator; property: "sweep"; from: 40; to: 270; duration: 666; easing.type: Easing.InOutQuad }
        NumberAnimation { target: indicator; property: "sweep"; from: 270; to: 40; duration: 666; easing.type: Easing.InOutQuad }
    }
}
