import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// A photo or video message: the picture (a placeholder until, or unless, the local picture shows)
// and its caption.
MessageBubble {
    id: row
    required property string type // "image" or "video"
    required property string text
    required property string mediaSource
    required property bool hasMedia
    contentWidth: mediaColumn.implicitWidth
    contentHeight: mediaColumn.height

    ColumnLayout {
        id: mediaColumn
        width: parent.width
        spacing: 6
        Rectangle {
            objectName: "mediaBox"
            implicitWidth: 200
            implicitHeight: 150
            radius: 8
            clip: true
            color: row.type === "video" ? "black" : "#BDBDBD"
            MaterialIcon {
                objectName: "mediaPlaceholder"
                anchors.centerIn: parent
                visible: row.type === "image" && picture.status !== Image.Ready
                name: "image"
                size: 40
                // Deep enough to be made out on the grey box (3:1).
                color: "#616161"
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
