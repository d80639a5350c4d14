pragma ComponentBehavior: Bound

import QtQuick
import Tolvix

// The emoji grid under the messages. While it holds the keyboard the arrow keys move a mark over
// its emoji and Enter or Space puts the marked one into the message; every other key goes on to
// the input (and takes the mark away, so that Enter sends and Space is a space again).
FocusScope {
    id: panel
    property var emojis: []
    property Item typingTarget
    signal emojiChosen(string emoji)
    // The emoji the arrow keys reached, or -1 while the keys go to the input.
    property int markedIndex: -1
    readonly property int columns: 8
    Keys.forwardTo: typingTarget ? [typingTarget] : []
    onActiveFocusChanged: if (!activeFocus) markedIndex = -1

    function moveMark(key: int): bool {
        let index = markedIndex
        if (index < 0)
            index = 0
        else if (key === Qt.Key_Left)
            index = index % columns > 0 ? index - 1 : index
        else if (key === Qt.Key_Right)
            index = index % columns < columns - 1 && index + 1 < emojis.length ? index + 1 : index
        else if (key === Qt.Key_Up)
            index = index >= columns ? index - columns : index
        else
            index = index + columns < emojis.length ? index + columns : index
        markedIndex = index
        grid.positionViewAtIndex(index, GridView.Contain)
        return true
    }

    GridView {
        id: grid
        anchors.fill: parent
        focus: true
        clip: true
        // The arrow keys are the panel's (below), not the view's own.
        keyNavigationEnabled: false
        cellWidth: width / panel.columns
        cellHeight: Math.min(cellWidth, 250 / 4)
        model: panel.emojis
        Keys.onPressed: event => {
            const arrow = event.key === Qt.Key_Left || event.key === Qt.Key_Right
                || event.key === Qt.Key_Up || event.key === Qt.Key_Down
            const choose = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
            if (event.modifiers === Qt.NoModifier && arrow) {
                event.accepted = panel.moveMark(event.key)
            } else if (panel.markedIndex >= 0 && choose && !(event.modifiers & Qt.ShiftModifier)) {
                panel.emojiChosen(panel.emojis[panel.markedIndex])
                event.accepted = true
            } else {
                // Not accepted: the key goes on to the panel, which hands it to the input.
                panel.markedIndex = -1
            }
        }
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
                onClicked: panel.emojiChosen(emojiCell.modelData)
            }
        }

        // Placed by the marked index (its cell may not be made yet, out of sight).
        FocusMark {
            objectName: "emojiMark"
            readonly property int index: panel.markedIndex
            control: null
            anchors.fill: undefined
            parent: grid.contentItem
            x: (index % panel.columns) * grid.cellWidth + 2
            y: Math.floor(index / panel.columns) * grid.cellHeight + 2
            width: grid.cellWidth - 4
            height: grid.cellHeight - 4
            marksList: index >= 0 && grid.activeFocus
        }
    }
}
