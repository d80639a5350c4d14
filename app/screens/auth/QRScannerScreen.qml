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

    QRScannerScreenState { id: scanner }
    Component.onCompleted: scanner.start()

    header: ToolBar {
        background: Rectangle { color: "black" }
        Material.foreground: "white"
        height: 56

        RowLayout {
            anchors.fill: parent
            spacing: 0
            ToolButton {
                objectName: "backButton"
                text: "←"
                font.pixelSize: 22
                onClicked: Navigator.maybePop()
            }
            Label {
                text: "QR Kod Tarayıcı"
                color: "white"
                font.pixelSize: 20
                font.weight: Font.Medium
                horizontalAlignment: Theme.appBarCenterTitle ? Text.AlignHCenter : Text.AlignLeft
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "torchButton"
                visible: scanner.showsTorchButton
                text: scanner.isFlashOn ? "ϟ" : "⌀"
                font.pixelSize: 20
                ToolTip.text: scanner.isFlashOn ? "Flaş açık" : "Flaş kapalı"
                onClicked: scanner.toggleFlash()
            }
            ToolButton {
                objectName: "helpButton"
                text: "?"
                font.pixelSize: 20
                onClicked: scanner.showHelpDialog()
            }
        }
    }

    // ---- checking the permission
    ColumnLayout {
        objectName: "checkingBody"
        visible: scanner.body === "checking"
        anchors.centerIn: parent
        spacing: 16
        BusyIndicator { Material.accent: "white"; Layout.alignment: Qt.AlignHCenter }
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
        Label {
            text: "📷"
            font.pixelSize: 80
            color: "white"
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
        Button {
            objectName: "grantButton"
            text: "İzin Ver"
            font.capitalization: Font.MixedCase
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
        Label {
            text: "⊗"
            font.pixelSize: 80
            color: Theme.red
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
        Button {
            objectName: "retryButton"
            text: "Tekrar Dene"
            font.capitalization: Font.MixedCase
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
                BusyIndicator { Material.accent: "white"; Layout.alignment: Qt.AlignHCenter }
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
            height: panel.implicitHeight + 32
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.7)
            ColumnLayout {
                id: panel
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 8
                Label {
                    text: "▣"
                    color: "white"
                    font.pixelSize: 32
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: "Web/Desktop cihazında Tolvix'i açın\nve QR kod giriş seçeneğini kullanın"
                    color: "#E0E0E0"
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "cancelButton"
                    text: "İptal"
                    flat: true
                    font.capitalization: Font.MixedCase
                    Material.foreground: "white"
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: scanner.close()
                }
            }
        }
    }
}
