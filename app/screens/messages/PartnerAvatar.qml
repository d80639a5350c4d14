import QtQuick
import Tolvix

// The partner's avatar left of the partner's bubble, at the bottom of the row. Only the partner's
// rows make one (the list gives it them).
Rectangle {
    required property MessageBubble row
    property alias letter: letterText.text
    parent: row
    x: 8
    y: row.bubbleRowHeight - height
    width: 28
    height: 28
    radius: 14
    color: Theme.primaryContainer
    Text {
        id: letterText
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.onPrimaryContainer
    }
}
