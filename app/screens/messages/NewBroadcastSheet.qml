import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A new broadcast list: a name and its recipients.
Rectangle {
    id: sheet
    objectName: "newBroadcastSheet"
    color: Theme.surface
    radius: 20

    BroadcastSheetState { id: broadcast }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        SheetHeader {
            Layout.fillWidth: true
            color: Theme.orangeFill
            title: "Yeni Yayın Listesi"
            actionText: "Oluştur"
            actionName: "createBroadcastButton"
            actionEnabled: broadcast.canCreate
            onCloseClicked: OverlayHost.finish(sheet, undefined)
            onActionClicked: broadcast.create()
        }
        NoteBox {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            tint: Theme.orange
            title: "Yayın Listesi Hakkında"
            text: "Yayın listesi ile aynı mesajı birden fazla kişiye aynı anda gönderebilirsiniz. Alıcılar birbirlerini göremez."
        }
        TextField {
            objectName: "broadcastNameField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Yayın listesi adı"
            leftPadding: 44
            onTextChanged: broadcast.listName = text
            MaterialIcon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "campaign"
                color: Theme.orangeInk
            }
        }
        RecipientChips {
            visible: broadcast.recipients.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.preferredHeight: 76
            chipColor: Theme.orangeFill
            letterColor: "white"
            model: broadcast.recipients
            onRemoveClicked: name => broadcast.remove(name)
        }
        RowLayout {
            Layout.leftMargin: 16
            Label { text: "Alıcılar: " + broadcast.recipients.length; font.bold: true; color: Theme.onSurface }
            Label { visible: broadcast.recipients.length === 0; text: " (En az 1 kişi seçin)"; font.pixelSize: 12; color: Theme.orangeInk }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            EmptyPeople {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 400)
                glyph: "campaign"
                tint: Theme.orangeInk
                title: "Yayın listesi için kişi bulunamadı."
                hint: "Yayın oluşturmak için önce rehberinize kişi ekleyin."
            }
        }
    }
}
