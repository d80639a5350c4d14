import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// "Bağlı Cihazlar Yardım": security tips and how to connect a device.
Item {
    id: dialog
    objectName: "connectedDevicesHelpDialog"
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 48
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 4
        Label { text: "Bağlı Cihazlar Yardım"; font.pixelSize: 22; color: Theme.onSurface; Layout.bottomMargin: 8 }
        Label { text: "🔒 Güvenlik İpuçları:"; font.bold: true; color: Theme.onSurface }
        Repeater {
            model: ["• Düzenli olarak bağlı cihazları kontrol edin", "• Tanımadığınız cihazların oturumunu hemen kapatın",
                    "• Ortak kullanılan cihazlarda oturumunuzu kapatmayı unutmayın"]
            Label { required property string modelData; text: modelData; wrapMode: Text.Wrap; color: Theme.onSurfaceVariant; Layout.fillWidth: true }
        }
        Label { text: "📱 Yeni Cihaz Bağlama:"; font.bold: true; color: Theme.onSurface; Layout.topMargin: 12 }
        Repeater {
            model: ["• QR kod tarayarak güvenli bağlantı kurun", "• Web/Desktop için QR kod oluşturabilirsiniz",
                    "• Her cihaz bağlantısı şifrelenir"]
            Label { required property string modelData; text: modelData; wrapMode: Text.Wrap; color: Theme.onSurfaceVariant; Layout.fillWidth: true }
        }
        TextButton { text: "Anladım"; Layout.alignment: Qt.AlignRight; Layout.topMargin: 12; onClicked: OverlayHost.finish(dialog, null) }
    }
}
