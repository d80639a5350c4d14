pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Tolvix

// The voice channel view: header with join or mute and hang-up, streamers, watched streams, the
// participants and the sliding community information panel.
Item {
    id: view
    objectName: "voiceChannelView"
    required property var screenState
    readonly property CommunityVoice voice: screenState.voice
    readonly property ChannelColumn channels: screenState.channels
    // A map: its keys are read through a var.
    readonly property var shownChannel: channels.shownChannel
    readonly property bool joiningShownChannel: voice.joiningChannelId.length > 0
                                                && voice.joiningChannelId === shownChannel.id
    readonly property real panelWidth: view.voice.communityPanelWidth(Window.window ? Window.window.width : width)
    clip: true

    Item {
        id: content
        anchors.fill: parent
        anchors.rightMargin: view.voice.showCommunityPanel ? view.panelWidth : 0
        Behavior on anchors.rightMargin { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            // 1. channel header
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12
                MaterialIcon { name: view.shownChannel.icon || "volume_up"; size: 28; color: Theme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { objectName: "voiceChannelName"; text: view.shownChannel.name || ""; textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                    Label { objectName: "voiceChannelCount"; text: view.voice.channelHeaderText; color: Theme.secondaryText }
                }
                Item { Layout.fillWidth: true }
                // From the press until the service has connected (or failed): the join runs.
                ProgressIndicator {
                    objectName: "joiningIndicator"
                    visible: view.joiningShownChannel
                    size: 28
                    Layout.margins: 10
                }
                RoundButton {
                    objectName: "joinButton"
                    visible: !view.voice.userInShownChannel && !view.joiningShownChannel
                    Material.background: Theme.greenFill
                    contentItem: MaterialIcon { name: "call"; color: "white" }
                    onClicked: view.voice.joinShownChannel()
                }
                RoundButton {
                    objectName: "muteButton"
                    visible: view.voice.userInShownChannel
                    contentItem: MaterialIcon { name: view.voice.isAudioMuted ? "mic_off" : "mic"; color: view.voice.isAudioMuted ? Theme.redInk : Theme.greenInk }
                    onClicked: view.voice.toggleMute()
                }
                RoundButton {
                    objectName: "hangUpButton"
                    visible: view.voice.userInShownChannel
                    Material.background: Theme.redFill
                    contentItem: MaterialIcon { name: "call_end"; color: "white" }
                    onClicked: view.voice.leaveShownChannel()
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            // 2. streamer strip
            ColumnLayout {
                visible: view.voice.streamers.count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                Layout.margins: 8
                RowLayout {
                    Label { Layout.fillWidth: true; text: "Yayıncılar (" + view.voice.streamers.count + ")"; font.bold: true; color: Theme.onSurface }
                    TextButton {
                        objectName: "bulkWatchButton"
                        text: "Toplu İzle"
                        icon.source: ""
                        onClicked: view.voice.openBulkWatchingWindow()
                    }
                }
                ListView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    orientation: ListView.Horizontal
                    spacing: 12
                    model: view.voice.streamers
                    delegate: ColumnLayout {
                        id: streamer
                        required property var record
                        width: 64
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 44
                            implicitHeight: 44
                            radius: 22
                            color: streamer.record.watched ? Theme.primary : Theme.greyFill
                            Label { anchors.centerIn: parent; text: streamer.record.avatar; textFormat: Text.PlainText; color: streamer.record.watched ? Theme.onPrimary : "white"; font.bold: true }
                            Rectangle { visible: streamer.record.hasCamera === true; width: 14; height: 14; radius: 7; color: Theme.greenFill; anchors.right: parent.right; anchors.bottom: parent.bottom
                                MaterialIcon { anchors.centerIn: parent; name: "videocam"; size: 10; color: "white" } }
                            MouseArea { anchors.fill: parent; onClicked: view.voice.toggleStreamWatching(streamer.record.id) }
                        }
                        Label { Layout.fillWidth: true; text: streamer.record.name; textFormat: Text.PlainText; elide: Text.ElideRight; horizontalAlignment: Text.AlignHCenter; font.pixelSize: 11; color: Theme.onSurface }
                    }
                }
            }
            // 3. watching grid
            GridView {
                id: watching
                visible: view.voice.watchedStreamers.count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                clip: true
                cellWidth: width / 2
                cellHeight: cellWidth * 9 / 16
                model: view.voice.watchedStreamers
                delegate: Item {
                    id: watched
                    required property var record
                    width: watching.cellWidth
                    height: watching.cellHeight
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 4
                        radius: 8
                        color: "#202020"
                        ColumnLayout { anchors.centerIn: parent
                            MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "videocam"; size: 32; color: "#9e9e9e" }
                            Label { text: "Kamera Yayını"; color: "#9e9e9e" } }
                        ToolButton { anchors.right: parent.right; anchors.top: parent.top
                            contentItem: MaterialIcon { name: "close"; color: "white"; size: 18 }
                            onClicked: view.voice.toggleStreamWatching(watched.record.id) }
                        RowLayout { anchors.left: parent.left; anchors.bottom: parent.bottom; anchors.margins: 8
                            MaterialIcon { name: watched.record.isMuted === true ? "mic_off" : "mic"; size: 16; color: Theme.readableShade(watched.record.isMuted === true ? Theme.red : Theme.green, "#202020") }
                            Label { text: watched.record.name; textFormat: Text.PlainText; color: "white" } }
                    }
                }
            }
            // 4. participants
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                Layout.topMargin: 8
                MaterialIcon { name: "people"; color: Theme.primary }
                Label { Layout.fillWidth: true; objectName: "participantsHeader"; text: "Katılımcılar (" + view.voice.shownMemberCount + ")"; font.bold: true; color: Theme.onSurface }
                ToolButton {
                    objectName: "panelToggle"
                    contentItem: MaterialIcon { name: view.voice.showCommunityPanel ? "info" : "info_outline"; color: view.voice.showCommunityPanel ? Theme.primary : Theme.secondaryText }
                    ToolTip.visible: hovered
                    ToolTip.text: view.voice.showCommunityPanel ? "Topluluk Bilgilerini Gizle" : "Topluluk Bilgilerini Göster"
                    onClicked: view.voice.toggleCommunityPanel()
                }
            }
            Label {
                Layout.leftMargin: 16
                objectName: "participantsTitle"
                text: "Sesle Katılanlar (" + view.voice.participants.count + ")"
                color: Theme.secondaryText
            }
            GridView {
                id: participantsGrid
                objectName: "participantsGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12
                clip: true
                // The columns the participants ask for (4, or 6 for more than 8), fewer only where
                // tiles would get too narrow for the corner badges beside the avatar. A narrow tile
                // is taller than wide: room for a badge row above and below the avatar and name.
                // 72 keeps four columns beside the open information panel in a 900 px window.
                readonly property int minimumTileWidth: 72
                readonly property int columns: Math.max(1, Math.min(view.voice.participantColumns, Math.floor(width / minimumTileWidth)))
                readonly property real avatarSize: Math.min(56, cellWidth * 0.42)
                cellWidth: width / columns
                cellHeight: Math.max(cellWidth, avatarSize + 100)
                model: view.voice.participants
                delegate: Item {
                    id: participant
                    required property var record
                    width: participantsGrid.cellWidth
                    height: participantsGrid.cellHeight
                    Rectangle {
                        id: tile
                        objectName: "participant_" + participant.record.shortName
                        anchors.fill: parent
                        anchors.margins: 6
                        radius: 12
                        color: Theme.surfaceVariant
                        border.width: participant.record.isSpeaking ? 3 : 0
                        border.color: Theme.green
                        ColumnLayout {
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                objectName: "participantAvatar_" + participant.record.shortName
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: participantsGrid.avatarSize
                                implicitHeight: implicitWidth
                                radius: implicitWidth / 2
                                color: participant.record.isSpeaking ? Theme.greenFill : Theme.greyFill
                                border.width: participant.record.isSpeaking ? 3 : 0
                                border.color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.4)
                                Label { anchors.centerIn: parent; text: participant.record.avatar; textFormat: Text.PlainText; color: "white"; font.bold: true; font.pixelSize: 20 }
                            }
                            // The name has the tile's whole width but 2 px each side (the badges sit
                            // in the rows above and below it): a short name shows whole in the four
                            // columns of a 360 px window.
                            Label { objectName: "participantName_" + participant.record.shortName; Layout.alignment: Qt.AlignHCenter; Layout.maximumWidth: tile.width - 4; text: participant.record.shortName; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.onSurface }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 6
                            spacing: 4
                            Rectangle { objectName: "participantCameraBadge_" + participant.record.shortName; visible: participant.record.hasCamera; width: 20; height: 20; radius: 10; color: Theme.blueFill
                                MaterialIcon { anchors.centerIn: parent; name: "videocam"; size: 14; color: "white" } }
                            Rectangle { objectName: "participantShareBadge_" + participant.record.shortName; visible: participant.record.isScreenSharing; width: 20; height: 20; radius: 10; color: Theme.orangeFill
                                MaterialIcon { anchors.centerIn: parent; name: "screen_share"; size: 14; color: "white" } }
                        }
                        Rectangle {
                            objectName: "participantMicBadge_" + participant.record.shortName
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 6
                            width: 20; height: 20; radius: 10
                            color: participant.record.isMuted ? Theme.redFill : Theme.greenFill
                            MaterialIcon {
                                objectName: "participantMic_" + participant.record.shortName
                                anchors.centerIn: parent
                                name: participant.record.isMuted ? "mic_off" : "mic"
                                size: 14
                                color: "white"
                            }
                        }
                    }
                }
            }
        }
    }

    // The community information panel, sliding in from the right edge.
    Rectangle {
        id: panel
        objectName: "communityPanel"
        width: view.panelWidth
        height: parent.height
        x: view.voice.showCommunityPanel ? view.width - width : view.width
        // Slid out, it is gone: nothing of it is laid out or reachable past the window's edge.
        visible: view.voice.showCommunityPanel || x < view.width
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
        color: Theme.surface
        Rectangle { width: 1; height: parent.height; color: Theme.divider }
        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 1
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 52
                color: Theme.primaryContainer
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    MaterialIcon { name: "info"; color: Theme.onPrimaryContainer }
                    Label { Layout.fillWidth: true; text: "Topluluk Bilgileri"; font.bold: true; color: Theme.onPrimaryContainer }
                    ToolButton {
                        objectName: "panelClose"
                        contentItem: MaterialIcon { name: "close"; color: Theme.onPrimaryContainer }
                        ToolTip.visible: hovered
                        ToolTip.text: "Paneli Kapat"
                        onClicked: view.voice.closeCommunityPanel()
                    }
                    ToolButton {
                        contentItem: MaterialIcon { name: "settings"; color: Theme.onPrimaryContainer }
                        ToolTip.visible: hovered
                        ToolTip.text: "Topluluk Ayarları"
                        onClicked: view.screenState.settings.showCommunitySettings()
                    }
                }
            }
            CommunityInfoContent {
                Layout.fillWidth: true
                Layout.fillHeight: true
                screenState: view.screenState
            }
        }
    }
}
