pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The administrator's start page: a fixed sidebar beside the scrolling dashboard. In a narrow
// window the sidebar keeps only its icons and the dashboard's cards stack.
Page {
    id: root
    objectName: "adminDashboardScreen"
    readonly property bool narrow: width < 700
    background: Rectangle { color: Theme.background }

    AdminDashboardScreenState { id: dashboard; objectName: "dashboardState" }
    // Started once the page is on the stack, so that closing itself can never miss it.
    StackView.onActivated: dashboard.start()

    // A colour name as the hue itself (for tinted panels) and as the shade of it that reads as
    // text or an icon on the theme's surfaces and on those tints.
    function colourOf(key) {
        switch (key) {
        case "blue": return Theme.blue
        case "green": return Theme.green
        case "orange": return Theme.orange
        case "purple": return Theme.purple
        case "teal": return Theme.teal
        case "red": return Theme.red
        case "amber": return Theme.amber
        }
        return Theme.grey
    }
    function inkOf(key) {
        switch (key) {
        case "blue": return Theme.blueInk
        case "green": return Theme.greenInk
        case "orange": return Theme.orangeInk
        case "purple": return Theme.purpleInk
        case "teal": return Theme.tealInk
        case "red": return Theme.redInk
        case "amber": return Theme.amberInk
        }
        return Theme.greyInk
    }
    function tint(colour, alpha) { return Qt.rgba(colour.r, colour.g, colour.b, alpha) }

    header: AppBar {
        title: "Tolvix Admin Paneli"
        ToolButton {
            objectName: "notificationsButton"
            contentItem: MaterialIcon { name: "notifications"; color: Theme.onSurface }
            onClicked: notificationsDialog.open()
        }
        ToolButton {
            objectName: "settingsButton"
            contentItem: MaterialIcon { name: "settings"; color: Theme.onSurface }
            onClicked: dashboard.navigateToScreen("settings")
        }
        ToolButton {
            objectName: "accountButton"
            contentItem: MaterialIcon { name: "account_circle"; color: Theme.onSurface }
            onClicked: accountMenu.open()
            Menu {
                id: accountMenu
                y: parent.height
                MenuItem { text: "Profil"; objectName: "menuProfile" }
                MenuItem { text: "Çıkış"; objectName: "menuLogout"; onTriggered: dashboard.logout() }
            }
        }
    }

    Dialog {
        id: notificationsDialog
        objectName: "notificationsDialog"
        anchors.centerIn: parent
        modal: true
        // It holds the keyboard while open: nothing behind it gets a key.
        focus: true
        title: "Sistem Bildirimleri"
        Label { text: "Yeni bildirim bulunmuyor." }
        footer: DialogButtonBox {
            Button {
                text: "Tamam"
                flat: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: Dialog.AcceptRole
            }
        }
    }

    ProgressIndicator {
        anchors.centerIn: parent
        visible: dashboard.isLoading
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: !dashboard.isLoading

        // ---- sidebar ----
        Rectangle {
            objectName: "sidebar"
            Layout.preferredWidth: root.narrow ? 80 : 300
            Layout.fillHeight: true
            color: Theme.surface
            border.color: Theme.outlineVariant

            // A window shorter than the sidebar scrolls it; a taller one keeps its footer at the bottom.
            Flickable {
                id: sidebarFlick
                anchors.fill: parent
                clip: true
                contentHeight: sidebarColumn.height + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: sidebarColumn
                    x: 16
                    y: 16
                    width: sidebarFlick ? sidebarFlick.width - 32 : 0
                    height: sidebarFlick ? Math.max(sidebarFlick.height - 32, implicitHeight) : 0
                    spacing: 4

                    RowLayout {
                        spacing: 12
                        Rectangle {
                            width: 44; height: 44; radius: 12
                            color: Theme.primary
                            MaterialIcon { anchors.centerIn: parent; name: "admin_panel_settings"; color: Theme.onPrimary }
                        }
                        ColumnLayout {
                            visible: !root.narrow
                            spacing: 2
                            Label { text: "Admin Panel"; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                            Label { text: "Tolvix Pro Dashboard"; font.pixelSize: 12; color: Theme.secondaryText }
                        }
                    }
                    Rectangle {
                        visible: !root.narrow
                        Layout.topMargin: 8
                        implicitWidth: activeRow.implicitWidth + 20
                        implicitHeight: 26
                        radius: 13
                        color: Qt.rgba(0.3, 0.69, 0.31, 0.15)
                        Row {
                            id: activeRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle { width: 8; height: 8; radius: 4; color: Theme.green; anchors.verticalCenter: parent.verticalCenter }
                            Label { text: "Sistem Aktif"; font.pixelSize: 12; color: Theme.greenInk }
                        }
                    }
                    Item { implicitHeight: 8 }

                    Repeater {
                        model: [
                            { title: "Dashboard", subtitle: "Genel bakış", icon: "dashboard", key: "" },
                            { title: "Kullanıcılar", subtitle: "Kullanıcı yönetimi", icon: "people", key: "users" },
                            { title: "Topluluklar", subtitle: "Topluluk yönetimi", icon: "groups", key: "communities" },
                            { title: "Mesajlar", subtitle: "Mesaj moderasyonu", icon: "message", key: "messages" },
                            { title: "Marketplace", subtitle: "Pazar yönetimi", icon: "store", key: "marketplace" },
                            { title: "Cüzdan & Muhasebe", subtitle: "Ödeme yönetimi", icon: "account_balance_wallet", key: "wallet" },
                            { title: "Bildirimler", subtitle: "Bildirim sistemi", icon: "notifications", key: "notifications" },
                            { title: "Analitik", subtitle: "Raporlar & İstatistikler", icon: "analytics", key: "analytics" },
                            { title: "Güvenlik", subtitle: "Güvenlik yönetimi", icon: "security", key: "security" },
                            { title: "Yedekleme", subtitle: "Backup & Restore", icon: "backup", key: "backup" },
                            { title: "Ayarlar", subtitle: "Sistem ayarları", icon: "settings", key: "settings" }
                        ]
                        delegate: ItemDelegate {
                            id: sidebarEntry
                            focusPolicy: Qt.StrongFocus
                            objectName: "sidebar_" + (modelData.key || "dashboard")
                            required property var modelData
                            Layout.fillWidth: true
                            implicitHeight: 50
                            leftPadding: root.narrow ? 13 : 16
                            rightPadding: root.narrow ? 13 : 16
                            highlighted: modelData.key === ""
                            ToolTip.visible: root.narrow && hovered
                            ToolTip.text: modelData.title
                            background: Rectangle {
                                radius: 10
                                color: sidebarEntry.modelData.key === "" ? Theme.primaryContainer : (parent.hovered ? Theme.surfaceVariant : "transparent")
                            }
                            contentItem: RowLayout {
                                spacing: 12
                                MaterialIcon {
                                    name: sidebarEntry.modelData.icon
                                    size: 22
                                    color: sidebarEntry.modelData.key === "" ? Theme.primary : Theme.onSurfaceVariant
                                }
                                ColumnLayout {
                                    visible: !root.narrow
                                    spacing: 0
                                    Layout.fillWidth: true
                                    Label { Layout.fillWidth: true; text: sidebarEntry.modelData.title; font.pixelSize: 14; font.bold: sidebarEntry.modelData.key === ""; color: Theme.onSurface }
                                    Label { Layout.fillWidth: true; text: sidebarEntry.modelData.subtitle; font.pixelSize: 11; color: Theme.secondaryText }
                                }
                            }
                            onClicked: dashboard.navigateToScreen(modelData.key)
                        }
                    }
                    Item { Layout.fillHeight: true }
                    RowLayout {
                        visible: !root.narrow
                        spacing: 6
                        Rectangle { width: 8; height: 8; radius: 4; color: Theme.green }
                        Label { text: "Sistem Aktif"; font.pixelSize: 12; color: Theme.secondaryText }
                    }
                    RowLayout {
                        visible: !root.narrow
                        spacing: 6
                        MaterialIcon { name: "cloud_done"; size: 16; color: Theme.secondaryText }
                        Label { text: "Firebase Connected"; font.pixelSize: 12; color: Theme.secondaryText }
                    }
                }
            }
        }

        // ---- content ----
        Flickable {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + 48
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                x: 24; y: 24
                width: content ? content.width - 48 : 0
                spacing: 20

                RowLayout {
                    Layout.fillWidth: true
                    // A narrow window keeps the title clear of the button.
                    spacing: 16
                    Label {
                        objectName: "dashboardTitle"
                        text: "Dashboard"; font.pixelSize: 28; font.bold: true; color: Theme.onBackground
                        // Smaller before it is cut: a narrow window still reads the whole word.
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 18
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    FilledButton {
                        objectName: "refreshButton"
                        text: "Yenile"
                        onClicked: dashboard.reload()
                    }
                }

                GridLayout {
                    objectName: "statisticsGrid"
                    Layout.fillWidth: true
                    columns: Math.max(1, Math.min(3, Math.floor(width / 200)))
                    rowSpacing: 16
                    columnSpacing: 16
                    Repeater {
                        model: dashboard.statisticCards
                        delegate: Rectangle {
                            id: statCard
                            required property var modelData
                            Layout.fillWidth: true
                            implicitHeight: 128
                            radius: 14
                            color: Theme.surface
                            border.color: Theme.outlineVariant
                            ColumnLayout {
                                anchors.fill: parent
                                anchors.margins: 16
                                spacing: 4
                                RowLayout {
                                    Layout.fillWidth: true
                                    Rectangle {
                                        width: 36; height: 36; radius: 10
                                        color: root.tint(root.colourOf(statCard.modelData.colour), 0.15)
                                        MaterialIcon { anchors.centerIn: parent; name: statCard.modelData.icon; size: 20; color: root.inkOf(statCard.modelData.colour) }
                                    }
                                    Item { Layout.fillWidth: true }
                                    Label {
                                        objectName: "statBadge"
                                        text: statCard.modelData.badge
                                        font.pixelSize: 11
                                        color: Theme.readableShade(root.colourOf(statCard.modelData.colour), statCard.color)
                                    }
                                }
                                Label { objectName: "statValue"; text: statCard.modelData.value; font.pixelSize: 26; font.bold: true; color: Theme.onSurface }
                                Label { text: statCard.modelData.title; font.pixelSize: 13; color: Theme.secondaryText }
                            }
                        }
                    }
                }

                GridLayout {
                    objectName: "dashboardPanels"
                    Layout.fillWidth: true
                    columns: root.narrow ? 1 : 2
                    rowSpacing: 16
                    columnSpacing: 16

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 2
                        Layout.alignment: Qt.AlignTop
                        spacing: 16

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: activities.implicitHeight + 32
                            radius: 14
                            color: Theme.surface
                            border.color: Theme.outlineVariant
                            ColumnLayout {
                                id: activities
                                x: 16; y: 16
                                width: parent.width - 32
                                spacing: 8
                                Label { text: "Son Aktiviteler"; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                                Repeater {
                                    model: dashboard.recentActivities
                                    delegate: ColumnLayout {
                                        id: activity
                                        required property var modelData
                                        required property int index
                                        Layout.fillWidth: true
                                        spacing: 8
                                        Rectangle { visible: activity.index > 0; Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
                                        RowLayout {
                                            id: activityRow
                                            Layout.fillWidth: true
                                            spacing: 12
                                            readonly property var look: ({
                                                user: ["person", "blue"], community: ["group", "green"],
                                                message: ["message", "orange"], system: ["settings", "purple"]
                                            })[activity.modelData.type] || ["info", "grey"]
                                            Rectangle {
                                                width: 36; height: 36; radius: 18
                                                color: root.tint(root.colourOf(activityRow.look[1]), 0.15)
                                                MaterialIcon { anchors.centerIn: parent; name: activityRow.look[0]; size: 18; color: root.inkOf(activityRow.look[1]) }
                                            }
                                            ColumnLayout {
                                                Layout.fillWidth: true
                                                spacing: 2
                                                Label {
                                                    objectName: "activityDescription"
                                                    Layout.fillWidth: true
                                                    // Whole on up to three lines in a narrow window.
                                                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                                    maximumLineCount: 3
                                                    elide: Text.ElideRight
                                                    textFormat: Text.PlainText
                                                    clip: true
                                                    text: activity.modelData.description !== undefined && activity.modelData.description !== null ? ShownText.line(activity.modelData.description) : "Bilinmeyen aktivite"
                                                    color: Theme.onSurface
                                                }
                                                Label {
                                                    textFormat: Text.PlainText
                                                    text: activity.modelData.time !== undefined && activity.modelData.time !== null ? ShownText.line(activity.modelData.time) : "Bilinmeyen zaman"
                                                    font.pixelSize: 12
                                                    color: Theme.secondaryText
                                                }
                                            }
                                            MaterialIcon { name: "chevron_right"; size: 18; color: Theme.secondaryText }
                                        }
                                    }
                                }
                            }
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: health.implicitHeight + 32
                            radius: 14
                            color: Theme.surface
                            border.color: Theme.outlineVariant
                            ColumnLayout {
                                id: health
                                x: 16; y: 16
                                width: parent.width - 32
                                spacing: 12
                                Label { text: "Sistem Durumu"; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                                Repeater {
                                    model: [["CPU Kullanımı", "45%"], ["Bellek Kullanımı", "67%"], ["Disk Kullanımı", "23%"], ["Ağ Trafiği", "12MB/s"]]
                                    delegate: RowLayout {
                                        id: healthRow
                                        required property var modelData
                                        Layout.fillWidth: true
                                        spacing: 12
                                        Label { text: healthRow.modelData[0]; Layout.preferredWidth: 130; color: Theme.onSurface }
                                        Rectangle {
                                            Layout.fillWidth: true
                                            implicitHeight: 8
                                            radius: 4
                                            color: Theme.surfaceVariant
                                            Rectangle { width: parent.width * 0.6; height: parent.height; radius: 4; color: Theme.primary }
                                        }
                                        Label { text: healthRow.modelData[1]; Layout.preferredWidth: 56; horizontalAlignment: Text.AlignRight; color: Theme.onSurface }
                                    }
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        spacing: 16

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: alerts.implicitHeight + 32
                            radius: 14
                            color: Theme.surface
                            border.color: Theme.outlineVariant
                            ColumnLayout {
                                id: alerts
                                x: 16; y: 16
                                width: parent.width - 32
                                spacing: 8
                                Label { text: "Sistem Uyarıları"; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                                Label {
                                    visible: dashboard.systemAlerts.length === 0
                                    text: "Hiç uyarı yok"
                                    color: Theme.secondaryText
                                }
                                Repeater {
                                    model: dashboard.systemAlerts
                                    delegate: Rectangle {
                                        id: alert
                                        required property var modelData
                                        readonly property var look: ({
                                            high: ["red", "error"], medium: ["orange", "warning"], low: ["amber", "info"]
                                        })[modelData.severity] || ["grey", "circle"]
                                        Layout.fillWidth: true
                                        implicitHeight: alertRow.implicitHeight + 20
                                        radius: 10
                                        color: root.tint(root.colourOf(look[0]), 0.12)
                                        border.color: root.tint(root.colourOf(look[0]), 0.4)
                                        RowLayout {
                                            id: alertRow
                                            x: 10; y: 10
                                            width: parent.width - 20
                                            spacing: 10
                                            MaterialIcon { name: alert.look[1]; size: 20; color: root.inkOf(alert.look[0]); Layout.alignment: Qt.AlignTop }
                                            ColumnLayout {
                                                Layout.fillWidth: true
                                                spacing: 2
                                                Label {
                                                    objectName: "alertTitle"
                                                    Layout.fillWidth: true
                                                    wrapMode: Text.Wrap
                                                    textFormat: Text.PlainText
                                                    clip: true
                                                    text: alert.modelData.title !== undefined && alert.modelData.title !== null ? ShownText.line(alert.modelData.title) : "Bilinmeyen uyarı"
                                                    font.bold: true
                                                    color: Theme.onSurface
                                                }
                                                Label {
                                                    visible: alert.modelData.description !== undefined && alert.modelData.description !== null
                                                    Layout.fillWidth: true
                                                    wrapMode: Text.Wrap
                                                    textFormat: Text.PlainText
                                                    objectName: "alertDescription"
                                                    clip: true
                                                    text: alert.modelData.description ? ShownText.block(alert.modelData.description) : ""
                                                    font.pixelSize: 12
                                                    color: Theme.secondaryText
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: actions.implicitHeight + 32
                            radius: 14
                            color: Theme.surface
                            border.color: Theme.outlineVariant
                            ColumnLayout {
                                id: actions
                                x: 16; y: 16
                                width: parent.width - 32
                                spacing: 8
                                Label { text: "Hızlı Eylemler"; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                                Repeater {
                                    model: [["backup", "Sistem Yedeği Al"], ["cleanup", "Sistem Temizliği"],
                                            ["scan", "Güvenlik Taraması"], ["update", "Sistem Güncelleme"]]
                                    delegate: FilledButton {
                                        required property var modelData
                                        objectName: "action_" + modelData[0]
                                        Layout.fillWidth: true
                                        text: modelData[1]
                                        // A string list is a script array at run time; Qt 6.4's linter knows
                                        // none of an array's methods on it.
                                        // qmllint disable type
                                        enabled: dashboard.runningActions.indexOf(modelData[0]) < 0
                                        // qmllint enable type
                                        onClicked: dashboard.runQuickAction(modelData[0])
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
