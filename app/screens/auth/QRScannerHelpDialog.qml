import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// How the QR login works, on the desktop and on the approving device.
Item {
    id: dialog
    objectName: "qrScannerHelpDialog"
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 4
        Label {
            text: "QR Kod Tarayıcı Yardım"
            font.pixelSize: 24
            color: Theme.onSurface
            Layout.bottomMargin: 12
        }
        Repeater {
            model: ["🖥️ Web/Desktop cihazında:", "1. Tolvix'i açın",
                    "2. \"QR ile Giriş\" seçeneğini tıklayın", "3. Ekranda QR kod görünecek"]
            Label {
                required property string modelData
                text: modelData
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Item { implicitHeight: 12 }
        Repeater {
            model: ["📱 Mobil cihazınızda:", "1. QR kodu kamera ile tarayın", "2. Giriş isteğini onaylayın",
                    "3. Web/Desktop cihazında otomatik giriş"]
            Label {
                required property string modelData
                text: modelData
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        TextButton {
            objectName: "understoodButton"
            text: "Anladım"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 12
            onClicked: OverlayHost.finish(dialog, null)
        }
    }
}
