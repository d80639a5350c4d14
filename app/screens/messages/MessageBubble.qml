import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// One chat message: own messages on the right in the primary colour with their delivery mark,
// the partner's on the left behind the partner's avatar; the content follows the message type.
Item {
    id: row
    required property string messageId
    required property string text
    required property bool isMe
    required property string time
    required property string type
    required property int status // a Conversations.DeliveryStatus
    required property string failure
    required property string mediaSource
    required property bool hasMedia
    required property string duration
    required property bool hasLocation
    required property double latitude
    required property double longitude
    // The text is longer than the bubble shows: a control opens the whole text.
    required property bool textCut
    // The text as rich text with its emoji in colour; empty for a text without emoji.
    required property string markup
    required property int index
    property var chatState
    signal wholeTextRequested(int row)
    property string contactAvatar
    property real maxBubbleWidth: width * 0.75

    // White on the primary colour of the light theme; the dark theme's primary is light, so its
    // own text colour keeps own messages readable there.
    readonly property color contentColor: isMe ? Theme.onPrimary : Theme.onSurfaceVariant
    objectName: "bubble_" + messageId

    // Placed by hand rather than by layouts: a chat opens with dozens of these at once, and
    // each layout costs more to build and settle than the few bindings below.
    readonly property bool isText: !(type === "image" || type === "video" || type === "audio" || type === "file"
                                     || (type === "location" && hasLocation))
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
            text: row.contactAvatar
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.onPrimaryContainer
        }
    }

    Rectangle {
        id: bubble
        objectName: "bubbleBox"
        // The content's width, up to the widest a bubble may be: a text's widest line.
        readonly property real contentWidth: Math.max(
            Math.min(row.maxBubbleWidth - 24, row.isText ? bodyText.width : contentLoader.implicitWidth),
            wholeTextLoader.active ? wholeTextLoader.implicitWidth : 0,
            timeRow.implicitWidth)
        x: row.isMe ? row.width - 8 - width : 8 + 28 + 6
        y: row.bubbleRowHeight - height
        // Whole pixels, as a layout would place it.
        width: Math.ceil(Math.min(row.maxBubbleWidth, contentWidth + 24))
        height: Math.round(content.height) + 16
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

        Column {
            id: content
            x: 12
            y: 8
            width: bubble.width - 24
            spacing: 4

            Text {
                id: bodyText
                objectName: "bubbleText"
                visible: row.isText
                // As wide as its widest line once wrapped at the widest a bubble's line may be,
                // measured apart from the item (its width never depends on its own layout, and
                // the bubble is sized from it). It wraps at word boundaries, and inside a word
                // only where the word is longer than a line.
                readonly property real maxLineWidth: row.maxBubbleWidth - 24
                width: row.isText ? EmojiText.fittedWidth(text, textFormat === Text.RichText, font, maxLineWidth) : 0
                text: !row.isText ? "" : row.markup.length > 0 ? row.markup : row.text
                textFormat: row.markup.length > 0 ? Text.RichText : Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: row.contentColor
                font.pixelSize: 15
                // Stacked combining marks draw above and below the line: they stay in the bubble.
                clip: true
            }

            // Every other kind of message builds its own content.
            Loader {
                id: contentLoader
                active: !row.isText
                visible: active
                width: parent.width
                sourceComponent: {
                    if (row.type === "image" || row.type === "video")
                        return mediaContent
                    if (row.type === "audio")
                        return audioContent
                    if (row.type === "file")
                        return fileContent
                    return locationContent
                }
            }

            // Only a text longer than the bubble shows builds the control for the whole text.
            Loader {
                id: wholeTextLoader
                active: row.textCut && row.isText
                visible: active
                sourceComponent: wholeTextLink
            }

            Item {
                id: timeRow
                x: Math.round(parent.width - width)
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
                    opacity: 0.75
                }
                MaterialIcon {
                    id: mark
                    objectName: "statusMark"
                    visible: row.isMe
                    x: Math.round(timeText.implicitWidth + 4)
                    y: Math.round((timeRow.height - height) / 2)
                    size: 14
                    name: row.status === Conversations.Sent ? "done"
                        : row.status === Conversations.Delivered || row.status === Conversations.Read ? "done_all"
                        : row.status === Conversations.Failed ? "error_outline" : "schedule"
                    color: row.status === Conversations.Read ? Theme.blue
                        : row.status === Conversations.Failed ? Theme.red
                        : Qt.rgba(row.contentColor.r, row.contentColor.g, row.contentColor.b, 0.7)
                    // Only a failed message gets the hover and the tooltip with the failure.
                    Loader {
                        active: row.status === Conversations.Failed
                        anchors.fill: parent
                        sourceComponent: Item {
                            HoverHandler { id: markHover }
                            ToolTip.visible: markHover.hovered
                            // Built by a loader: see the note above the parts below.
                            // qmllint disable unqualified
                            ToolTip.text: "Gönderilemedi: " + row.failure
                            // qmllint enable unqualified
                        }
                    }
                }
            }
        }
    }

    // The parts below are built by loaders. Qt 6.4's Loader cannot build a component bound to its
    // file (pragma ComponentBehavior: Bound), so qmllint is not told that the ids these parts
    // reach are this file's own.
    // qmllint disable unqualified
    Component {
        id: wholeTextLink
        Text {
            objectName: "wholeTextLink"
            text: "Tamamını göster"
            color: row.contentColor
            font.pixelSize: 13
            font.bold: true
            font.underline: true
            TapHandler { onTapped: row.wholeTextRequested(row.index) }
        }
    }

    Component {
        id: fileContent
        RowLayout {
            spacing: 6
            MaterialIcon { name: "insert_drive_file"; color: row.contentColor }
            Label {
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.contentColor
            }
        }
    }

    Component {
        id: audioContent
        RowLayout {
            implicitWidth: 220
            spacing: 8
            MaterialIcon { name: "play_arrow"; color: row.contentColor }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 2
                color: row.contentColor
                opacity: 0.6
            }
            Label {
                text: row.duration.length > 0 ? row.duration : "0:15"
                textFormat: Text.PlainText
                color: row.contentColor
            }
        }
    }

    Component {
        id: mediaContent
        ColumnLayout {
            spacing: 6
            Rectangle {
                objectName: "mediaBox"
                implicitWidth: 200
                implicitHeight: 150
                radius: 8
                clip: true
                color: row.type === "video" ? "black" : "#BDBDBD"
                // Placeholder: a picture icon, until (or unless) the local picture shows.
                MaterialIcon {
                    objectName: "mediaPlaceholder"
                    anchors.centerIn: parent
                    visible: row.type === "image" && picture.status !== Image.Ready
                    name: "image"
                    size: 40
                    color: "#757575"
                }
                Image {
                    id: picture
                    anchors.fill: parent
                    visible: row.type === "image" && status === Image.Ready
                    source: row.type === "image" && row.hasMedia ? row.mediaSource : ""
                    sourceSize.width: 400
                    sourceSize.height: 300
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                MaterialIcon {
                    visible: row.type === "video"
                    anchors.centerIn: parent
                    name: "play_circle_filled"
                    size: 48
                    color: "white"
                }
                Label {
                    visible: row.type === "video"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    text: "0:15"
                    color: "white"
                    font.pixelSize: 12
                }
            }
            Label {
                objectName: "mediaCaption"
                Layout.fillWidth: true
                visible: !(row.type === "image" && row.text === "📷 Fotoğraf")
                         && !(row.type === "video" && row.text === "🎥 Video")
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.contentColor
            }
        }
    }

    Component {
        id: locationContent
        LocationCard {
            chatState: row.chatState
            latitude: row.latitude
            longitude: row.longitude
            availableWidth: row.maxBubbleWidth - 24
            cornerColor: bubble.color
        }
    }
    // qmllint enable unqualified
}
