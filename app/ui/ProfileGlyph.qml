import QtQuick
import QtQuick.Shapes

// Line icons of the profile pages (camera, person, gallery, delete, calendar, info), drawn so that
// they need no icon font.
Item {
    id: glyph
    property string name
    property color color: "black"
    property real lineWidth: 2
    implicitWidth: 24
    implicitHeight: 24

    readonly property var paths: ({
        camera: "M3,8 L8,8 L9.5,5 L14.5,5 L16,8 L21,8 L21,19 L3,19 Z M15.5,13 A3.5,3.5 0 1,1 8.5,13 A3.5,3.5 0 1,1 15.5,13",
        person: "M16,8 A4,4 0 1,1 8,8 A4,4 0 1,1 16,8 M4,21 Q4,14 12,14 Q20,14 20,21",
        gallery: "M3,4 L21,4 L21,20 L3,20 Z M5,17 L10,11 L13,15 L15,13 L19,17 M17.5,8 A1.5,1.5 0 1,1 14.5,8 A1.5,1.5 0 1,1 17.5,8",
        delete: "M4,6 L20,6 M9,6 L9,4 L15,4 L15,6 M6,6 L7,21 L17,21 L18,6 M10,10 L10,17 M14,10 L14,17",
        calendar: "M3,5 L21,5 L21,21 L3,21 Z M3,10 L21,10 M8,3 L8,7 M16,3 L16,7",
        info: "M21,12 A9,9 0 1,1 3,12 A9,9 0 1,1 21,12 M12,11 L12,17 M12,7.5 L12,7.6"
    })

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: glyph.color
            strokeWidth: glyph.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            scale: Qt.size(glyph.width / 24, glyph.height / 24)
            PathSvg { path: glyph.paths[glyph.name] || "" }
        }
    }
}
