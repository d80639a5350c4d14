import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// One status full screen on black: the author in the header, the content in the middle and, for
// the user's own statuses, the viewers and delete actions and the view count at the bottom.
Rectangle {
    id: viewer
    objectName: "statusViewer"
    property var record: ({})
    property var token
    property StatusStrip statuses
    readonly property bool mine: record.isMyStatus === true
    readonly property bool hasContent: record.content !== undefined && record.content !== null
    readonly property bool isMedia: record.contentType === "image" || record.contentType === "video"
    color: "black"

    // Where the topmost dialog or sheet over the viewer begins, in the window (the window's height
    // while none is open): the status moves up into the room above it, so its delete question and
    // its viewers list leave the status in sight.
    readonly property real coveredTop: {
        let top = Window.height > 0 ? Window.height : height
        for (const entry of OverlayHost.overlays) {
            const content = entry.content
            if (!content || !content.parent)
                continue
            // A dialog's content fills its card; a sheet's sits in the sheet under its handle.
            const box = entry.isSheet ? content.parent.parent : content.parent
            if (box)
                top = Math.min(top, box.y)
        }
        return top
    }

    RowLayout {
        id: bar
        objectName: "viewerBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 64
        anchors.leftMargin: 4
        anchors.rightMargin: 8
        spacing: 8
        ToolButton {
            objectName: "viewerClose"
            contentItem: MaterialIcon { name: "close"; color: "white" }
            onClicked: Navigator.pop()
        }
        Rectangle {
            width: 32; height: 32; radius: 16
            color: viewer.record.backgroundColor !== undefined ? viewer.record.backgroundColor : Theme.greyFill
            Label {
                anchors.centerIn: parent
                text: viewer.record.avatar || ""
                textFormat: Text.PlainText
                font.bold: true
                color: viewer.record.textColor !== undefined ? viewer.record.textColor : "white"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label { Layout.fillWidth: true; text: ShownText.line(viewer.record.name || ""); textFormat: Text.PlainText; color: "white"; font.bold: true }
            Label { Layout.fillWidth: true; text: viewer.record.time || ""; textFormat: Text.PlainText; color: Qt.rgba(1, 1, 1, 0.7); font.pixelSize: 12 }
        }
        ToolButton {
            objectName: "viewersButton"
            visible: viewer.mine
            contentItem: MaterialIcon { name: "visibility"; color: "white" }
            onClicked: if (viewer.statuses) viewer.statuses._showViewersList(viewer.token)
        }
        ToolButton {
            objectName: "deleteStatusButton"
            visible: viewer.mine
            contentItem: MaterialIcon { name: "delete"; color: "white" }
            onClicked: if (viewer.statuses) viewer.statuses._deleteStatus(viewer.token)
        }
        ToolButton {
            objectName: "replyButton"
            visible: !viewer.mine
            contentItem: MaterialIcon { name: "reply"; color: "white" }
            onClicked: if (viewer.statuses) viewer.statuses._replyToStatus(viewer.token)
        }
    }

    // The room between the bars: the status centred in it, or scrolled where it is taller.
    Flickable {
        id: body
        objectName: "statusBody"
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        readonly property real coverMargin: footer.y - (viewer.coveredTop - viewer.mapToItem(null, 0, 0).y) + 16
        anchors.topMargin: coverMargin > 16 ? 4 : 16
        anchors.bottomMargin: Math.max(16, coverMargin)
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, statusContent.height)
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: statusContent
            x: (body.width - width) / 2
            y: Math.max(0, (body.height - height) / 2)
            width: Math.min(body.width, 400)
            spacing: 16

            // text
            Rectangle {
                objectName: "textStatusCard"
                visible: viewer.record.contentType === "text"
                Layout.fillWidth: true
                implicitHeight: textContent.implicitHeight + 64
                radius: 16
                color: viewer.record.backgroundColor !== undefined ? viewer.record.backgroundColor : Theme.blueFill
                Label {
                    id: textContent
                    objectName: "statusText"
                    readonly property string shown: ShownText.block(viewer.record.content || "")
                    // Emoji in the colour font, as in the chat.
                    readonly property string markup: EmojiText.markup(shown)
                    anchors.centerIn: parent
                    width: parent.width - 48
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: markup.length > 0 ? markup : shown
                    textFormat: markup.length > 0 ? Text.RichText : Text.PlainText
                    font.pixelSize: 24
                    font.weight: Font.Medium
                    lineHeight: 1.4
                    color: viewer.record.textColor !== undefined ? viewer.record.textColor : "white"
                }
            }
            // image and video placeholders: as tall as the room leaves beside the caption
            Rectangle {
                objectName: "mediaPlaceholder"
                visible: viewer.isMedia
                Layout.fillWidth: true
                implicitHeight: Math.max(160, Math.min(400, body.height - (caption.visible ? caption.implicitHeight + statusContent.spacing : 0)))
                radius: 16
                color: "#303030"
                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: 8
                    MaterialIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: viewer.record.contentType === "video" ? "videocam" : "image"
                        size: 80
                        color: Qt.rgba(1, 1, 1, 0.5)
                    }
                    Label {
                        text: viewer.record.contentType === "video" ? "Video Önizlemesi" : "Resim Önizlemesi"
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                }
                MaterialIcon {
                    visible: viewer.record.contentType === "video"
                    anchors.centerIn: parent
                    name: "play_circle_filled"
                    size: 72
                    color: "white"
                }
            }
            Label {
                id: caption
                objectName: "statusCaption"
                readonly property string shown: ShownText.block(viewer.hasContent ? viewer.record.content : "")
                readonly property string markup: EmojiText.markup(shown)
                visible: viewer.isMedia && shown.length > 0
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: markup.length > 0 ? markup : shown
                textFormat: markup.length > 0 ? Text.RichText : Text.PlainText
                color: "white"
            }
            // anything else
            Label {
                visible: viewer.record.contentType !== "text" && !viewer.isMedia
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: viewer.hasContent ? ShownText.block(viewer.record.content) : "İçerik bulunamadı"
                textFormat: Text.PlainText
                color: "white"
            }
        }
    }

    Rectangle {
        id: footer
        objectName: "viewerFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: viewer.mine ? 48 : 0
        visible: viewer.mine
        color: Qt.rgba(0, 0, 0, 0.5)
        RowLayout {
            anchors.centerIn: parent
            spacing: 6
            MaterialIcon { name: "visibility"; size: 18; color: Qt.rgba(1, 1, 1, 0.7) }
            Label {
                objectName: "viewCountText"
                text: (viewer.record.viewCount || 0) + " görüntüleme"
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }
    }
}
