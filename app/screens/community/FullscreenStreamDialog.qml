import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// One streamer's tile alone on a black page.
Rectangle {
    id: dialog
    objectName: "fullscreenStream"
    property var streamer: ({})
    implicitWidth: 900
    implicitHeight: 620
    color: "black"
    BulkWatchingScreenState { id: bulk }
    RowLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        ToolButton { onClicked: OverlayHost.finish(dialog, null)
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" } }
        Label { Layout.fillWidth: true; text: (dialog.streamer.name || "") + " - Tam Ekran"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 18 }
    }
    StreamerTile {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 26
        width: Math.min(parent.width - 32, (parent.height - 84) * 16 / 9)
        height: width * 9 / 16
        streamer: dialog.streamer
        onFullscreen: bulk.openFullscreenStream(dialog.streamer)
    }
}
