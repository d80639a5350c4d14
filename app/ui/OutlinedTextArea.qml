import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A multi-line field in a rounded frame, its hint and text kept off the frame by an inner margin
// (the style's own area is an underlined one with no side padding). The frame turns the primary
// colour, and thicker, while the field has the focus. Tab and Shift+Tab move the focus on, as in
// a one-line field, and type nothing. Every multi-line field is one of these (or a GrowingTextArea).
TextArea {
    id: area
    property real radius: 6
    // The frame's colour while the field has the focus.
    property color focusColor: Theme.primary
    Keys.onTabPressed: KeyboardFocus.moveFocus(area, true)
    Keys.onBacktabPressed: KeyboardFocus.moveFocus(area, false)
    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    background: Rectangle {
        objectName: "areaFrame"
        implicitWidth: 120
        radius: area.radius
        color: "transparent"
        border.width: area.activeFocus ? 2 : 1
        border.color: area.activeFocus ? area.focusColor : Theme.outline
    }
}
