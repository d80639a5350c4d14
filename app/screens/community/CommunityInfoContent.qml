import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The four cards of the community information panel.
Flickable {
    id: info
    required property var screenState
    readonly property CommunitySettings settings: screenState.settings
    readonly property var community: settings.panelCommunity
    clip: true
    contentHeight: cards.implicitHeight + 24

    component InfoCard: Rectangle {
        id: card
        default property alias cardContent: body.data
        property string icon
        property string title
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 24
        radius: 12
        color: Theme.surfaceVariant
        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6
            RowLayout {
                MaterialIcon { name: card.icon; size: 20; color: Theme.primary }
                Label { text: card.title; textFormat: Text.PlainText; font.bold: true; color: Theme.onSurface }
            }
        }
    }
    component InfoRow: RowLayout {
        id: infoRow
        property string label
        property string value
        Layout.fillWidth: true
        Label { Layout.preferredWidth: 100; text: infoRow.label; color: Theme.secondaryText }
        Label { Layout.fillWidth: true; text: infoRow.value; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.onSurface }
    }
    component ActionRow: Rectangle {
        id: actionRow
        property string label
        property string icon
        signal tapped()
        Layout.fillWidth: true
        implicitHeight: 40
        radius: 8
        color: hover.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08) : "transparent"
        HoverHandler { id: hover }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            MaterialIcon { name: actionRow.icon; size: 20; color: Theme.primary }
            Label { Layout.fillWidth: true; text: actionRow.label; color: Theme.onSurface }
            MaterialIcon { name: "arrow_forward_ios"; size: 14; color: Theme.secondaryText }
        }
        MouseArea { anchors.fill: parent; onClicked: parent.tapped() }
    }

    ColumnLayout {
        id: cards
        x: 12
        y: 12
        width: info.width - 24
        spacing: 12

        InfoCard {
            icon: "info"
            title: "Topluluk Bilgileri"
            InfoRow { label: "Topluluk Adı"; value: info.community.name }
            InfoRow { label: "Üye Sayısı"; value: String(info.community.memberCount) }
            InfoRow { label: "Kanal Sayısı"; value: String(info.community.channelCount) }
            InfoRow { label: "Oluşturulma"; value: "15 Ocak 2024" }
            InfoRow { label: "Sahip"; value: info.community.owner }
        }
        InfoCard {
            icon: "tag"
            title: "Kanallar (" + info.settings.panelChannels.count + ")"
            Repeater {
                model: info.settings.panelChannels
                delegate: RowLayout {
                    id: channel
                    required property var record
                    Layout.fillWidth: true
                    MaterialIcon { name: channel.record.icon; size: 18; color: channel.record.selected ? Theme.primary : Theme.secondaryText }
                    Label { Layout.fillWidth: true; text: channel.record.name; textFormat: Text.PlainText; elide: Text.ElideRight
                        color: channel.record.selected ? Theme.primary : Theme.onSurface; font.bold: channel.record.selected }
                    Label { visible: channel.record.isVoice; text: String(channel.record.memberCount); color: Theme.secondaryText }
                }
            }
        }
        InfoCard {
            icon: "people"
            title: "Aktif Üyeler"
            Label { visible: info.settings.activeMembers.count === 0; text: "Şu anda aktif üye bulunmuyor"; color: Theme.secondaryText }
            Repeater {
                model: info.settings.activeMembers
                delegate: RowLayout {
                    id: activeMember
                    required property var record
                    Rectangle { implicitWidth: 24; implicitHeight: 24; radius: 12; color: Theme.primary
                        Label { anchors.centerIn: parent; text: activeMember.record.avatar; textFormat: Text.PlainText; color: Theme.onPrimary; font.bold: true; font.pixelSize: 11 } }
                    Label { text: activeMember.record.name; textFormat: Text.PlainText; color: Theme.onSurface }
                }
            }
        }
        InfoCard {
            icon: "bolt"
            title: "Hızlı İşlemler"
            ActionRow { label: "Yeni Kanal Oluştur"; icon: "add"; onTapped: info.screenState.channels.showAddChannelDialog("text") }
            ActionRow { label: "Üye Davet Et"; icon: "person_add"; onTapped: info.settings.showInviteDialog() }
            ActionRow { label: "Topluluk Ayarları"; icon: "settings"; onTapped: info.settings.showCommunitySettings() }
            ActionRow { label: "Mesaj Panelini Aç"; icon: "chat"; onTapped: info.screenState.channels.openChannelChat() }
        }
    }
}
