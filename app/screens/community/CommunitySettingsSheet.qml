import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The selected community's settings: facts, membership, channels and notifications.
Item {
    id: sheet
    objectName: "communitySettingsSheet"
    property var screenState: null
    readonly property var settings: screenState ? screenState.settings : null

    component SettingsCard: Rectangle {
        id: card
        default property alias cardContent: body.data
        property string title
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 16
        radius: 12
        color: Theme.surfaceVariant
        ColumnLayout {
            id: body
            anchors.fill: parent
            anchors.margins: 8
            spacing: 0
            Label { Layout.leftMargin: 8; Layout.topMargin: 4; text: card.title; font.bold: true; color: Theme.onSurface }
        }
    }
    component SettingsRow: SheetRow {
        id: settingsRow
        property string iconName
        property string title
        property string subtitle
        Layout.fillWidth: true
        contentItem: RowLayout {
            spacing: 14
            MaterialIcon { name: settingsRow.iconName; color: Theme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label { text: settingsRow.title; color: Theme.onSurface }
                // The style's hover and press tint lifts the card's panel in the dark theme, past
                // where the caption grey reads: the caption then takes the text's full colour.
                Label { Layout.fillWidth: true; text: settingsRow.subtitle; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 12; color: settingsRow.hovered || settingsRow.down ? Theme.onSurface : Theme.secondaryText }
            }
        }
    }
    // As tall as its texts or its switch, whichever is taller; the texts take what the icon and
    // the switch leave and wrap there, so every switch of the card stays at its right edge. Laid
    // out by anchors: a wrapping text in a row layout is measured before it has its width.
    component SwitchRow: Item {
        id: switchRow
        property string iconName
        property string title
        property string subtitle
        property bool on: false
        Layout.fillWidth: true
        implicitHeight: Math.max(texts.implicitHeight, toggle.implicitHeight) + 8
        MaterialIcon { id: icon; x: 12; anchors.verticalCenter: parent.verticalCenter; name: switchRow.iconName; color: Theme.primary }
        Column {
            id: texts
            anchors.left: icon.right
            anchors.leftMargin: 14
            anchors.right: toggle.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Label { width: parent.width; text: switchRow.title; wrapMode: Text.Wrap; color: Theme.onSurface }
            Label { width: parent.width; text: switchRow.subtitle; wrapMode: Text.Wrap; font.pixelSize: 12; color: Theme.secondaryText }
        }
        // A fixed value: flipping it changes nothing.
        Switch {
            id: toggle
            objectName: "settingsSwitch"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: switchRow.on
            onToggled: checked = switchRow.on
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            MaterialIcon { name: "settings"; color: Theme.primary }
            Label { Layout.fillWidth: true; text: "Topluluk Ayarları"; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
            ToolButton { objectName: "closeSheet"; onClicked: OverlayHost.finish(sheet, null)
                contentItem: MaterialIcon { name: "close"; color: Theme.onSurface } }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: cards.implicitHeight
            ColumnLayout {
                id: cards
                width: parent.width
                spacing: 10
                SettingsCard {
                    title: "Topluluk Bilgileri"
                    SettingsRow { objectName: "renameRow"; iconName: "edit"; title: "Topluluk Adını Değiştir"; subtitle: sheet.settings.panelCommunity.name; onClicked: sheet.settings.showEditCommunityNameDialog() }
                    SettingsRow { objectName: "descriptionRow"; iconName: "description"; title: "Açıklama Düzenle"; subtitle: "Topluluk açıklaması ekle"; onClicked: sheet.settings.showEditDescriptionDialog() }
                    SettingsRow { iconName: "image"; title: "Avatar Değiştir"; subtitle: "Topluluk resmi güncelle"; onClicked: sheet.settings.showChangeAvatarDialog() }
                }
                SettingsCard {
                    title: "Üyelik Ayarları"
                    SettingsRow { objectName: "inviteLinkRow"; iconName: "link"; title: "Davet Linki Oluştur"; subtitle: "Yeni üyeler için davet linki"; onClicked: sheet.settings.generateInviteLink() }
                    SettingsRow { iconName: "lock"; title: "Gizlilik Ayarları"; subtitle: "Kimler katılabilir"; onClicked: sheet.settings.showPrivacySettings() }
                    SettingsRow { iconName: "badge"; title: "Varsayılan Roller"; subtitle: "Yeni üyelerin rolü"; onClicked: sheet.settings.showDefaultRoleSettings() }
                }
                SettingsCard {
                    title: "Kanal Ayarları"
                    SettingsRow { iconName: "add"; title: "Yeni Kanal Ekle"; subtitle: "Metin veya sesli kanal"; onClicked: sheet.screenState.channels.showAddChannelDialog("text") }
                    SettingsRow { objectName: "manageChannelsRow"; iconName: "reorder"; title: "Kanalları Düzenle"; subtitle: "Sıralama ve düzenleme"; onClicked: sheet.screenState.channels.showChannelManagement() }
                }
                SettingsCard {
                    title: "Bildirim Ayarları"
                    SwitchRow { iconName: "notifications"; title: "Yeni Mesaj Bildirimleri"; subtitle: "Tüm kanallarda yeni mesajlar"; on: true }
                    SwitchRow { iconName: "volume_up"; title: "Sesli Bildirimler"; subtitle: "Ses ile bildirim"; on: false }
                }
            }
        }
    }
}
