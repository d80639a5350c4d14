import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A one-line field in the rounded frame of OutlinedTextArea. A one-line field is a TextField, never
// a TextArea without wrapping: only the TextField scrolls its text sideways to keep the cursor in
// view as the text grows past its width.
TextField {
    id: field
    property real radius: 6
    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    background: Rectangle {
        objectName: "fieldFrame"
        implicitWidth: 120
        implicitHeight: 48
        radius: field.radius
        color: "transparent"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.primary : Theme.outline
    }
}
