import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A temporary invitation's duration and use limit (shown, not read); answers true for "Oluştur".
Item {
    id: dialog
    objectName: "temporaryInviteDialog"
    property var screenState: null
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 40
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        Label { text: "Geçici Davet Oluştur"; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        Label { text: "Süre"; font.pixelSize: 12; color: Theme.secondaryText }
        ComboBox { Layout.fillWidth: true; textRole: "text"; valueRole: "value"; currentIndex: -1; displayText: currentIndex < 0 ? "" : currentText
            model: [{ text: "30 dakika", value: 30 }, { text: "1 saat", value: 60 }, { text: "1 gün", value: 1440 }, { text: "1 hafta", value: 10080 }] }
        Label { text: "Maksimum Kullanım"; font.pixelSize: 12; color: Theme.secondaryText }
        ComboBox { Layout.fillWidth: true; textRole: "text"; valueRole: "value"; currentIndex: -1; displayText: currentIndex < 0 ? "" : currentText
            model: [{ text: "1 kez", value: 1 }, { text: "5 kez", value: 5 }, { text: "10 kez", value: 10 }, { text: "Sınırsız", value: -1 }] }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, false) }
            TextButton { objectName: "createButton"; text: "Oluştur"; onClicked: OverlayHost.finish(dialog, true) }
        }
    }
}
