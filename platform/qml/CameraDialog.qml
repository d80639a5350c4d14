pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia

// The camera: a preview over the window with "Fotoğraf Çek" and "İptal". Answers, by the signal
// done, with the path of the photo written to captureFile, null when cancelled, or {error} when the
// camera fails.
Popup {
    id: root
    signal done(var result)
    property string captureFile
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

    CaptureSession {
        camera: Camera {
            active: true
            onErrorOccurred: (error, errorString) => root.answer({ error: errorString })
        }
        imageCapture: ImageCapture {
            id: capture
            onImageSaved: (requestId, path) => root.answer(path)
            onErrorOccurred: (requestId, error, message) => root.answer({ error: message })
        }
        videoOutput: preview
    }

    // A child of the popup, not its contentItem: ids inside a deferred property are not allowed.
    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        VideoOutput {
            id: preview
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: "İptal"
                font.capitalization: Font.MixedCase
                flat: true
                onClicked: root.answer(null)
            }
            Button {
                text: "Fotoğraf Çek"
                font.capitalization: Font.MixedCase
                highlighted: true
                enabled: capture.readyForCapture
                onClicked: capture.captureToFile(root.captureFile)
            }
        }
    }
}
