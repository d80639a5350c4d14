import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// How the QR login works, from both devices' side.
Pane {
    id: dialog
    objectName: "qrScannerHelpDialog"
    width: 400
    padding: 24
    Material.elevation: 24
    background: Rectangle { color: Theme.surface; radius: 28 }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4
        Label {
            text: "QR Kod Tarayıcı Yardım"
            font.pixelSize: 24
            color: Theme.onSurface
            Layout.bottomMargin: 12
        }
        Repeater {
            model: ["🖥️ Web/Desktop cihazında:", "1. Tolvix'i açın", "2. \"QR ile Giriş\" seçeneğini tıklayın",
                    "3. Ekranda QR kod görünecek"]
            Label { text: modelData; color: Theme.onSurfaceVariant; Layout.fillWidth: true; wrapMode: Text.WordWrap }
        }
        Item { implicitHeight: 12 }
        Repeater {
            model: ["📱 Mobil cihazınızda:", "1. QR kodu kamera ile tarayın", "2. Giriş isteğini onaylayın",
                    "3. Web/Desktop cihazında otomatik giriş"]
            Label { text: modelData; color: Theme.onSurfaceVariant; Layout.fillWidth: true; wrapMode: Text.WordWrap }
        }
        Button {
            objectName: "understoodButton"
            text: "Anladım"
            flat: true
            font.capitalization: Font.MixedCase
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 12
            onClicked: OverlayHost.finish(dialog, null)
        }
    }
}
