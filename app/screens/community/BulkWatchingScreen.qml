pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Every streamer of a voice channel at once, as placeholder tiles.
Rectangle {
    id: page
    objectName: "bulkWatchingScreen"
    property var streamers: null
    property string channelName
    color: Theme.surface

    BulkWatchingScreenState { id: bulk; streamers: page.streamers }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 4
            ToolButton { onClicked: bulk.close()
                contentItem: MaterialIcon { name: "arrow_back"; color: Theme.onSurface } }
            Label { objectName: "bulkTitle"; Layout.fillWidth: true; text: "Toplu İzleme - " + page.channelName; textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; elide: Text.ElideRight; color: Theme.onSurface }
            ToolButton { ToolTip.visible: hovered; ToolTip.text: "Tam Ekran"
                contentItem: MaterialIcon { name: "fullscreen"; color: Theme.onSurface } }
            ToolButton { objectName: "watchingSettings"; ToolTip.visible: hovered; ToolTip.text: "İzleme Ayarları"; onClicked: bulk.showWatchingSettings()
                contentItem: MaterialIcon { name: "settings"; color: Theme.onSurface } }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 44
            color: Qt.rgba(Theme.red.r, Theme.red.g, Theme.red.b, 0.08)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                MaterialIcon { name: "live_tv"; color: Theme.redInk }
                Label { objectName: "liveCount"; Layout.fillWidth: true; text: bulk.entries.count + " Yayıncı Canlı"; font.bold: true; color: Theme.onSurface }
                Rectangle { implicitWidth: live.implicitWidth + 16; implicitHeight: 22; radius: 4; color: Theme.redFill
                    Label { id: live; anchors.centerIn: parent; text: "CANLI"; color: "white"; font.bold: true; font.pixelSize: 11 } }
            }
        }
        GridView {
            id: grid
            objectName: "streamersGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            clip: true
            cellWidth: width / bulk.columns
            cellHeight: (cellWidth - 8) * 9 / 16 + 8
            model: bulk.entries
            delegate: Item {
                id: cell
                required property var record
                width: grid.cellWidth
                height: grid.cellHeight
                StreamerTile { anchors.fill: parent; anchors.rightMargin: 8; anchors.bottomMargin: 8; streamer: cell.record; onFullscreen: bulk.openFullscreenStream(cell.record) }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Item { Layout.fillWidth: true }
            TextButton { contentItem: RowLayout { MaterialIcon { name: "volume_off"; color: Theme.primary } Label { text: "Tümünü Sustur"; color: Theme.primary } } }
            Item { Layout.fillWidth: true }
            TextButton { contentItem: RowLayout { MaterialIcon { name: "picture_in_picture"; color: Theme.primary } Label { text: "PiP Modu"; color: Theme.primary } } }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "bulkClose"
                flat: true
                background: Rectangle { radius: 18; color: Qt.rgba(Theme.red.r, Theme.red.g, Theme.red.b, 0.12) }
                contentItem: RowLayout { MaterialIcon { name: "close"; color: Theme.redInk } Label { text: "Kapat"; color: Theme.redInk } }
                onClicked: bulk.close()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
