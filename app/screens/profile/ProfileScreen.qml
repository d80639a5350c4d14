pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The Profile tab: header, statistics, personal information, wallet, settings, privacy, support
// and account actions in one scrolling list under a collapsing bar.
Page {
    id: root
    objectName: "profileScreen"
    background: Rectangle { color: Theme.background }

    // The bindings below read it through "?." with a plain default: the state may end before
    // the items that show it (a page closed while a request it started is still answered).
    ProfileScreenState { id: screenState }

    // The gradient's colours: in the dark scheme the primary is pale, so white text sits on the
    // container tones instead.
    readonly property color brand: Theme.dark ? Theme.primaryContainer : Theme.primary
    readonly property color brandEnd: Theme.dark ? Theme.secondaryContainer : Theme.secondary

    // ---- building blocks
    component Section: Rectangle {
        id: section
        property string title
        property string icon
        default property alias rows: rowColumn.data
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: sectionColumn.implicitHeight + 8
        radius: 12
        color: Theme.surface
        border.color: Theme.outlineVariant
        border.width: 1
        ColumnLayout {
            id: sectionColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12
                MaterialIcon { name: section.icon; color: Theme.primary }
                Label {
                    text: section.title
                    font.pixelSize: 18
                    font.bold: true
                    color: Theme.onSurface
                    Layout.fillWidth: true
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            ColumnLayout {
                id: rowColumn
                Layout.fillWidth: true
                spacing: 0
            }
        }
    }

    // (A row: reached with Tab, marked, chosen with Enter.)
    component ActionTile: SheetRow {
        id: tile
        // A row a person chooses: reached with Tab (an ItemDelegate is not by default).
        focusPolicy: Qt.StrongFocus
        property string iconName
        property string title
        property string subtitle
        property bool isDestructive: false
        Layout.fillWidth: true
        // A subtitle that needs two lines in a narrow window gets them.
        implicitHeight: Math.max(64, implicitContentHeight + topPadding + bottomPadding)
        contentItem: RowLayout {
            spacing: 16
            MaterialIcon { name: tile.iconName; color: tile.isDestructive ? Theme.redInk : Theme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: tile.title
                    font.pixelSize: 16
                    color: tile.isDestructive ? Theme.redInk : Theme.onSurface
                    Layout.fillWidth: true
                }
                Label {
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.onSurfaceVariant
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                }
            }
            MaterialIcon { name: "chevron_right"; color: Theme.onSurfaceVariant }
        }
    }

    component SwitchTile: ItemDelegate {
        id: switchTile
        property string iconName
        property string title
        property string subtitle
        property bool value
        signal switched(bool value)
        Layout.fillWidth: true
        implicitHeight: Math.max(64, implicitContentHeight + topPadding + bottomPadding)
        onClicked: switched(!value)
        contentItem: RowLayout {
            spacing: 16
            MaterialIcon { name: switchTile.iconName; color: Theme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: switchTile.title; font.pixelSize: 16; color: Theme.onSurface; Layout.fillWidth: true }
                Label { text: switchTile.subtitle; font.pixelSize: 13; color: Theme.onSurfaceVariant; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            }
            Switch {
                objectName: switchTile.objectName + "Switch"
                checked: switchTile.value
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(() => switchTile.value)
                    switchTile.switched(wanted)
                }
            }
        }
    }

    component InfoTile: RowLayout {
        id: infoTile
        property string icon
        property string title
        property string value
        property bool placeholder
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 10
        Layout.bottomMargin: 10
        spacing: 16
        MaterialIcon { name: infoTile.icon; color: Theme.primary }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: infoTile.title; font.pixelSize: 13; color: Theme.onSurfaceVariant }
            Label {
                text: infoTile.value
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 16
                Layout.fillWidth: true
                // A missing value in the readable grey: set apart from values by its colour, yet read.
                color: infoTile.placeholder ? Theme.secondaryText : Theme.onSurface
            }
        }
    }

    // ---- the page
    Flickable {
        id: flick
        objectName: "profileList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 120 + 24
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            y: 120 + 16
            width: flick ? flick.width : 0
            spacing: 16

            // Header
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                Item {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 120
                    implicitHeight: 120
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        gradient: Gradient {
                            GradientStop { position: 0; color: root.brand }
                            GradientStop { position: 1; color: root.brandEnd }
                        }
                    }
                    CircleImage {
                        objectName: "profileAvatarImage"
                        anchors.fill: parent
                        visible: String(screenState?.profileImageUrl ?? "").length > 0
                        source: screenState?.profileImageUrl ?? ""
                    }
                    Label {
                        objectName: "profileInitials"
                        anchors.centerIn: parent
                        visible: String(screenState?.profileImageUrl ?? "").length === 0
                        text: screenState?.initials ?? ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 36
                        font.bold: true
                    }
                    Rectangle {
                        width: 24
                        height: 24
                        radius: 12
                        color: Theme.green
                        border.color: Theme.background
                        border.width: 3
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 4
                    }
                }
                Label {
                    objectName: "profileFullName"
                    // Filling the header keeps it as wide as the page (a layout without a filling
                    // row is only as wide as its widest row) and a long name inside it.
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: screenState?.fullName ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 24
                    font.bold: true
                    color: Theme.onSurface
                }
                Label {
                    objectName: "profileUsername"
                    // Filling the header keeps it as wide as the page (a layout without a filling
                    // row is only as wide as its widest row) and a long name inside it.
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: screenState?.usernameLine ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    color: Theme.primary
                }
                Label {
                    objectName: "profileBio"
                    Layout.fillWidth: true
                    visible: (screenState?.bio ?? "").length > 0
                    text: screenState?.bio ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.onSurfaceVariant
                }
                // The chips centred under the name: the flow is as wide as its chips (at most the
                // header's width) and sits in the middle.
                Item {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    implicitHeight: chipFlow.implicitHeight
                    visible: (screenState?.chips ?? []).length > 0
                    Flow {
                        id: chipFlow
                        objectName: "profileChips"
                        readonly property real chipsWidth: {
                            let total = 0
                            for (let i = 0; i < chipRepeater.count; ++i) {
                                const chip = chipRepeater.itemAt(i)
                                if (chip)
                                    total += chip.implicitWidth + (i > 0 ? spacing : 0)
                            }
                            return total
                        }
                        width: Math.min(parent.width, chipsWidth)
                        x: (parent.width - width) / 2
                        spacing: 8
                        Repeater {
                            id: chipRepeater
                            model: screenState?.chips ?? []
                            Rectangle {
                                id: chip
                                objectName: "profileChip"
                                required property var modelData
                                implicitWidth: chipRow.implicitWidth + 24
                                implicitHeight: 32
                                radius: 16
                                color: Theme.primaryContainer
                                Row {
                                    id: chipRow
                                    anchors.centerIn: parent
                                    spacing: 6
                                    MaterialIcon { name: chip.modelData.icon; size: 16; color: Theme.onPrimaryContainer; anchors.verticalCenter: parent.verticalCenter }
                                    Label {
                                        text: chip.modelData.text
                                        textFormat: Text.PlainText
                                        color: Theme.onPrimaryContainer
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Statistics
            Rectangle {
                id: stats
                objectName: "statsCard"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                // Tall enough for a value that wraps in a narrow window ("Bugün katıldı").
                implicitHeight: {
                    let tallest = 0
                    for (let i = 0; i < statCells.count; ++i) {
                        const cell = statCells.itemAt(i)
                        if (cell)
                            tallest = Math.max(tallest, cell.contentHeight)
                    }
                    return Math.max(96, tallest + 24)
                }
                radius: 12
                color: Theme.surface
                border.color: Theme.outlineVariant
                border.width: 1
                Repeater {
                    id: statCells
                    model: [
                        { label: "Üye Süresi", value: screenState?.membershipDuration ?? "", icon: "calendar_today" },
                        { label: "Arkadaşlar", value: "127", icon: "people" },
                        { label: "Mesajlar", value: "2.4K", icon: "message" }
                    ]
                    Item {
                        id: statCell
                        required property var modelData
                        required property int index
                        readonly property real contentHeight: cell.implicitHeight
                        x: index * stats.width / 3
                        width: stats.width / 3
                        height: stats.height
                        Rectangle {
                            visible: statCell.index > 0
                            width: 1
                            height: parent.height - 32
                            anchors.verticalCenter: parent.verticalCenter
                            color: Theme.divider
                        }
                        // The value and label wrap within the cell, centred.
                        Column {
                            id: cell
                            anchors.centerIn: parent
                            width: parent.width - 8
                            spacing: 2
                            MaterialIcon { name: statCell.modelData.icon; color: Theme.primary; anchors.horizontalCenter: parent.horizontalCenter }
                            Label {
                                objectName: "statValue" + statCell.index
                                width: cell.width
                                text: statCell.modelData.value
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                horizontalAlignment: Text.AlignHCenter
                                font.bold: true
                                font.pixelSize: 16
                                color: Theme.primary
                            }
                            Label {
                                width: cell.width
                                text: statCell.modelData.label
                                wrapMode: Text.WordWrap
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 12
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                }
            }

            Section {
                title: "Kişisel Bilgiler"
                icon: "person"
                Repeater {
                    model: screenState?.personalRows ?? []
                    InfoTile {
                        required property var modelData
                        icon: modelData.icon
                        title: modelData.title
                        value: modelData.value
                        placeholder: modelData.placeholder
                    }
                }
                SheetRow {
                    id: interestsTile
                    focusPolicy: Qt.StrongFocus
                    objectName: "interestsTile"
                    property bool expanded: false
                    Layout.fillWidth: true
                    implicitHeight: 64
                    onClicked: expanded = !expanded
                    contentItem: RowLayout {
                        spacing: 16
                        MaterialIcon { name: "interests"; color: Theme.primary }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label { text: "İlgi Alanları"; font.pixelSize: 16; color: Theme.onSurface; Layout.fillWidth: true }
                            Label { text: (screenState?.interests ?? []).length + " öğe"; font.pixelSize: 13; color: Theme.onSurfaceVariant; Layout.fillWidth: true }
                        }
                        MaterialIcon { name: interestsTile.expanded ? "expand_less" : "expand_more"; color: Theme.onSurfaceVariant }
                    }
                }
                Repeater {
                    model: interestsTile.expanded ? screenState?.interests ?? [] : []
                    Label {
                        required property string modelData
                        Layout.leftMargin: 72
                        Layout.bottomMargin: 6
                        text: "• " + modelData
                        textFormat: Text.PlainText
                        color: Theme.onSurface
                    }
                }
            }

            Section {
                title: "Cüzdan"
                icon: "account_balance_wallet"
                Rectangle {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    implicitHeight: balanceColumn.implicitHeight + 32
                    radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: root.brand }
                        GradientStop { position: 1; color: root.brandEnd }
                    }
                    ColumnLayout {
                        id: balanceColumn
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 4
                        Label { text: "Toplam Bakiye"; color: "white"; font.pixelSize: 13 }
                        Label { objectName: "walletBalance"; text: screenState?.walletBalanceText ?? ""; color: "white"; font.pixelSize: 30; font.bold: true }
                        Label { objectName: "lockedBalance"; text: screenState?.lockedBalanceText ?? ""; color: "white"; font.pixelSize: 13 }
                    }
                }
                ActionTile {
                    objectName: "addMoneyTile"
                    iconName: "add"; title: "Bakiye Yükle"; subtitle: "Cüzdanınıza para ekleyin"
                    onClicked: screenState.showAddMoneyDialog()
                }
                ActionTile {
                    objectName: "sendMoneyTile"
                    iconName: "send"; title: "Para Gönder"; subtitle: "Arkadaşlarınıza para gönderin"
                    onClicked: screenState.showMoneyTransferDialog()
                }
                ActionTile {
                    objectName: "historyTile"
                    iconName: "history"; title: "İşlem Geçmişi"; subtitle: "Geçmiş işlemlerinizi görüntüleyin"
                    onClicked: screenState.showPlaceholderPage("İşlem Geçmişi")
                }
            }

            Section {
                title: "Uygulama Ayarları"
                icon: "settings"
                SwitchTile {
                    objectName: "notificationsTile"
                    iconName: "notifications"; title: "Bildirimler"; subtitle: "Uygulama bildirimleri"
                    value: screenState?.notificationsEnabled ?? false
                    onSwitched: (v) => screenState.notificationsEnabled = v
                }
                SwitchTile {
                    iconName: "volume_up"; title: "Ses"; subtitle: "Bildirim sesleri"
                    value: screenState?.soundEnabled ?? false
                    onSwitched: (v) => screenState.soundEnabled = v
                }
                SwitchTile {
                    iconName: "vibration"; title: "Titreşim"; subtitle: "Bildirim titreşimi"
                    value: screenState?.vibrationEnabled ?? false
                    onSwitched: (v) => screenState.vibrationEnabled = v
                }
                SwitchTile {
                    objectName: "darkModeTile"
                    iconName: "dark_mode"; title: "Koyu Tema"; subtitle: "Karanlık modu etkinleştir"
                    value: screenState?.darkModeEnabled ?? false
                    onSwitched: (v) => screenState.darkModeEnabled = v
                }
                ActionTile {
                    objectName: "languageTile"
                    iconName: "language"; title: "Dil"; subtitle: screenState?.selectedLanguage ?? ""
                    onClicked: screenState.showLanguageDialog()
                }
                ActionTile {
                    iconName: "storage"; title: "Depolama"; subtitle: "Önbellek ve veri yönetimi"
                    onClicked: screenState.showInfoDialog("Depolama Yönetimi")
                }
            }

            Section {
                title: "Gizlilik ve Güvenlik"
                icon: "security"
                SwitchTile {
                    objectName: "publicProfileTile"
                    iconName: "public"; title: "Herkese Açık Profil"; subtitle: "Profiliniz herkese görünür"
                    value: screenState?.isPublicProfile ?? false
                    onSwitched: (v) => screenState.setPrivacySwitch("isPublicProfile", v)
                }
                SwitchTile {
                    objectName: "friendRequestsTile"
                    iconName: "person_add"; title: "Arkadaşlık İstekleri"; subtitle: "Arkadaşlık isteklerini kabul et"
                    value: screenState?.allowFriendRequests ?? false
                    onSwitched: (v) => screenState.setPrivacySwitch("allowFriendRequests", v)
                }
                SwitchTile {
                    objectName: "onlineStatusTile"
                    iconName: "online_prediction"; title: "Çevrimiçi Durumu"; subtitle: "Online durumunuzu göster"
                    value: screenState?.showOnlineStatus ?? false
                    onSwitched: (v) => screenState.setPrivacySwitch("showOnlineStatus", v)
                }
                ActionTile {
                    objectName: "blockedUsersTile"
                    iconName: "block"; title: "Engellenen Kullanıcılar"; subtitle: "Engellediğiniz kişiler"
                    onClicked: screenState.showPlaceholderPage("Engellenen Kullanıcılar")
                }
                ActionTile {
                    objectName: "connectedDevicesTile"
                    iconName: "devices"; title: "Bağlı Cihazlar"; subtitle: "Aktif oturum yönetimi"
                    onClicked: screenState.showConnectedDevices()
                }
                ActionTile {
                    iconName: "lock"; title: "Şifre Değiştir"; subtitle: "Hesap güvenliği"
                    onClicked: screenState.showInfoDialog("Şifre Değiştir")
                }
            }

            Section {
                title: "Destek ve Yardım"
                icon: "help"
                ActionTile {
                    objectName: "adminPanelTile"
                    visible: screenState?.isAdmin ?? false
                    iconName: "admin_panel_settings"; title: "Admin Paneli"; subtitle: "Sistem yönetimi ve kontrolü"
                    onClicked: screenState.openAdminPanel()
                }
                ActionTile {
                    objectName: "helpCenterTile"
                    iconName: "help_center"; title: "Yardım Merkezi"; subtitle: "SSS ve rehberler"
                    onClicked: screenState.showPlaceholderPage("Yardım Merkezi")
                }
                ActionTile {
                    iconName: "contact_support"; title: "İletişim"; subtitle: "Destek ekibiyle iletişim"
                    onClicked: screenState.showInfoDialog("Destek İletişim")
                }
                ActionTile {
                    iconName: "report"; title: "Hata Bildir"; subtitle: "Sorun bildirin"
                    onClicked: screenState.showInfoDialog("Hata Bildir")
                }
                ActionTile {
                    iconName: "star"; title: "Uygulamayı Değerlendir"; subtitle: "App Store'da değerlendirin"
                    onClicked: screenState.showInfoDialog("Uygulamayı Değerlendir")
                }
                ActionTile {
                    objectName: "aboutTile"
                    iconName: "info"; title: "Hakkında"; subtitle: "Uygulama bilgileri"
                    onClicked: screenState.showAboutDialog()
                }
            }

            Section {
                title: "Hesap İşlemleri"
                icon: "account_circle"
                ActionTile {
                    iconName: "backup"; title: "Veri Yedekleme"; subtitle: "Verilerinizi yedekleyin"
                    onClicked: screenState.showInfoDialog("Veri Yedekleme")
                }
                ActionTile {
                    iconName: "download"; title: "Verilerimi İndir"; subtitle: "Kişisel verilerinizi indirin"
                    onClicked: screenState.showInfoDialog("Verilerimi İndir")
                }
                ActionTile {
                    objectName: "deleteAccountTile"
                    iconName: "delete_forever"; title: "Hesabı Sil"; subtitle: "Hesabınızı kalıcı olarak silin"
                    isDestructive: true
                    onClicked: screenState.showInfoDialog("Hesabı Sil")
                }
                ActionTile {
                    objectName: "logoutTile"
                    iconName: "logout"; title: "Çıkış Yap"; subtitle: "Hesabınızdan güvenli çıkış"
                    isDestructive: true
                    onClicked: screenState.showLogoutDialog()
                }
            }
        }
    }

    // The bar: 120 high at the top of the list, pinned at 56 once scrolled.
    Rectangle {
        id: bar
        objectName: "profileAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.max(56, 120 - Math.max(0, flick.contentY))
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.brand }
            GradientStop { position: 1; color: Qt.darker(root.brand, 1.25) }
        }
        Label {
            text: "Profil"
            color: "white"
            font.bold: true
            font.pixelSize: 20 + 4 * (bar.height - 56) / 64
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.top: parent.top
            anchors.topMargin: 4
            // A button only takes Space of itself; Enter presses it as well, as everywhere else.
            ToolButton {
                objectName: "editProfileButton"
                contentItem: MaterialIcon { name: "edit"; color: "white" }
                onClicked: screenState.showEditProfileDialog()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
            ToolButton {
                objectName: "moreOptionsButton"
                contentItem: MaterialIcon { name: "more_vert"; color: "white" }
                onClicked: screenState.showMoreOptionsMenu()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
    }
}
