import QtQuick
import QtQuick.Templates as T
import Tolvix

// The mark of a control that has the keyboard focus from Tab or the arrow keys: a ring just
// inside its edges (the style's own sign of it is a faint tint, and none under the software
// renderer). The ring is two-tone, the primary colour round a surface-coloured line, so that it
// shows on a bar or a button filled with the primary colour as on a page. Put one inside the control.
Rectangle {
    id: mark
    objectName: "focusMark"
    // (The templates' Control: the style's controls, such as ItemDelegate and ComboBox, are no
    // kind of the style's own Control type.)
    property T.Control control: parent as T.Control
    anchors.fill: parent
    anchors.margins: 2
    radius: 6
    z: 10
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    // Set while the mark is round a list Tab reached (a list tells no focus reason of its own).
    property bool marksList: false
    visible: mark.control !== null ? mark.control.visualFocus : mark.marksList

    Rectangle {
        anchors.fill: parent
        anchors.margins: mark.border.width
        radius: Math.max(0, mark.radius - mark.border.width)
        color: "transparent"
        border.width: 1
        border.color: Theme.surface
    }
}
