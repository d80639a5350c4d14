pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix
import Tolvix.Video

// The capture page: the live picture under the controls, the recording frame and label, and the
// preview of a capture. The state object does the work; the animations are this view's own.
Rectangle {
    id: screen
    objectName: "cameraScreen"
    color: "black"

    CameraScreenState { id: cameraState; objectName: "cameraState" }

    // 0 hidden, 1 shown; fades and slides the control rows over 300 ms.
    property real controlsAnimation: 0
    Behavior on controlsAnimation { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    // The recording pulse: 0.8 to 1.2 and back, a second each way, while recording.
    property real recordingAnimation: 0.8
    SequentialAnimation {
        running: cameraState.isRecording
        loops: Animation.Infinite
        NumberAnimation {
            target: screen; property: "recordingAnimation"
            from: 0.8; to: 1.2; duration: 1000; easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            target: screen; property: "recordingAnimation"
            from: 1.2; to: 0.8; duration: 1000; easing.type: Easing.InOutQuad
        }
    }

    Component.onCompleted: {
        cameraState.start()
        controlsAnimation = Qt.binding(function() { return cameraState.showControls ? 1 : 0 })
    }

    // A circular control of the camera view (48 px).
    component ControlButton: AbstractButton {
        id: control
        property string symbol
        implicitWidth: 48
        implicitHeight: 48
        background: Rectangle { radius: width / 2; color: Qt.rgba(0, 0, 0, control.pressed ? 0.7 : 0.5) }
        contentItem: MaterialIcon { name: control.symbol; color: "white"; size: 24 }
    }
    // A circular button of the bottom row with a white rim (60 px).
    component BottomButton: AbstractButton {
        id: bottom
        property string symbol
        implicitWidth: 60
        implicitHeight: 60
        background: Rectangle {
            radius: width / 2
            color: Qt.rgba(0, 0, 0, bottom.pressed ? 0.7 : 0.4)
            border.width: 2
            border.color: "white"
        }
        contentItem: MaterialIcon { name: bottom.symbol; color: "white"; size: 28 }
    }
    // A segment of the mode selector; the current mode is drawn inverted.
    component ModeButton: AbstractButton {
        id: mode
        property string modeValue
        property string label
        property string symbol
        readonly property bool current: cameraState.captureMode === mode.modeValue
        implicitHeight: 36
        implicitWidth: implicitContentWidth + 24
        background: Rectangle { radius: height / 2; color: mode.current ? "white" : "transparent" }
        // As wide as its row, measured without an id so that the content stays deferred.
        contentItem: Item {
            implicitWidth: children[0].implicitWidth
            RowLayout {
                anchors.centerIn: parent
                spacing: 4
                MaterialIcon { name: mode.symbol; size: 18; color: mode.current ? "black" : "white" }
                Label { text: mode.label; color: mode.current ? "black" : "white"; font.pixelSize: 14 }
            }
        }
        onClicked: cameraState.captureMode = mode.modeValue
    }
    // An action of the preview: a coloured pill with an icon and a label.
    component PreviewActionButton: AbstractButton {
        id: action
        property color tint
        property string symbol
        property string label
        implicitHeight: 52
        implicitWidth: implicitContentWidth + 48
        background: Rectangle { radius: height / 2; color: action.pressed ? Qt.darker(action.tint, 1.2) : action.tint }
        contentItem: Item {
            implicitWidth: children[0].implicitWidth
            RowLayout {
                anchors.centerIn: parent
                spacing: 8
                MaterialIcon { name: action.symbol; color: "white" }
                Label { text: action.label; color: "white"; font.pixelSize: 16; font.bold: true }
            }
        }
    }

    // ---- waiting view
    Item {
        objectName: "waitingView"
        anchors.fill: parent
        visible: cameraState.view === "waiting"
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 16
            ProgressIndicator {
                objectName: "waitingProgress"
                Layout.alignment: Qt.AlignHCenter
                color: "white"
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Kamera başlatılıyor..."
                color: "white"
                font.pixelSize: 16
            }
        }
        // Without a camera this view stays: it needs a way out.
        ControlButton {
            objectName: "waitingCloseButton"
            x: 16
            y: 16
            symbol: "close"
            onClicked: cameraState.close()
        }
    }

    // ---- camera view
    Item {
        id: cameraView
        objectName: "cameraView"
        anchors.fill: parent
        visible: cameraState.view === "camera"

        VideoFrameView {
            objectName: "cameraPreview"
            anchors.fill: parent
            videoSink: cameraState.videoSink
        }
        // A tap no control takes shows or hides the controls.
        MouseArea {
            objectName: "cameraTapArea"
            anchors.fill: parent
            onClicked: cameraState.toggleControls()
        }
        Rectangle {
            objectName: "recordingFrame"
            anchors.fill: parent
            visible: cameraState.isRecording
            color: "transparent"
            border.width: 4
            border.color: "red"
        }
        Rectangle {
            objectName: "recordingLabel"
            visible: cameraState.isRecording
            anchors.horizontalCenter: parent.horizontalCenter
            y: 84
            radius: 16
            color: "red"
            implicitWidth: recRow.implicitWidth + 24
            implicitHeight: 32
            RowLayout {
                id: recRow
                anchors.centerIn: parent
                spacing: 8
                Rectangle {
                    implicitWidth: 10
                    implicitHeight: 10
                    radius: 5
                    color: "white"
                    scale: screen.recordingAnimation
                }
                Label {
                    text: cameraState.recordingLabel
                    color: "white"
                    font.bold: true
                    font.pixelSize: 14
                }
            }
        }

        // Top control row
        RowLayout {
            objectName: "topControls"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            y: 16 - (1 - screen.controlsAnimation) * 50
            opacity: screen.controlsAnimation
            visible: opacity > 0
            spacing: 12
            ControlButton {
                objectName: "closeButton"
                symbol: "close"
                onClicked: cameraState.close()
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                implicitWidth: modes.implicitWidth + 8
                implicitHeight: modes.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.5)
                RowLayout {
                    id: modes
                    anchors.centerIn: parent
                    spacing: 4
                    ModeButton { objectName: "photoModeButton"; modeValue: "photo"; label: "Fotoğraf"; symbol: "photo_camera" }
                    ModeButton { objectName: "videoModeButton"; modeValue: "video"; label: "Video"; symbol: "videocam" }
                }
            }
            Item { Layout.fillWidth: true }
            ControlButton {
                objectName: "flashButton"
                symbol: cameraState.isFlashOn ? "flash_on" : "flash_off"
                onClicked: cameraState.toggleFlash()
            }
            ControlButton {
                objectName: "switchCameraButton"
                visible: cameraState.showsSwitchCamera
                symbol: "flip_camera_android"
                onClicked: cameraState.switchCamera()
            }
        }

        // Bottom control row
        RowLayout {
            objectName: "bottomControls"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 32
            anchors.rightMargin: 32
            y: parent.height - height - 32 + (1 - screen.controlsAnimation) * 50
            opacity: screen.controlsAnimation
            visible: opacity > 0
            BottomButton {
                objectName: "galleryButton"
                symbol: "photo_library"
                // The gallery is not reachable from here.
                onClicked: {}
            }
            Item { Layout.fillWidth: true }
            Item {
                objectName: "shutterButton"
                implicitWidth: 80
                implicitHeight: 80
                Rectangle {
                    anchors.centerIn: parent
                    visible: !cameraState.isRecording
                    width: 80
                    height: 80
                    radius: 40
                    color: "white"
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: cameraState.captureMode === "photo" ? "photo_camera" : "videocam"
                        size: 36
                        color: "#212121"
                    }
                }
                Rectangle {
                    objectName: "recordingShutter"
                    anchors.centerIn: parent
                    visible: cameraState.isRecording
                    width: 80
                    height: 80
                    radius: 8
                    color: "red"
                    border.width: 4
                    border.color: "white"
                    scale: screen.recordingAnimation
                    MaterialIcon { anchors.centerIn: parent; name: "stop"; size: 36; color: "white" }
                }
                MouseArea {
                    objectName: "shutterArea"
                    anchors.fill: parent
                    onClicked: cameraState.shutterTapped()
                    onPressAndHold: cameraState.shutterPressAndHold()
                    onReleased: cameraState.shutterReleased()
                    onCanceled: cameraState.shutterReleased()
                }
            }
            Item { Layout.fillWidth: true }
            BottomButton {
                objectName: "modeToggleButton"
                symbol: cameraState.captureMode === "photo" ? "videocam" : "photo_camera"
                onClicked: cameraState.captureMode = cameraState.captureMode === "photo" ? "video" : "photo"
            }
        }
    }

    // ---- preview
    Item {
        objectName: "previewView"
        anchors.fill: parent
        visible: cameraState.view === "preview"

        Image {
            objectName: "capturedImage"
            anchors.fill: parent
            visible: cameraState.capturedMediaType === "image"
            source: visible ? cameraState.capturedMediaUrl : ""
            fillMode: Image.PreserveAspectFit
            cache: false
            asynchronous: true
        }
        Rectangle {
            objectName: "videoPreviewPanel"
            anchors.fill: parent
            visible: cameraState.capturedMediaType === "video"
            color: "#303030"
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 12
                MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "play_circle_outline"; size: 96; color: "white" }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Video Önizlemesi"
                    color: "white"
                    font.pixelSize: 18
                }
                Label {
                    objectName: "previewDuration"
                    Layout.alignment: Qt.AlignHCenter
                    text: cameraState.previewDurationLabel
                    color: "#BDBDBD"
                    font.pixelSize: 14
                }
            }
        }
        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            ControlButton {
                objectName: "previewBackButton"
                symbol: "arrow_back"
                onClicked: cameraState.retakeMedia()
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                implicitWidth: kindRow.implicitWidth + 24
                implicitHeight: 36
                radius: 18
                color: Qt.rgba(0, 0, 0, 0.5)
                RowLayout {
                    id: kindRow
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon {
                        name: cameraState.capturedMediaType === "video" ? "videocam" : "photo"
                        size: 20
                        color: "white"
                    }
                    Label {
                        text: cameraState.capturedMediaType === "video" ? "Video" : "Fotoğraf"
                        color: "white"
                        font.pixelSize: 14
                    }
                }
            }
            Item { Layout.fillWidth: true }
            ControlButton {
                objectName: "previewCloseButton"
                symbol: "close"
                onClicked: cameraState.close()
            }
        }
        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 32
            Item { Layout.fillWidth: true }
            PreviewActionButton {
                objectName: "retakeButton"
                tint: Theme.orange
                symbol: "refresh"
                label: "Yeniden Çek"
                onClicked: cameraState.retakeMedia()
            }
            Item { Layout.fillWidth: true }
            PreviewActionButton {
                objectName: "sendButton"
                tint: Theme.green
                symbol: "send"
                label: "Gönder"
                onClicked: cameraState.sendMedia()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
