import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The QR scanner: the camera picture under a viewfinder, and the approval of a desktop's login.
Page {
    id: root
    objectName: "qrScannerScreen"
    background: Rectangle { color: "black" }

    QRScannerScreenState { id: scanner; objectName: "scannerState" }
    Component.onCompleted: scanner.start()

    header: AppBar {
        title: "QR Kod Tarayıcı"
        backgroundColor: "black"
        foregroundColor: "white"
        ToolButton {
            objectName: "torchButton"
            visible: scanner.showsTorchButton
            onClicked: scanner.toggleFlash()
            contentItem: ScannerIcon { name: scanner.isFlashOn ? "flashOn" : "flashOff" }
        }
        ToolButton {
            objectName: "helpButton"
            onClicked: scanner.showHelpDialog()
            contentItem: ScannerIcon { name: "help" }
        }
    }

    // ---- checking the permission
    ColumnLayout {
        objectName: "checkingBody"
        visible: scanner.body === "checking"
        anchors.centerIn: parent
        spacing: 16
        ProgressIndicator { color: "white"; Layout.alignment: Qt.AlignHCenter }
        Label {
            text: "Kamera izni kontrol ediliyor..."
            color: "white"
            Layout.alignment: Qt.AlignHCenter
        }
    }

    // ---- permission prompt
    ColumnLayout {
        objectName: "permissionBody"
        visible: scanner.body === "permission"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16
        ScannerIcon {
            name: "camera"
            color: "white"
            implicitWidth: 80
            implicitHeight: 80
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Kamera İzni Gerekli"
            color: "white"
            font.pixelSize: 24
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "QR kod tarayabilmek için kamera iznine ihtiyacımız var."
            color: "white"
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        FilledButton {
            objectName: "grantButton"
            text: "İzin Ver"
            Layout.alignment: Qt.AlignHCenter
            onClicked: scanner.requestPermission()
        }
    }

    // ---- error view
    ColumnLayout {
        objectName: "errorBody"
        visible: scanner.body === "error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 16
        ScannerIcon {
            name: "error"
            color: Theme.red
            implicitWidth: 80
            implicitHeight: 80
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Hata"
            color: "white"
            font.pixelSize: 24
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "errorText"
            text: scanner.errorMessage
            textFormat: Text.PlainText
            color: "white"
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        FilledButton {
            objectName: "retryButton"
            text: "Tekrar Dene"
            Layout.alignment: Qt.AlignHCenter
            onClicked: scanner.retryInitialization()
        }
    }

    // ---- scanner view
    Item {
        objectName: "scannerBody"
        visible: scanner.body === "scanner"
        anchors.fill: parent

        ScannerPreview {
            anchors.fill: parent
            visible: scanner.controller !== null
            controller: scanner.controller
        }

        ScannerOverlayPainter { anchors.fill: parent }

        Rectangle {
            anchors { top: parent.top; topMargin: 50; left: parent.left; right: parent.right; leftMargin: 32; rightMargin: 32 }
            height: hint.implicitHeight + 24
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.7)
            Label {
                id: hint
                objectName: "hintText"
                anchors.centerIn: parent
                width: parent.width - 24
                text: scanner.isProcessing ? "QR kod işleniyor..." : "QR kodu çerçeve içine getirin"
                color: "white"
                font.pixelSize: 16
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }

        Rectangle {
            objectName: "processingLayer"
            visible: scanner.isProcessing
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.5)
            // Nothing under the layer can be clicked while a code is handled.
            MouseArea { anchors.fill: parent }
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 16
                ProgressIndicator { color: "white"; Layout.alignment: Qt.AlignHCenter }
                Label {
                    text: "QR kod doğrulanıyor..."
                    color: "white"
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }

        // Above the processing layer, so that "İptal" works while a code is handled.
        Rectangle {
            anchors { bottom: parent.bottom; bottomMargin: 50; left: parent.left; right: parent.right; leftMargin: 32; rightMargin: 32 }
            height: panel.implicitHeight + 24
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.7)
            ColumnLayout {
                id: panel
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 4
                ScannerIcon {
                    name: "qrScanner"
                    implicitWidth: 32
                    implicitHeight: 32
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: "Web/Desktop cihazında Tolvix'i açın\nve QR kod giriş seçeneğini kullanın"
                    color: "#E0E0E0"
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                TextButton {
                    objectName: "cancelButton"
                    text: "İptal"
                    textColor: "white"
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: scanner.close()
                }
            }
        }
    }
}
