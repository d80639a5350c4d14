pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A member's roles; answers true for "Kaydet" (the roles are not written anywhere).
Item {
    id: sheet
    objectName: "roleSheet"
    property var screenState: null
    property var member: ({})
    property var selectedRoles: [member.role]
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        RowLayout {
            Rectangle { implicitWidth: 40; implicitHeight: 40; radius: 20; color: Theme.readableShade(sheet.member.roleColor || Theme.grey, "white")
                Label { anchors.centerIn: parent; text: sheet.member.avatar || ""; textFormat: Text.PlainText; color: "white"; font.bold: true } }
            ColumnLayout {
                Label { text: sheet.member.name + " - Rol Yönetimi"; textFormat: Text.PlainText; font.bold: true; font.pixelSize: 17; color: Theme.onSurface }
                Label { text: "Mevcut Rol: " + sheet.member.role; textFormat: Text.PlainText; color: Theme.secondaryText }
            }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: roles.implicitHeight
            ColumnLayout {
                id: roles
                width: parent.width
                Label { text: "Roller:"; font.bold: true; color: Theme.onSurface }
                Repeater {
                    model: sheet.screenState.members.roleTable()
                    delegate: CheckDelegate {
                        id: role
                        required property var modelData
                        objectName: "role_" + modelData.value
                        Layout.fillWidth: true
                        enabled: modelData.value !== "Member"
                        checked: sheet.selectedRoles.indexOf(modelData.value) >= 0
                        contentItem: RowLayout {
                            Rectangle { implicitWidth: 32; implicitHeight: 32; radius: 16; color: Theme.readableShade(sheet.screenState.members.roleColor(role.modelData.value), "white")
                                MaterialIcon { anchors.centerIn: parent; name: role.modelData.icon; size: 18; color: "white" } }
                            ColumnLayout { Label { text: role.modelData.title; color: Theme.onSurface } Label { text: role.modelData.subtitle; font.pixelSize: 12; color: Theme.secondaryText } }
                        }
                        onToggled: sheet.selectedRoles = sheet.screenState.members.toggleRole(sheet.selectedRoles, modelData.value, checked)
                    }
                }
                Label { text: "Özel Yetkiler:"; font.bold: true; color: Theme.onSurface }
                Repeater {
                    model: [["Kanal Yönetimi", "Kanal oluşturma ve düzenleme"], ["Üye Yönetimi", "Üye atma ve susturma"], ["Mesaj Yönetimi", "Mesaj silme ve düzenleme"]]
                    delegate: CheckDelegate {
                        id: permission
                        required property var modelData
                        Layout.fillWidth: true
                        contentItem: ColumnLayout { Label { text: permission.modelData[0]; color: Theme.onSurface } Label { text: permission.modelData[1]; font.pixelSize: 12; color: Theme.secondaryText } }
                        onToggled: checked = false
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(sheet, false) }
            Item { Layout.fillWidth: true }
            FilledButton { objectName: "saveButton"; text: "Kaydet"; onClicked: OverlayHost.finish(sheet, true) }
            Item { Layout.fillWidth: true }
        }
    }
}
