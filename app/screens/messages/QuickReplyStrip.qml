pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Tolvix

// The quick replies above the messages: emoji chips first, then text chips. The row is one Tab
// stop: the arrow keys mark a chip and Enter or Space sends it.
ListView {
    id: strip
    objectName: "quickReplies"
    property var replies: []
    signal replyChosen(string reply)
    activeFocusOnTab: true
    currentIndex: 0
    // The marked chip stays in sight as the arrows move the mark.
    highlightFollowsCurrentItem: true
    highlightMoveDuration: 0
    Keys.onReturnPressed: chooseCurrent()
    Keys.onEnterPressed: chooseCurrent()
    Keys.onSpacePressed: chooseCurrent()
    function chooseCurrent() {
        if (currentIndex >= 0 && currentIndex < replies.length)
            replyChosen(replies[currentIndex])
    }
    visible: replies.length > 0
    orientation: ListView.Horizontal
    spacing: 8
    leftMargin: 8
    rightMargin: 8
    clip: true
    model: replies
    delegate: Rectangle {
        id: chip
        required property string modelData
        required property int index
        objectName: "quickReply_" + index
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        height: 32
        radius: 16
        color: Theme.surfaceVariant
        border.color: Theme.outlineVariant
        // The emoji chips in colour, as pictures the image cache keeps from one opening
        // to the next (the text font has monochrome emoji of its own).
        readonly property bool emoji: index < 6
        // As tall as the text chips' line (the picture fills its square). From the font as
        // set: the fontInfo of a Label that holds no text is never brought up to date.
        readonly property int emojiSide: Math.round(chipText.font.pixelSize * 1.2)
        width: (emoji ? emojiSide : chipText.implicitWidth) + 24
        Image {
            objectName: "quickReplyEmoji"
            visible: chip.emoji
            anchors.centerIn: parent
            width: chip.emojiSide
            height: chip.emojiSide
            sourceSize.width: chip.emojiSide * 2
            sourceSize.height: chip.emojiSide * 2
            source: chip.emoji ? "image://emoji/" + encodeURIComponent(chip.modelData) : ""
        }
        Label {
            id: chipText
            objectName: "quickReplyText"
            visible: !chip.emoji
            anchors.centerIn: parent
            text: chip.emoji ? "" : chip.modelData
            textFormat: Text.PlainText
            color: Theme.onSurfaceVariant
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: strip.replyChosen(chip.modelData)
        }
        FocusMark {
            objectName: "quickReplyMark"
            control: null
            anchors.margins: -3
            radius: chip.radius + 3
            marksList: strip.activeFocus && chip.ListView.isCurrentItem
        }
    }
}
