import QtQuick
import Tolvix

// An own message's delivery mark after its time: sent, delivered, read in blue, failed in red with
// the failure on hovering it. Only own rows make one (the list gives it them); the partner's rows
// have the avatar instead.
MaterialIcon {
    id: mark
    required property MessageBubble row
    objectName: "statusMark"
    parent: row.timeArea
    x: Math.round(row.timeWidth + 4)
    y: Math.round((row.timeArea.height - height) / 2)
    size: row.markSize
    name: row.status === Conversations.Sent ? "done"
        : row.status === Conversations.Delivered || row.status === Conversations.Read ? "done_all"
        : row.status === Conversations.Failed ? "error_outline" : "schedule"
    // Drawn on the bubble's own colour: read in blue, failed in red, otherwise the content colour
    // a little muted; each in the shade of it that reads there.
    color: Theme.readableShade(row.status === Conversations.Read ? Theme.blue
        : row.status === Conversations.Failed ? Theme.red
        : Qt.tint(row.bubbleColor, Qt.rgba(row.contentColor.r, row.contentColor.g, row.contentColor.b, 0.7)),
        row.bubbleColor)
    // Only a failed message gets the hover and the tooltip with the failure.
    Loader {
        active: mark.row.status === Conversations.Failed
        anchors.fill: parent
        source: "FailureTip.qml"
        onLoaded: (item as FailureTip).failure = Qt.binding(() => mark.row.failure)
    }
}
