pragma ComponentBehavior: Bound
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
    // A member's line. An inline component: the ids in it are its own, where in the delegate's
    // content item (a deferred property) they would make its creation immediate.
    component MemberRow: RowLayout {
        id: row
        required property var member
        required property var members // the screen's member actions
        required property var labels
        spacing: 12
        // The role's hue as the member brings it: the disc takes the shade of it under which the
        // white letter reads, the role chip's text the shade that reads on the chip's tint.
        readonly property color roleHue: row.member.roleColor || Theme.grey
        Rectangle {
            implicitWidth: 40; implicitHeight: 40; radius: 20
            color: Theme.readableShade(row.roleHue, "white")
            Label { anchors.centerIn: parent; text: row.member.avatar || ""; textFormat: Text.PlainText; color: "white"; font.bold: true }
            Rectangle { visible: row.member.isOnline === true; width: 12; height: 12; radius: 6; color: Theme.greenFill; border.width: 2; border.color: Theme.surface; anchors.right: parent.right; anchors.bottom: parent.bottom }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Label { text: row.member.name; textFormat: Text.PlainText; color: Theme.onSurface; font.bold: true }
                Rectangle { id: roleChip; implicitWidth: roleText.implicitWidth + 10; implicitHeight: 18; radius: 9
                    color: Qt.tint(Theme.surface, Qt.rgba(row.roleHue.r, row.roleHue.g, row.roleHue.b, 0.1))
                    Label { id: roleText; anchors.centerIn: parent; text: row.member.role; textFormat: Text.PlainText; font.pixelSize: 11; font.bold: true; color: Theme.readableShade(row.roleHue, roleChip.color) } }
            }
            Label { text: "Katılma: " + (row.member.joinDate || "Bilinmiyor"); textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.secondaryText }
            Label { visible: row.member.lastSeen !== undefined; text: "Son görülme: " + (row.member.lastSeen || ""); textFormat: Text.PlainText; font.pixelSize: 11; color: Theme.secondaryText }
        }
        ToolButton {
            objectName: "memberMenuButton_" + row.member.name
            contentItem: MaterialIcon { name: "more_vert"; color: Theme.onSurface }
            onClicked: menu.open()
            Menu {
                id: menu
                Repeater {
                    model: row.members.memberMenu(row.member.role)
                    delegate: MenuItem {
                        required property var modelData
                        text: row.labels[modelData]
                        onTriggered: row.members.handleMemberAction(modelData, row.member)
                    }
                }
            }
        }
    }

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
                Label { objectName: "memberCountLine"; Layout.fillWidth: true; text: sheet.communityName + " - " + sheet.members.length + " üye"; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.secondaryText }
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
                contentItem: MemberRow { member: card.modelData; members: sheet.screenState.members; labels: sheet.labels }
            }
        }
    }
}
