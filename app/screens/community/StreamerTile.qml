import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// One live tile of the bulk watching page (a placeholder: no media is played).
Rectangle {
    id: tile
    property var streamer: ({})
    signal fullscreen()
    radius: 10
    color: "black"
    border.width: 2
    border.color: streamer.isSpeaking ? Theme.green : "#cfcfcf"
    Rectangle {
        id: picture
        anchors.fill: parent
        anchors.margins: 2
        radius: 8
        color: tile.streamer.isScreenSharing ? "#121212" : "#2a2a2a"
        ColumnLayout {
            anchors.centerIn: parent
            MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: tile.streamer.isScreenSharing ? "screen_share" : "videocam"; size: 36; color: "#9e9e9e" }
            Label { text: tile.streamer.isScreenSharing ? "Ekran Paylaşımı" : "Kamera Yayını"; color: "#9e9e9e" }
        }
    }
    Rectangle { x: 8; y: 8; implicitWidth: liveLabel.implicitWidth + 10; implicitHeight: 18; radius: 3; color: Theme.redFill
        Label { id: liveLabel; anchors.centerIn: parent; text: "CANLI"; color: "white"; font.pixelSize: 10; font.bold: true } }
    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        ToolButton { implicitWidth: 32; implicitHeight: 32; contentItem: MaterialIcon { name: tile.streamer.isMuted ? "volume_off" : "volume_up"; size: 18; color: "white" } }
        ToolButton { objectName: "tileFullscreen"; implicitWidth: 32; implicitHeight: 32; onClicked: tile.fullscreen()
            contentItem: MaterialIcon { name: "fullscreen"; size: 18; color: "white" } }
    }
    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        Rectangle { implicitWidth: 24; implicitHeight: 24; radius: 12; color: tile.streamer.isSpeaking ? Theme.greenFill : Theme.greyFill
            Label { anchors.centerIn: parent; text: tile.streamer.avatar || ""; textFormat: Text.PlainText; color: "white"; font.pixelSize: 11; font.bold: true } }
        Label { Layout.fillWidth: true; text: tile.streamer.name || ""; textFormat: Text.PlainText; elide: Text.ElideRight; color: "white" }
        MaterialIcon { name: tile.streamer.isMuted ? "mic_off" : "mic"; size: 16; color: Theme.readableShade(tile.streamer.isMuted ? Theme.red : Theme.green, picture.color) }
    }
}
