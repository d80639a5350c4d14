import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// "Para Gönder": not connected to anything yet; both buttons only close it.
Item {
    id: dialog
    objectName: "moneyTransferDialog"
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label { text: "Para Gönder"; font.pixelSize: 22; color: Theme.onSurface }
        TextField {
            objectName: "transferPhoneField"
            Layout.fillWidth: true
            placeholderText: "+90 5XX XXX XX XX"
            inputMethodHints: Qt.ImhDialableCharactersOnly
            Label { text: "Telefon Numarası"; font.pixelSize: 11; color: Theme.onSurfaceVariant; y: -8 }
        }
        TextField {
            objectName: "transferAmountField"
            Layout.fillWidth: true
            placeholderText: "Tutar (₺)"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            FilledButton { objectName: "transferSendButton"; text: "Gönder"; onClicked: OverlayHost.finish(dialog, null) }
        }
    }
}
