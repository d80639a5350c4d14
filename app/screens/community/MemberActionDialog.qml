import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The permissions, timeout and ban dialogs of a member; answers true for the confirming button.
// None of their fields or choices is read.
Item {
    id: dialog
    objectName: "memberActionDialog"
    property var screenState: null
    property var member: ({})
    property string action: "permissions"
    readonly property string role: member.role || ""
    implicitWidth: 460
    implicitHeight: column.implicitHeight + 40
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            color: Theme.onSurface
            text: dialog.member.name + (dialog.action === "permissions" ? " - Özel Yetkiler" : dialog.action === "timeout" ? " - Geçici Sustur" : " - Yasakla")
        }
        // permissions
        ColumnLayout {
            visible: dialog.action === "permissions"
            CheckBox { objectName: "adminPanel"; text: "Admin Paneli Erişimi"; checked: dialog.role === "Admin"; enabled: dialog.role !== "Admin"; onToggled: checked = (dialog.role === "Admin") }
            CheckBox { text: "Tüm Kanalları Görme"; checked: false; onToggled: checked = false }
            CheckBox { text: "Üye Listesi Erişimi"; checked: true; onToggled: checked = true }
            CheckBox { objectName: "createInvites"; text: "Davet Oluşturma"; checked: dialog.role !== "Member"; enabled: dialog.role === "Member"; onToggled: checked = (dialog.role !== "Member") }
        }
        // timeout
        ColumnLayout {
            visible: dialog.action === "timeout"
            Label { text: "Susturma süresi seçin:"; color: Theme.onSurface }
            Repeater {
                model: ["5 dakika", "1 saat", "1 gün", "1 hafta"]
                delegate: RadioButton { required property var modelData; text: modelData; checked: false; autoExclusive: false; onToggled: checked = false }
            }
            OutlinedTextArea { objectName: "memberActionReason"; Layout.fillWidth: true; Layout.preferredWidth: 400; Layout.preferredHeight: 64; placeholderText: "Sebep (isteğe bağlı) — Susturma sebebini açıklayın..."; wrapMode: TextEdit.Wrap }
        }
        // ban
        ColumnLayout {
            visible: dialog.action === "ban"
            Label { Layout.fillWidth: true; Layout.preferredWidth: 400; wrapMode: Text.WordWrap; textFormat: Text.PlainText; font.bold: true; color: Theme.onSurface
                text: dialog.member.name + " kullanıcısını topluluktan yasaklamak istediğinizden emin misiniz?" }
            Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Bu işlem geri alınabilir ancak kullanıcı tekrar davet edilmeden katılamaz."; color: Theme.onSurface }
            OutlinedTextArea { objectName: "memberActionReason"; Layout.fillWidth: true; Layout.preferredHeight: 64; placeholderText: "Yasaklama Sebebi — Sebep belirtin..."; wrapMode: TextEdit.Wrap }
            CheckDelegate { Layout.fillWidth: true; onToggled: checked = false
                contentItem: ColumnLayout { Label { text: "Mesaj geçmişini sil"; color: Theme.onSurface } Label { text: "Son 7 günlük mesajları sil"; font.pixelSize: 12; color: Theme.secondaryText } } }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, false) }
            FilledButton {
                objectName: "confirmButton"
                text: dialog.action === "permissions" ? "Kaydet" : dialog.action === "timeout" ? "Sustur" : "Yasakla"
                fillColor: dialog.action === "permissions" ? Theme.primary : dialog.action === "timeout" ? Theme.orangeFill : Theme.redFill
                textColor: "white"
                onClicked: OverlayHost.finish(dialog, true)
            }
        }
    }
}
