import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix
import Tolvix.Video

// The full-window screen of a video call. Layers, back to front: the remote video or the party's
// avatar; the local preview; the top and bottom control bars; the connecting cover.
Rectangle {
    id: screen
    objectName: "videoCallScreen"
    property string contactName
    property string contactAvatar
    property bool isOutgoing: false
    color: "black"

    VideoCallScreenState {
        id: callScreen
        contactName: screen.contactName
        contactAvatar: screen.contactAvatar
        isOutgoing: screen.isOutgoing
        page: screen
    }

    // The keyboard the page gets goes on to the microphone button, the first of the call's own
    // controls: no key is lost on the page, and Tab goes round the controls from there.
    onActiveFocusChanged: if (activeFocus) muteButton.forceActiveFocus()
    // A control the keyboard reaches while the bars are slid off brings them back into sight.
    readonly property Item keyboardItem: Window.activeFocusItem
    onKeyboardItemChanged: {
        let item = keyboardItem
        while (item && item !== topControls && item !== bottomControls)
            item = item.parent
        if (item && !callScreen.showVideoControls)
            callScreen._toggleControls()
    }

    // 1 = bars in place, 0 = slid off; slides in once when the screen opens.
    property real controls: 0
    Behavior on controls { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
    Component.onCompleted: controls = Qt.binding(() => callScreen.showVideoControls ? 1 : 0)

    property real pulse: 1.0
    SequentialAnimation {
        running: callScreen.pulseRunning
        loops: Animation.Infinite
        NumberAnimation { target: screen; property: "pulse"; from: 1.0; to: 1.2; duration: 1000; easing.type: Easing.InOutCubic }
        NumberAnimation { target: screen; property: "pulse"; from: 1.2; to: 1.0; duration: 1000; easing.type: Easing.InOutCubic }
    }

    // A tap anywhere outside the controls shows or hides the bars.
    MouseArea {
        objectName: "controlsToggleArea"
        anchors.fill: parent
        onClicked: callScreen._toggleControls()
    }

    // 1. Main view
    VideoFrameView {
        objectName: "remoteVideo"
        anchors.fill: parent
        visible: callScreen.showsRemoteVideo
        videoSink: callScreen.remoteVideoSink
        fillMode: VideoFrameView.FillMode.Crop
    }
    Rectangle {
        objectName: "avatarView"
        anchors.fill: parent
        visible: !callScreen.showsRemoteVideo
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#1A237E" }
            GradientStop { position: 1.0; color: "#311B92" }
        }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 0
            Rectangle {
                objectName: "avatar"
                Layout.alignment: Qt.AlignHCenter
                width: 200
                height: 200
                radius: 100
                scale: callScreen.pulseRunning ? screen.pulse : 1
                color: Qt.rgba(1, 1, 1, 0.1)
                border.width: 4
                border.color: "white"
                Label {
                    anchors.centerIn: parent
                    text: callScreen.contactAvatar
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 80
                    font.bold: true
                }
            }
            NameText {
                objectName: "callContactName"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                Layout.maximumWidth: screen.width - 48
                fitWidth: screen.width - 48
                plainText: callScreen.contactName
                color: "white"
                font.pixelSize: 28
                font.bold: true
            }
            Label {
                objectName: "statusText"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: callScreen.statusText
                color: Qt.rgba(1, 1, 1, 0.8)
                font.pixelSize: 18
            }
        }
    }

    // 2. Local preview
    Rectangle {
        id: preview
        objectName: "localPreview"
        visible: callScreen.showsLocalPreview
        readonly property bool expanded: callScreen.isLocalVideoExpanded
        x: expanded ? 0 : screen.width - width - 20
        y: expanded ? 0 : 60
        width: expanded ? screen.width : 120
        height: expanded ? screen.height : 160
        radius: expanded ? 0 : 12
        color: "#222222"
        border.width: expanded ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.6)
        clip: true

        // The shadow under the box.
        Rectangle {
            z: -1
            visible: !preview.expanded
            anchors.fill: parent
            anchors.margins: -3
            anchors.topMargin: 0
            anchors.bottomMargin: -6
            radius: preview.radius + 3
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        VideoFrameView {
            objectName: "localVideo"
            anchors.fill: parent
            anchors.margins: preview.border.width
            videoSink: callScreen.localVideoSink
            fillMode: VideoFrameView.FillMode.Crop
            fillColor: "transparent"
            radius: Math.max(0, preview.radius - preview.border.width)
            // The camera is shown as a mirror; a shared screen is shown as it is.
            mirrored: callScreen.mirrorLocalPreview
        }
        MouseArea {
            objectName: "localPreviewTapArea"
            anchors.fill: parent
            onClicked: callScreen.toggleLocalVideoExpanded()
        }
    }

    // 3. Top control bar
    Rectangle {
        id: topControls
        objectName: "topControls"
        anchors.left: parent.left
        anchors.right: parent.right
        y: -100 * (1 - screen.controls)
        height: 100
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.7) }
            GradientStop { position: 1.0; color: "transparent" }
        }
        MouseArea { anchors.fill: parent } // taps on the bar are not taps outside the controls
        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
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
            Item { Layout.fillWidth: true }
            CallBarButton {
                objectName: "screenShareButton"
                visible: callScreen.isVideoCall
                contentItem: MaterialIcon {
                    objectName: "screenShareIcon"
                    name: callScreen.isScreenSharing ? "stop_screen_share" : "screen_share"
                    color: "white"
                }
                onClicked: callScreen.toggleScreenShare()
            }
            CallBarButton {
                objectName: "flipCameraButton"
                visible: callScreen.isVideoCall
                contentItem: MaterialIcon { name: "flip_camera_ios"; color: "white" }
                onClicked: callScreen.switchCamera()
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
    }

    // 4. Bottom control bar
    Rectangle {
        id: bottomControls
        objectName: "bottomControls"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 140
        y: screen.height - height + 120 * (1 - screen.controls)
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.8) }
        }
        MouseArea { anchors.fill: parent }
        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 32
            Item { Layout.fillWidth: true }
            CallControlButton {
                id: muteButton
                objectName: "muteButton"
                diameter: 56
                borderWidth: 1
                glyph: callScreen.isAudioMuted ? "mic_off" : "mic"
                active: !callScreen.isAudioMuted
                onClicked: callScreen.toggleAudioMute()
            }
            Item { Layout.fillWidth: true }
            CallControlButton {
                objectName: "cameraButton"
                visible: callScreen.isVideoCall
                diameter: 56
                borderWidth: 1
                glyph: callScreen.isVideoMuted ? "videocam_off" : "videocam"
                active: !callScreen.isVideoMuted
                onClicked: callScreen.toggleVideoMute()
            }
            Item { Layout.fillWidth: true; visible: callScreen.isVideoCall }
            CallControlButton {
                objectName: "endCallButton"
                diameter: 56
                borderWidth: 1
                glyph: "call_end"
                fillColor: Theme.red
                onClicked: callScreen.endCall()
            }
            Item { Layout.fillWidth: true }
            CallControlButton {
                objectName: "moreButton"
                diameter: 56
                borderWidth: 1
                glyph: "more_vert"
                onClicked: callScreen._showMoreOptions()
            }
            Item { Layout.fillWidth: true }
        }
    }

    // 5. Connecting cover, above the bars
    Rectangle {
        objectName: "connectingCover"
        anchors.fill: parent
        visible: callScreen.isConnecting
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea { anchors.fill: parent; onClicked: callScreen._toggleControls() }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 16
            // A white spinner: an open ring turning.
            Canvas {
                objectName: "connectingSpinner"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 44
                implicitHeight: 44
                onPaint: {
                    const context = getContext("2d")
                    context.reset()
                    context.strokeStyle = "white"
                    context.lineWidth = 4
                    context.lineCap = "round"
                    context.beginPath()
                    context.arc(width / 2, height / 2, width / 2 - 4, 0, Math.PI * 1.5)
                    context.stroke()
                }
                RotationAnimation on rotation {
                    running: callScreen.isConnecting
                    loops: Animation.Infinite
                    from: 0; to: 360; duration: 1000
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Bağlanıyor..."
                color: "white"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }
    }
}
