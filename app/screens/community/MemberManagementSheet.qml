import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The selected community's members with role filters and each member's action menu.
Item {
    id: sheet
    objectName: "memberManagementSheet"
    property var screenState: null
    property string communityName
    property var members: []
    readonly property var labels: { "message": "Mesaj Gönder", "role": "Rol Yönet", "permissions": "Özel Yetkiler",
                                     "timeout": "Geçici Sustur", "kick": "Sunucudan At", "ban": "Yasakla" }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            // The texts take what the buttons leave: the buttons stay whole at the right edge.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 0
                Label { Layout.fillWidth: true; text: "Üye Yönetimi"; elide: Text.ElideRight; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                Label { objectName: "memberCountLine"; Layout.fillWidth: true; text: sheet.communityName + " - " + sheet.members.length + " üye"; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.grey }
            }
            ToolButton { objectName: "inviteMemberButton"; ToolTip.visible: hovered; ToolTip.text: "Üye Davet Et"; onClicked: sheet.screenState.members.showInviteMemberDialog()
                contentItem: MaterialIcon { name: "person_add"; color: Theme.primary } }
            ToolButton { objectName: "bulkActionsButton"; ToolTip.visible: hovered; ToolTip.text: "Toplu İşlemler"; onClicked: sheet.screenState.members.showBulkMemberActions()
                contentItem: MaterialIcon { name: "checklist"; color: Theme.primary } }
        }
        ListView {
            Layout.fillWidth: true
            implicitHeight: 40
            orientation: ListView.Horizontal
            spacing: 8
            model: ["Tümü", "Admin", "Moderator", "VIP", "Member"]
            delegate: Button {
                required property var modelData
                objectName: "filter_" + modelData
                flat: true
                text: modelData
                font.capitalization: Font.MixedCase
                background: Rectangle { radius: 8; color: "transparent"; border.width: 1; border.color: Theme.outline }
                onClicked: sheet.screenState.members.roleFilterTapped(modelData)
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.members
            delegate: ItemDelegate {
                id: card
                required property var modelData
                width: ListView.view.width
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        implicitWidth: 40; implicitHeight: 40; radius: 20
                        color: card.modelData.roleColor || Theme.grey
                        Label { anchors.centerIn: parent; text: card.modelData.avatar || ""; textFormat: Text.PlainText; color: "white"; font.bold: true }
                        Rectangle { visible: card.modelData.isOnline === true; width: 12; height: 12; radius: 6; color: Theme.green; border.width: 2; border.color: "white"; anchors.right: parent.right; anchors.bottom: parent.bottom }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            Label { text: card.modelData.name; textFormat: Text.PlainText; color: Theme.onSurface; font.bold: true }
                            Rectangle { implicitWidth: roleText.implicitWidth + 10; implicitHeight: 18; radius: 9
                                color: Qt.rgba(Qt.color(card.modelData.roleColor || "grey").r, Qt.color(card.modelData.roleColor || "grey").g, Qt.color(card.modelData.roleColor || "grey").b, 0.1)
                                Label { id: roleText; anchors.centerIn: parent; text: card.modelData.role; textFormat: Text.PlainText; font.pixelSize: 11; font.bold: true; color: card.modelData.roleColor || Theme.grey } }
                        }
                        Label { text: "Katılma: " + (card.modelData.joinDate || "Bilinmiyor"); textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.secondaryText }
                        Label { visible: card.modelData.lastSeen !== undefined; text: "Son görülme: " + (card.modelData.lastSeen || ""); textFormat: Text.PlainText; font.pixelSize: 11; color: Theme.grey }
                    }
                    ToolButton {
                        contentItem: MaterialIcon { name: "more_vert"; color: Theme.onSurface }
                        onClicked: menu.open()
                        Menu {
                            id: menu
                            Repeater {
                                model: sheet.screenState.members.memberMenu(card.modelData.role)
                                delegate: MenuItem {
                                    required property var modelData
                                    text: sheet.labels[modelData]
                                    onTriggered: sheet.screenState.members.handleMemberAction(modelData, card.modelData)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
