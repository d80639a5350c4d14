import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// "Bağlı Cihazlar": the devices signed in to the account, their details and sign-out.
Page {
    id: root
    objectName: "connectedDevicesScreen"
    background: Rectangle { color: Theme.background }

    ConnectedDevicesScreenState { id: screenState }

    header: AppBar {
        title: "Bağlı Cihazlar"
        // On-primary: white on the light theme's indigo, dark on the dark theme's lavender.
        backgroundColor: Theme.primary
        foregroundColor: Theme.onPrimary
        ToolButton {
            objectName: "refreshButton"
            contentItem: MaterialIcon { name: "refresh"; color: Theme.onPrimary }
            onClicked: screenState.reload()
        }
        ToolButton {
            objectName: "helpButton"
            contentItem: MaterialIcon { name: "help_outline"; color: Theme.onPrimary }
            onClicked: screenState.showHelpDialog()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: screenState.isLoading
        spacing: 16
        ProgressIndicator { Layout.alignment: Qt.AlignHCenter }
        Label { text: "Bağlı cihazlar yükleniyor..."; color: Theme.onSurface }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: !screenState.isLoading && screenState.hasError
        spacing: 16
        MaterialIcon { name: "error_outline"; size: 64; color: Theme.redInk; Layout.alignment: Qt.AlignHCenter }
        Label {
            objectName: "devicesError"
            text: screenState.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.onSurface
            Layout.fillWidth: true
        }
        FilledButton { text: "Tekrar Dene"; Layout.alignment: Qt.AlignHCenter; onClicked: screenState.reload() }
    }

    ListView {
        id: list
        objectName: "devicesList"
        anchors.fill: parent
        visible: !screenState.isLoading && !screenState.hasError
        clip: true
        spacing: 12
        topMargin: 16
        bottomMargin: 96
        model: screenState.devices
        // The header and the delegates reach this file's ids: the usual cure for the lint's
        // unqualified access, pragma ComponentBehavior: Bound, stops Qt 6.4's ListView from
        // building its header at all, so those lines are let through one by one.
        // Pulled down past the top: reload.
        onDragEnded: if (contentY < -(topMargin + 72)) screenState.reload()
        ScrollBar.vertical: ScrollBar {}

        header: ColumnLayout {
            // qmllint disable unqualified
            width: list.width
            // qmllint enable unqualified
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: infoColumn.implicitHeight + 32
                radius: 12
                color: Theme.primaryContainer
                ColumnLayout {
                    id: infoColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        spacing: 8
                        MaterialIcon { name: "shield"; color: Theme.onPrimaryContainer }
                        Label { text: "Güvenlik Bilgisi"; font.bold: true; font.pixelSize: 16; color: Theme.onPrimaryContainer }
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        color: Theme.onPrimaryContainer
                        text: "• Hesabınızda oturum açmış tüm cihazları burada görüntüleyebilirsiniz\n"
                              + "• Tanımadığınız bir cihaz görürseniz hemen oturumu kapatın\n"
                              + "• QR kod ile yeni cihazlara güvenli bağlantı kurabilirsiniz\n"
                              + "• Şüpheli aktivite durumunda tüm oturumları kapatabilirsiniz"
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                Label {
                    objectName: "devicesHeader"
                    // qmllint disable unqualified
                    text: "Aktif Oturumlar (" + screenState.deviceCount + ")"
                    // qmllint enable unqualified
                    font.bold: true
                    font.pixelSize: 18
                    color: Theme.onSurface
                    Layout.fillWidth: true
                }
                TextButton {
                    objectName: "logoutAllButton"
                    // qmllint disable unqualified
                    visible: screenState.deviceCount > 1
                    // qmllint enable unqualified
                    text: "Tümünden Çıkış"
                    textColor: Theme.redInk
                    // qmllint disable unqualified
                    onClicked: screenState.showLogoutAllDialog()
                    // qmllint enable unqualified
                }
            }
        }

        delegate: Rectangle {
            id: card
            required property var modelData
            objectName: "deviceCard_" + modelData.id
            x: 16
            width: ListView.view.width - 32
            implicitHeight: cardRow.implicitHeight + 32
            radius: 12
            color: Theme.surface
            border.color: Theme.outlineVariant
            border.width: 1
            RowLayout {
                id: cardRow
                anchors.fill: parent
                anchors.margins: 16
                spacing: 16
                Rectangle {
                    implicitWidth: 48
                    implicitHeight: 48
                    radius: 24
                    Layout.alignment: Qt.AlignTop
                    Layout.minimumWidth: 48
                    color: card.modelData.isActive ? "#E8F5E9" : "#EEEEEE"
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: card.modelData.type === "mobile" ? "smartphone"
                              : card.modelData.type === "web" ? "web"
                              : card.modelData.type === "desktop" ? "computer" : "devices_other"
                        color: card.modelData.isActive ? Theme.readableShade(Theme.green, "#E8F5E9")
                                                       : Theme.readableShade(Theme.grey, "#EEEEEE")
                    }
                }
                ColumnLayout {
                    // The width the icon and the menu button leave, never what the texts would
                    // like: a long name gives way instead of pushing the button out of the card.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            text: card.modelData.name
                            textFormat: Text.PlainText
                            font.bold: true
                            font.pixelSize: 16
                            color: Theme.onSurface
                            elide: Text.ElideRight
                            // Its own width while it fits; only a name longer than the row gives way.
                            // Rounded up: a width a fraction short of the text already elides it.
                            Layout.fillWidth: true
                            Layout.maximumWidth: Math.ceil(implicitWidth)
                        }
                        Rectangle {
                            visible: card.modelData.isCurrent
                            Layout.alignment: Qt.AlignLeft
                            Layout.minimumWidth: implicitWidth
                            implicitWidth: badge.implicitWidth + 16
                            implicitHeight: 22
                            radius: 11
                            color: Theme.primary
                            Label { id: badge; anchors.centerIn: parent; text: "Bu Cihaz"; color: Theme.onPrimary; font.pixelSize: 11 }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Item { Layout.fillWidth: true; implicitHeight: 0 }
                    Label {
                        text: card.modelData.platform + " • " + card.modelData.browser
                        textFormat: Text.PlainText
                        color: Theme.onSurfaceVariant
                        Layout.fillWidth: true
                    }
                    Label { text: "📍 " + card.modelData.location; textFormat: Text.PlainText; color: Theme.onSurfaceVariant; Layout.fillWidth: true }
                    Label {
                        objectName: "deviceStatus_" + card.modelData.id
                        text: card.modelData.statusText
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        color: card.modelData.isActive ? Theme.greenInk : Theme.secondaryText
                    }
                }
                ToolButton {
                    objectName: "deviceMenuButton_" + card.modelData.id
                    visible: !card.modelData.isCurrent
                    Layout.alignment: Qt.AlignTop
                    Layout.minimumWidth: implicitWidth
                    contentItem: MaterialIcon { name: "more_vert"; color: Theme.onSurfaceVariant }
                    onClicked: menu.open()
                    Menu {
                        id: menu
                        MenuItem {
                            objectName: "deviceDetailsItem_" + card.modelData.id
                            contentItem: RowLayout {
                                spacing: 12
                                MaterialIcon { name: "info"; color: Theme.onSurfaceVariant }
                                // Filling the row: a row with nothing to fill spreads its spare width
                                // between icon and text, so the shorter entry's text started further in.
                                Label { text: "Detaylar"; color: Theme.onSurface; Layout.fillWidth: true }
                            }
                            // qmllint disable unqualified
                            onTriggered: screenState.handleDeviceAction("details", card.modelData.id)
                            // qmllint enable unqualified
                        }
                        MenuItem {
                            objectName: "deviceLogoutItem_" + card.modelData.id
                            contentItem: RowLayout {
                                spacing: 12
                                MaterialIcon { name: "logout"; color: Theme.redInk }
                                Label { text: "Oturumu Kapat"; color: Theme.redInk; Layout.fillWidth: true }
                            }
                            // qmllint disable unqualified
                            onTriggered: screenState.handleDeviceAction("logout", card.modelData.id)
                            // qmllint enable unqualified
                        }
                    }
                }
            }
        }
    }

    // A control of the list that the keyboard reaches under the floating button is scrolled up
    // clear of it (once the keyboard's own scrolling into view is done): its mark is never hidden.
    function revealAboveConnectButton() {
        const item = root.Window.activeFocusItem
        let inside = item
        while (inside && inside !== list.contentItem)
            inside = inside.parent
        if (!inside)
            return
        const box = item.mapToItem(root, 0, 0, item.width, item.height)
        const overlap = box.y + box.height + 8 - connectButton.y
        const coversIt = box.x + box.width > connectButton.x && overlap > 0
        if (!coversIt)
            return
        const lowest = list.originY + list.contentHeight + list.bottomMargin - list.height
        list.contentY = Math.min(lowest, list.contentY + overlap)
    }
    Timer { id: revealLater; interval: 0; onTriggered: root.revealAboveConnectButton() }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { revealLater.restart() }
    }

    RoundButton {
        id: connectButton
        objectName: "connectNewDeviceButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitHeight: 56
        radius: 16
        highlighted: true
        Material.accent: Theme.primary
        font.capitalization: Font.MixedCase
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon { name: "add"; color: Theme.onPrimary; Layout.leftMargin: 8 }
            Label { text: "Yeni Cihaz Bağla"; color: Theme.onPrimary; font.bold: true; Layout.rightMargin: 8 }
        }
        onClicked: screenState.showConnectNewDeviceDialog()
    }
}
