import QtQuick
import Tolvix

// The frame every kind of chat message shares: own messages on the right in the primary colour
// with their delivery mark, the partner's on the left behind the partner's avatar, the time under
// the content. Each kind of message (TextMessage, MediaMessage, ...) puts its content inside and
// says how large it is.
// Placed by hand rather than by layouts: a chat opens with dozens of these at once, and each
// layout costs more to build and settle than the few bindings below.
Item {
    id: row
    required property string messageId
    required property bool isMe
    required property string time
    required property int status // a Conversations.DeliveryStatus
    required property string failure
    property string contactAvatar
    property real maxBubbleWidth: width * 0.75
    // The widest the content may be, and what the content takes (set by the kind of message).
    readonly property real maxContentWidth: maxBubbleWidth - 24
    property real contentWidth: 0
    property real contentHeight: 0
    default property alias content: contentArea.data

    // White on the primary colour of the light theme; the dark theme's primary is light, so its
    // own text colour keeps own messages readable there.
    readonly property color contentColor: isMe ? Theme.onPrimary : Theme.onSurfaceVariant
    readonly property color bubbleColor: bubble.color
    objectName: "bubble_" + messageId

    // The row's height: the bubble, or the partner's avatar where that is taller; both sit at
    // the bottom of the row.
    readonly property real bubbleRowHeight: Math.max(row.isMe ? 0 : 28, bubble.height)
    implicitHeight: bubbleRowHeight + 4
    height: implicitHeight

    Rectangle {
        visible: !row.isMe
        x: 8
        y: row.bubbleRowHeight - height
        width: 28
        height: 28
        radius: 14
        color: Theme.primaryContainer
        Text {
            anchors.centerIn: parent
            text: row.isMe ? "" : row.contactAvatar
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.onPrimaryContainer
        }
    }

    Rectangle {
        id: bubble
        objectName: "bubbleBox"
        // The content's width, up to the widest a bubble's content may be, or the time row's.
        readonly property real innerWidth: Math.max(Math.min(row.maxContentWidth, row.contentWidth), timeRow.implicitWidth)
        x: row.isMe ? row.width - 8 - width : 8 + 28 + 6
        y: row.bubbleRowHeight - height
        // Whole pixels, as a layout would place it.
        width: Math.ceil(Math.min(row.maxBubbleWidth, innerWidth + 24))
        height: Math.round(row.contentHeight + 4 + timeRow.height) + 16
        radius: 16
        color: row.isMe ? Theme.primary : Theme.surfaceVariant

        // The nearly square corner on the sender's side.
        Rectangle {
            width: 16
            height: 16
            radius: 3
            color: bubble.color
            anchors.bottom: parent.bottom
            anchors.left: row.isMe ? undefined : parent.left
            anchors.right: row.isMe ? parent.right : undefined
        }

        Item {
            id: contentArea
            x: 12
            y: 8
            width: bubble.width - 24
            height: row.contentHeight
        }

        Item {
            id: timeRow
            x: Math.round(12 + contentArea.width - width)
            y: 8 + row.contentHeight + 4
            implicitWidth: timeText.implicitWidth + (row.isMe ? 4 + mark.width : 0)
            width: Math.ceil(implicitWidth)
            height: Math.max(timeText.implicitHeight, row.isMe ? mark.height : 0)
            Text {
                id: timeText
                objectName: "bubbleTime"
                y: Math.round((timeRow.height - height) / 2)
                text: row.time
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: row.contentColor
            }
            MaterialIcon {
                id: mark
                objectName: "statusMark"
                visible: row.isMe
                x: Math.round(timeText.implicitWidth + 4)
                y: Math.round((timeRow.height - height) / 2)
                size: 14
                name: !row.isMe ? "" : row.status === Conversations.Sent ? "done"
                    : row.status === Conversations.Delivered || row.status === Conversations.Read ? "done_all"
                    : row.status === Conversations.Failed ? "error_outline" : "schedule"
                // Drawn on the bubble's own colour: read in blue, failed in red, otherwise the
                // content colour a little muted; each in the shade of it that reads there.
                color: Theme.readableShade(row.status === Conversations.Read ? Theme.blue
                    : row.status === Conversations.Failed ? Theme.red
                    : Qt.tint(bubble.color, Qt.rgba(row.contentColor.r, row.contentColor.g, row.contentColor.b, 0.7)),
                    bubble.color)
                // Only a failed message gets the hover and the tooltip with the failure.
                Loader {
                    active: row.status === Conversations.Failed
                    anchors.fill: parent
                    source: "FailureTip.qml"
                    onLoaded: (item as FailureTip).failure = Qt.binding(() => row.failure)
                }
            }
        }
    }
}
