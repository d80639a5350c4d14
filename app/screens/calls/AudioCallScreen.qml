import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The full-window screen of an audio call, over a gradient of deep indigo, purple and deep purple.
Rectangle {
    id: screen
    objectName: "audioCallScreen"
    property string contactName
    property string contactAvatar
    property bool isOutgoing: false

    // The lightest colour of the background: a text that reads on it reads on all of it.
    readonly property color lightestBackground: "#7B1FA2"
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#1A237E" }
        GradientStop { position: 0.5; color: screen.lightestBackground }
        GradientStop { position: 1.0; color: "#311B92" }
    }

    AudioCallScreenState {
        id: callScreen
        contactName: screen.contactName
        contactAvatar: screen.contactAvatar
        isOutgoing: screen.isOutgoing
        page: screen
    }

    // The keyboard the page gets goes on to the microphone button, the first of the call's own
    // controls: no key is lost on the page, and Tab goes round the controls from there.
    onActiveFocusChanged: if (activeFocus) muteButton.forceActiveFocus()

    // The avatar's pulse (1.0 to 1.3 and back) and the rings' wave (0 to 1).
    property real pulse: 1.0
    property real wave: 0.0
    SequentialAnimation {
        running: callScreen.pulseRunning
        loops: Animation.Infinite
        NumberAnimation { target: screen; property: "pulse"; from: 1.0; to: 1.3; duration: 1500; easing.type: Easing.InOutCubic }
        NumberAnimation { target: screen; property: "pulse"; from: 1.3; to: 1.0; duration: 1500; easing.type: Easing.InOutCubic }
    }
    NumberAnimation {
        target: screen
        property: "wave"
        running: callScreen.pulseRunning
        loops: Animation.Infinite
        from: 0; to: 1; duration: 2000
        easing.type: Easing.InOutCubic
    }

    // Top bar
    RowLayout {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 4
        CallBarButton {
            objectName: "backButton"
            contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
            onClicked: callScreen.closeScreen()
        }
        CallBarButton {
            objectName: "minimizeButton"
            contentItem: MaterialIcon { name: "remove"; color: "white" }
            ToolTip.visible: hovered
            ToolTip.text: "Küçült"
            onClicked: callScreen.closeScreen()
        }
        Label {
            objectName: "durationText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: callScreen.duration
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        CallBarButton {
            objectName: "speakerButton"
            contentItem: MaterialIcon {
                objectName: "speakerIcon"
                name: callScreen.isSpeakerOn ? "volume_up" : "volume_mute"
                color: "white"
            }
            onClicked: callScreen.toggleSpeaker()
        }
    }

    // The contact between the top bar and the controls; in a short window the avatar shrinks so
    // that nothing runs under the controls.
    Item {
        id: middle
        anchors.top: topBar.bottom
        anchors.bottom: controls.top
        anchors.left: parent.left
        anchors.right: parent.right

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 0

            Item {
                id: avatarArea
                objectName: "avatarArea"
                readonly property real side: Math.max(120, Math.min(300, middle.height - 150))
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: side
                implicitHeight: side

                Rectangle {
                    objectName: "outerRing"
                    visible: callScreen.isConnecting
                    anchors.centerIn: parent
                    width: avatarArea.side * screen.wave
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Qt.rgba(1, 1, 1, 0.3 * (1 - screen.wave))
                }
                Rectangle {
                    readonly property real v: Math.max(0, Math.min(1, screen.wave - 0.3))
                    objectName: "innerRing"
                    visible: callScreen.isConnecting
                    anchors.centerIn: parent
                    width: avatarArea.side * 5 / 6 * v
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Qt.rgba(1, 1, 1, 0.2 * (1 - v))
                }
                Rectangle {
                    objectName: "avatar"
                    anchors.centerIn: parent
                    width: avatarArea.side * 2 / 3
                    height: width
                    radius: width / 2
                    scale: callScreen.isConnecting ? screen.pulse : 1
                    color: Qt.rgba(1, 1, 1, 0.1)
                    border.width: 4
                    border.color: "white"
                    Label {
                        anchors.centerIn: parent
                        text: callScreen.contactAvatar
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: Math.round(parent.width * 0.4)
                        font.bold: true
                    }
                    Rectangle {
                        objectName: "mutedBadge"
                        visible: callScreen.isAudioMuted
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        width: 44; height: 44; radius: 22
                        color: Theme.red
                        border.width: 2
                        border.color: "white"
                        MaterialIcon { anchors.centerIn: parent; name: "mic_off"; color: "white"; size: 24 }
                    }
                }
            }

            NameText {
                objectName: "callContactName"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.maximumWidth: screen.width - 48
                fitWidth: screen.width - 48
                plainText: callScreen.contactName
                color: "white"
                font.pixelSize: 32
                font.bold: true
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                spacing: 8
                Rectangle { width: 8; height: 8; radius: 4; color: callScreen.statusColor }
                Label {
                    objectName: "statusText"
                    text: callScreen.statusText
                    color: Theme.readableShade(callScreen.statusColor, screen.lightestBackground)
                    font.pixelSize: 16
                    font.weight: Font.Medium
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                spacing: 12
                visible: callScreen.isConnected
                component Chip: Rectangle {
                    id: chip
                    property string icon
                    property string label
                    property color tint
                    implicitWidth: chipRow.implicitWidth + 24
                    implicitHeight: 32
                    radius: 16
                    color: Qt.rgba(tint.r, tint.g, tint.b, 0.25)
                    border.width: 1
                    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.6)
                    RowLayout {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        MaterialIcon { name: chip.icon; color: chip.tint; size: 16 }
                        Label { text: chip.label; color: "white"; font.pixelSize: 13 }
                    }
                }
                Chip { objectName: "hdAudioChip"; icon: "signal_cellular_alt"; label: "HD Audio"; tint: Theme.green }
                Chip { objectName: "speakerChip"; visible: callScreen.isSpeakerOn; icon: "volume_up"; label: "Hoparlör"; tint: Theme.blue }
            }
        }

    }

    // Bottom controls: the fillers space them evenly. In a narrow window the buttons shrink so
    // that at least minimumGap stays between them (five buttons of full size leave 4 px at 360).
    RowLayout {
        id: controls
        readonly property int minimumGap: 12
        readonly property real fullWidth: 4 * 60 + 72
        readonly property real scale: Math.min(1, Math.max(0.5, (width - 6 * minimumGap) / fullWidth))
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottomMargin: screen.height < 600 ? 24 : 48
        anchors.leftMargin: screen.width < 400 ? 12 : 24
        anchors.rightMargin: screen.width < 400 ? 12 : 24
        spacing: 0
        Item { Layout.fillWidth: true }
        CallControlButton {
            id: muteButton
            objectName: "muteButton"
            diameter: Math.floor(60 * controls.scale)
            iconSize: Math.round(28 * controls.scale)
            glyph: callScreen.isAudioMuted ? "mic_off" : "mic"
            active: true
            fillColor: callScreen.isAudioMuted ? Theme.red : "transparent"
            onClicked: callScreen.toggleAudioMute()
        }
        Item { Layout.fillWidth: true }
        CallControlButton {
            objectName: "addParticipantButton"
            diameter: Math.floor(60 * controls.scale)
            iconSize: Math.round(28 * controls.scale)
            glyph: "person_add"
            onClicked: callScreen.addParticipant()
        }
        Item { Layout.fillWidth: true }
        CallControlButton {
            objectName: "endCallButton"
            glyph: "call_end"
            diameter: Math.floor(72 * controls.scale)
            iconSize: Math.round(32 * controls.scale)
            fillColor: Theme.red
            onClicked: callScreen.endCall()
        }
        Item { Layout.fillWidth: true }
        CallControlButton {
            objectName: "messageButton"
            diameter: Math.floor(60 * controls.scale)
            iconSize: Math.round(28 * controls.scale)
            glyph: "chat_bubble"
            onClicked: callScreen.sendMessage()
        }
        Item { Layout.fillWidth: true }
        CallControlButton {
            objectName: "moreButton"
            diameter: Math.floor(60 * controls.scale)
            iconSize: Math.round(28 * controls.scale)
            glyph: "more_vert"
            onClicked: callScreen._showMoreOptions()
        }
        Item { Layout.fillWidth: true }
    }
}
