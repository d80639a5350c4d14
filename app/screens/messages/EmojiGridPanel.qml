pragma ComponentBehavior: Bound

import QtQuick

// The emoji grid under the messages. It hands the keys typed while it holds the keyboard on to the
// input.
GridView {
    id: grid
    property var emojis: []
    property Item typingTarget
    signal emojiChosen(string emoji)
    clip: true
    cellWidth: width / 8
    cellHeight: Math.min(cellWidth, 250 / 4)
    model: emojis
    Keys.forwardTo: typingTarget ? [typingTarget] : []
    delegate: Item {
        id: emojiCell
        required property string modelData
        required property int index
        objectName: "emoji_" + index
        width: grid.cellWidth
        height: grid.cellHeight
        Text {
            anchors.centerIn: parent
            text: emojiCell.modelData
            textFormat: Text.PlainText
            font.family: "Noto Color Emoji"
            font.pixelSize: Math.min(parent.height * 0.55, 30)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: grid.emojiChosen(emojiCell.modelData)
        }
    }
}
