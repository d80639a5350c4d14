pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix.Video

// The camera: its live picture over the window with "Fotoğraf Çek" and "İptal". camera is the
// started camera (a DialogCamera). Answers, by the signal done, with the path of the photo taken,
// null when cancelled, or {error} when the camera fails.
Popup {
    id: root
    signal done(var result)
    required property var camera
    property bool answered: false
    objectName: "cameraDialog"
    modal: true
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 48, 800) : 640
    height: parent ? Math.min(parent.height - 48, 640) : 480
    closePolicy: Popup.CloseOnEscape

    function answer(result) {
        if (answered)
            return
        answered = true
        close()
        done(result)
    }
    onClosed: answer(null)

    Connections {
        target: root.camera
        function onPictureTaken(path) { root.answer(path) }
        function onFailed(message) { root.answer({ error: message }) }
    }

    // A child of the popup, not its contentItem: ids inside a deferred property are not allowed.
    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        // Painted by the item itself: Qt Multimedia's VideoOutput draws nothing under the
        // software scene graph.
        VideoFrameView {
            objectName: "cameraDialogPreview"
            Layout.fillWidth: true
            Layout.fillHeight: true
            videoSink: root.camera.videoSink
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "cameraCancelButton"
                text: "İptal"
                font.capitalization: Font.MixedCase
                flat: true
                onClicked: root.answer(null)
            }
            Button {
                objectName: "cameraShootButton"
                text: "Fotoğraf Çek"
                font.capitalization: Font.MixedCase
                highlighted: true
                enabled: root.camera.ready
                onClicked: root.camera.takePicture()
            }
        }
    }
}
