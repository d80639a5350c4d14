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
    readonly property var cs: screenState
    readonly property real panelWidth: cs.communityPanelWidth(Window.window ? Window.window.width : width)
    clip: true

    Item {
        id: content
        anchors.fill: parent
        anchors.rightMargin: cs.showCommunityPanel ? view.panelWidth : 0
        Behavior on anchors.rightMargin { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            // 1. channel header
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12
                MaterialIcon { name: cs.shownChannel.icon || "volume_up"; size: 28; color: Theme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { objectName: "voiceChannelName"; text: cs.shownChannel.name || ""; textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                    Label { objectName: "voiceChannelCount"; text: cs.channelHeaderText; color: Theme.secondaryText }
                }
                Item { Layout.fillWidth: true }
                RoundButton {
                    objectName: "joinButton"
                    visible: !cs.userInShownChannel
                    Material.background: Theme.green
                    contentItem: MaterialIcon { name: "call"; color: "white" }
                    onClicked: cs.joinShownChannel()
                }
                RoundButton {
                    objectName: "muteButton"
                    visible: cs.userInShownChannel
                    contentItem: MaterialIcon { name: cs.isAudioMuted ? "mic_off" : "mic"; color: cs.isAudioMuted ? Theme.red : Theme.green }
                    onClicked: cs.toggleMute()
                }
                RoundButton {
                    objectName: "hangUpButton"
                    visible: cs.userInShownChannel
                    Material.background: Theme.red
                    contentItem: MaterialIcon { name: "call_end"; color: "white" }
                    onClicked: cs.leaveShownChannel()
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            // 2. streamer strip
            ColumnLayout {
                visible: cs.streamers.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                Layout.margins: 8
                RowLayout {
                    Label { Layout.fillWidth: true; text: "Yayıncılar (" + cs.streamers.length + ")"; font.bold: true; color: Theme.onSurface }
                    TextButton {
                        objectName: "bulkWatchButton"
                        text: "Toplu İzle"
                        icon.source: ""
                        onClicked: cs.openBulkWatchingWindow()
                    }
                }
                ListView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    orientation: ListView.Horizontal
                    spacing: 12
                    model: cs.streamers
                    delegate: ColumnLayout {
                        required property var modelData
                        width: 64
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 44
                            implicitHeight: 44
                            radius: 22
                            color: modelData.watched ? Theme.primary : Theme.grey
                            Label { anchors.centerIn: parent; text: modelData.avatar; textFormat: Text.PlainText; color: "white"; font.bold: true }
                            Rectangle { visible: modelData.hasCamera === true; width: 14; height: 14; radius: 7; color: Theme.green; anchors.right: parent.right; anchors.bottom: parent.bottom
                                MaterialIcon { anchors.centerIn: parent; name: "videocam"; size: 10; color: "white" } }
                            MouseArea { anchors.fill: parent; onClicked: cs.toggleStreamWatching(modelData.id) }
                        }
                        Label { Layout.fillWidth: true; text: modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; horizontalAlignment: Text.AlignHCenter; font.pixelSize: 11; color: Theme.onSurface }
                    }
                }
            }
            // 3. watching grid
            GridView {
                id: watching
                visible: cs.watchedStreamers.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                clip: true
                cellWidth: width / 2
                cellHeight: cellWidth * 9 / 16
                model: cs.watchedStreamers
                delegate: Item {
                    required property var modelData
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
                            onClicked: cs.toggleStreamWatching(modelData.id) }
                        RowLayout { anchors.left: parent.left; anchors.bottom: parent.bottom; anchors.margins: 8
                            MaterialIcon { name: modelData.isMuted === true ? "mic_off" : "mic"; size: 16; color: modelData.isMuted === true ? Theme.red : Theme.green }
                            Label { text: modelData.name; textFormat: Text.PlainText; color: "white" } }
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
                Label { Layout.fillWidth: true; objectName: "participantsHeader"; text: "Katılımcılar (" + cs.shownMemberCount + ")"; font.bold: true; color: Theme.onSurface }
                ToolButton {
                    objectName: "panelToggle"
                    contentItem: MaterialIcon { name: cs.showCommunityPanel ? "info" : "info_outline"; color: cs.showCommunityPanel ? Theme.primary : Theme.secondaryText }
                    ToolTip.visible: hovered
                    ToolTip.text: cs.showCommunityPanel ? "Topluluk Bilgilerini Gizle" : "Topluluk Bilgilerini Göster"
                    onClicked: cs.toggleCommunityPanel()
                }
            }
            Label {
                Layout.leftMargin: 16
                objectName: "participantsTitle"
                text: "Sesle Katılanlar (" + cs.participants.length + ")"
                color: Theme.secondaryText
            }
            GridView {
                id: participantsGrid
                objectName: "participantsGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12
                clip: true
                readonly property int columns: cs.participantColumns
                cellWidth: width / columns
                cellHeight: cellWidth
                model: cs.participants
                delegate: Item {
                    required property var modelData
                    width: participantsGrid.cellWidth
                    height: participantsGrid.cellHeight
                    Rectangle {
                        objectName: "participant_" + modelData.shortName
                        anchors.fill: parent
                        anchors.margins: 6
                        radius: 12
                        color: Theme.surfaceVariant
                        border.width: modelData.isSpeaking ? 3 : 0
                        border.color: Theme.green
                        ColumnLayout {
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: Math.min(56, participantsGrid.cellWidth * 0.45)
                                implicitHeight: implicitWidth
                                radius: implicitWidth / 2
                                color: modelData.isSpeaking ? Theme.green : Theme.grey
                                border.width: modelData.isSpeaking ? 3 : 0
                                border.color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.4)
                                Label { anchors.centerIn: parent; text: modelData.avatar; textFormat: Text.PlainText; color: "white"; font.bold: true; font.pixelSize: 20 }
                            }
                            Label { Layout.alignment: Qt.AlignHCenter; Layout.maximumWidth: participantsGrid.cellWidth - 20; text: modelData.shortName; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.onSurface }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 6
                            spacing: 4
                            Rectangle { visible: modelData.hasCamera; width: 20; height: 20; radius: 10; color: Theme.blue
                                MaterialIcon { anchors.centerIn: parent; name: "videocam"; size: 14; color: "white" } }
                            Rectangle { visible: modelData.isScreenSharing; width: 20; height: 20; radius: 10; color: Theme.orange
                                MaterialIcon { anchors.centerIn: parent; name: "screen_share"; size: 14; color: "white" } }
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 6
                            width: 20; height: 20; radius: 10
                            color: modelData.isMuted ? Theme.red : Theme.green
                            MaterialIcon {
                                objectName: "participantMic_" + modelData.shortName
                                anchors.centerIn: parent
                                name: modelData.isMuted ? "mic_off" : "mic"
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
        x: cs.showCommunityPanel ? view.width - width : view.width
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
                        onClicked: cs.closeCommunityPanel()
                    }
                    ToolButton {
                        contentItem: MaterialIcon { name: "settings"; color: Theme.onPrimaryContainer }
                        ToolTip.visible: hovered
                        ToolTip.text: "Topluluk Ayarları"
                        onClicked: cs.showCommunitySettings()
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
