pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Two ways to connect a device; answers "scanner" or "show".
Item {
    id: dialog
    objectName: "connectNewDeviceDialog"
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 48
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8
        Label { text: "Yeni Cihaz Bağla"; font.pixelSize: 22; color: Theme.onSurface }
        Label {
            text: "Yeni bir cihazı hesabınıza bağlamak için aşağıdaki yöntemlerden birini seçin:"
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            Layout.fillWidth: true
            Layout.bottomMargin: 8
        }
        Repeater {
            model: [{ icon: "qr_code_scanner", title: "QR Kod Tarayıcı", subtitle: "Diğer cihazın QR kodunu tarayın", answer: "scanner" },
                    { icon: "qr_code", title: "QR Kod Göster", subtitle: "Bu cihazın QR kodunu gösterin", answer: "show" }]
            SheetRow {
                id: option
                required property var modelData
                objectName: "connectOption_" + modelData.answer
                Layout.fillWidth: true
                implicitHeight: 64
                onClicked: OverlayHost.finish(dialog, modelData.answer)
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon { name: option.modelData.icon; color: Theme.primary }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: option.modelData.title; font.pixelSize: 16; color: Theme.onSurface }
                        Label { text: option.modelData.subtitle; font.pixelSize: 13; color: Theme.onSurfaceVariant }
                    }
                    MaterialIcon { name: "chevron_right"; color: Theme.onSurfaceVariant }
                }
            }
        }
        TextButton { text: "İptal"; Layout.alignment: Qt.AlignRight; onClicked: OverlayHost.finish(dialog, null) }
    }
}
