import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// "Para Gönder": not connected to anything yet; both buttons only close it.
Item {
    id: dialog
    DialogScope.defaultButton: transferSendButton
    objectName: "moneyTransferDialog"
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label { objectName: "transferTitle"; text: "Para Gönder"; font.pixelSize: 22; color: Theme.onSurface }
        // The field's label in its own line under the title, the field right below it.
        Label {
            objectName: "transferPhoneLabel"
            Layout.topMargin: 4
            Layout.bottomMargin: -12
            text: "Telefon Numarası"
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
        TextField {
            objectName: "transferPhoneField"
            Layout.fillWidth: true
            placeholderText: "+90 5XX XXX XX XX"
            inputMethodHints: Qt.ImhDialableCharactersOnly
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
            FilledButton { id: transferSendButton; objectName: "transferSendButton"; text: "Gönder"; onClicked: OverlayHost.finish(dialog, null) }
        }
    }
}
