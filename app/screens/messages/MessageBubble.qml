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
    // What only one side's rows have, made by the list for that side alone: the partner's avatar
    // (PartnerAvatar) or an own message's delivery mark (StatusMark) of markSize after the time.
    property Item sidePart
    readonly property int markSize: 14
    readonly property Item timeArea: timeRow
    readonly property real timeWidth: timeText.implicitWidth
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
            x: row.isMe ? bubble.width - width : 0
            y: bubble.height - height
            width: 16
            height: 16
            radius: 3
            color: bubble.color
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
            implicitWidth: timeText.implicitWidth + (row.isMe ? 4 + row.markSize : 0)
            width: Math.ceil(implicitWidth)
            height: Math.max(timeText.implicitHeight, row.isMe ? row.markSize : 0)
            Text {
                id: timeText
                objectName: "bubbleTime"
                y: Math.round((timeRow.height - height) / 2)
                text: row.time
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: row.contentColor
            }
        }
    }
}
