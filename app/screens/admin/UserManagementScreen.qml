pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The administrator's user list: search, status and sort, the count chips and one card per user.
Page {
    id: root
    objectName: "userManagementScreen"
    background: Rectangle { color: Theme.background }

    UserManagementScreenState { id: users; objectName: "userManagementState" }
    Component.onCompleted: users.start()

    readonly property bool narrow: width < 640

    header: AppBar { title: "Kullanıcı Yönetimi" }

    component CountChip: Rectangle {
        property string label
        property int count
        property color tint: Theme.primary
        implicitWidth: chipText.implicitWidth + 24
        implicitHeight: 32
        radius: 16
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
        border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.4)
        Label {
            id: chipText
            anchors.centerIn: parent
            text: parent.label + ": " + parent.count
            font.pixelSize: 13
            color: Theme.onSurface
        }
    }

    component Selector: ComboBox {
        id: box
        property var entries: []   // [shown text, value]
        property string value
        signal chosen(string value)
        model: entries.map(e => e[0])
        currentIndex: entries.findIndex(e => e[1] === value)
        onActivated: index => box.chosen(entries[index][1])
        Layout.preferredWidth: 150
    }

    component InfoPair: ColumnLayout {
        property string label
        property string value
        spacing: 2
        Label { text: parent.label; font.pixelSize: 11; color: Theme.secondaryText }
        Label {
            Layout.fillWidth: true
            text: ShownText.line(parent.value)
            textFormat: Text.PlainText
            // Marks stacked on a letter stay inside the line's box.
            clip: true
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.onSurface
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- top panel ----
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: panel.implicitHeight + 32
            color: Theme.surface
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }

            ColumnLayout {
                id: panel
                x: 16; y: 16
                width: parent.width - 32
                spacing: 12

                GridLayout {
                    Layout.fillWidth: true
                    columns: root.narrow ? 2 : 3
                    columnSpacing: 12
                    rowSpacing: 8

                    TextField {
                        id: search
                        objectName: "searchField"
                        Layout.fillWidth: true
                        Layout.columnSpan: root.narrow ? 2 : 1
                        placeholderText: "Kullanıcı ara..."
                        leftPadding: 40
                        text: users.searchText
                        onTextEdited: users.searchText = text
                        MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: "search"; color: Theme.secondaryText }
                    }
                    Selector {
                        objectName: "statusSelector"
                        Layout.fillWidth: root.narrow
                        entries: [["Tümü", "all"], ["Aktif", "active"], ["Banlı", "banned"]]
                        value: users.filterStatus
                        onChosen: v => users.filterStatus = v
                    }
                    Selector {
                        objectName: "sortSelector"
                        Layout.fillWidth: root.narrow
                        entries: [["Kayıt Tarihi", "joinDate"], ["Ad", "firstName"], ["Soyad", "lastName"]]
                        value: users.sortBy
                        onChosen: v => users.sortBy = v
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        CountChip { objectName: "totalChip"; label: "Toplam"; count: users.totalCount; tint: Theme.blue }
                        CountChip { objectName: "activeChip"; label: "Aktif"; count: users.activeCount; tint: Theme.green }
                        CountChip { objectName: "bannedChip"; label: "Banlı"; count: users.bannedCount; tint: Theme.red }
                    }
                    FilledButton {
                        objectName: "refreshButton"
                        Layout.alignment: Qt.AlignTop
                        text: "Yenile"
                        contentItem: Row {
                            spacing: 6
                            MaterialIcon { name: "refresh"; size: 18; color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
                            Label { text: "Yenile"; color: Theme.onPrimary; anchors.verticalCenter: parent.verticalCenter }
                        }
                        onClicked: users.reload()
                    }
                }
            }
        }

        // ---- list ----
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ProgressIndicator {
                anchors.centerIn: parent
                visible: users.isLoading
            }
            Label {
                objectName: "emptyText"
                anchors.centerIn: parent
                visible: !users.isLoading && users.cards.count === 0
                text: "Kullanıcı bulunamadı"
                font.pixelSize: 16
                color: Theme.secondaryText
            }

            ListView {
                id: list
                objectName: "userList"
                anchors.fill: parent
                visible: !users.isLoading
                clip: true
                spacing: 12
                topMargin: 16
                bottomMargin: 16
                model: users.cards
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: card
                    objectName: "userCard"
                    required property var record
                    x: 16
                    width: list.width - 32
                    implicitHeight: cardColumn.implicitHeight + 32
                    radius: 12
                    color: Theme.surface
                    border.width: record.banned ? 2 : 1
                    border.color: record.banned ? Theme.red : Theme.outlineVariant

                    ColumnLayout {
                        id: cardColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 12

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: 48; implicitHeight: 48; radius: 24
                                Layout.minimumWidth: 48
                                color: card.record.banned ? Theme.redFill : Theme.primary
                                Label {
                                    anchors.centerIn: parent
                                    text: card.record.initials
                                    textFormat: Text.PlainText
                                    font.pixelSize: 18
                                    font.bold: true
                                    color: card.record.banned ? "white" : Theme.onPrimary
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                RowLayout {
                                    Layout.fillWidth: true
                                    visible: card.record.nameLine.length > 0 || card.record.banned
                                    // The badge keeps its distance from the name; the empty end takes none.
                                    spacing: 0
                                    Label {
                                        objectName: "cardName"
                                        visible: text.length > 0
                                        // Its whole width where the row has room, cut only where it has none: a
                                        // layout holds an item that does not fill at its preferred width, so the
                                        // name fills, from nothing up to its whole width. The layout gives whole
                                        // pixels, and a width rounded below the text's would elide it ("M…").
                                        Layout.fillWidth: true
                                        Layout.minimumWidth: 0
                                        Layout.preferredWidth: Math.ceil(implicitWidth)
                                        Layout.maximumWidth: Math.ceil(implicitWidth)
                                        text: ShownText.line(card.record.nameLine)
                                        textFormat: Text.PlainText
                                        // Marks stacked on a letter stay inside the line's box.
                                        clip: true
                                        elide: Text.ElideRight
                                        font.pixelSize: 16
                                        font.bold: true
                                        color: Theme.onSurface
                                    }
                                    Rectangle {
                                        id: banBadge
                                        visible: card.record.banned
                                        Layout.leftMargin: card.record.nameLine.length > 0 ? 8 : 0
                                        implicitWidth: badgeText.implicitWidth + 12
                                        implicitHeight: 20
                                        radius: 4
                                        color: Theme.redFill
                                        Label { id: badgeText; anchors.centerIn: parent; text: "BANLI"; font.pixelSize: 11; font.bold: true; color: "white" }
                                    }
                                    Item { Layout.fillWidth: true }
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: ShownText.line(card.record.username)
                                    textFormat: Text.PlainText
                                    // Marks stacked on a letter stay inside the line's box.
                                    clip: true
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    color: Theme.secondaryText
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: ShownText.line(card.record.phone)
                                    textFormat: Text.PlainText
                                    // Marks stacked on a letter stay inside the line's box.
                                    clip: true
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    color: Theme.secondaryText
                                }
                            }
                            ToolButton {
                                objectName: "userMenuButton"
                                Layout.alignment: Qt.AlignTop
                                contentItem: MaterialIcon { name: "more_vert"; color: Theme.onSurface }
                                onClicked: menu.open()
                                Menu {
                                    id: menu
                                    x: parent.width - width
                                    y: parent.height
                                    MenuItem { text: "Profili Görüntüle"; onTriggered: users.handleUserAction("view", card.record.id) }
                                    MenuItem { text: "Düzenle"; onTriggered: users.handleUserAction("edit", card.record.id) }
                                    MenuItem {
                                        text: card.record.banned ? "Banı Kaldır" : "Banla"
                                        onTriggered: users.handleUserAction(card.record.banned ? "unban" : "ban", card.record.id)
                                    }
                                    MenuItem {
                                        id: deleteItem
                                        text: "Sil"
                                        contentItem: Label { text: deleteItem.text; color: Theme.redInk; verticalAlignment: Text.AlignVCenter }
                                        onTriggered: users.handleUserAction("delete", card.record.id)
                                    }
                                }
                            }
                        }

                        GridLayout {
                            id: infoGrid
                            objectName: "cardInfo"
                            Layout.fillWidth: true
                            // In a narrow card the UID takes a line of its own: the date and the
                            // state keep room for their whole text.
                            readonly property bool narrow: width < 420
                            columns: narrow ? 2 : 3
                            columnSpacing: 12
                            rowSpacing: 8
                            InfoPair {
                                Layout.fillWidth: true; Layout.preferredWidth: 2; Layout.columnSpan: infoGrid.narrow ? 2 : 1
                                label: "UID"; value: card.record.uid
                            }
                            InfoPair { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "Kayıt Tarihi"; value: card.record.joinDate }
                            InfoPair { Layout.fillWidth: true; Layout.preferredWidth: 1; label: "Durum"; value: card.record.status }
                        }

                        Rectangle {
                            objectName: "banDetails"
                            visible: card.record.banned
                            Layout.fillWidth: true
                            implicitHeight: banColumn.implicitHeight + 24
                            radius: 8
                            color: Qt.rgba(Theme.red.r, Theme.red.g, Theme.red.b, 0.1)
                            border.color: Qt.rgba(Theme.red.r, Theme.red.g, Theme.red.b, 0.4)
                            ColumnLayout {
                                id: banColumn
                                x: 12; y: 12
                                width: parent.width - 24
                                spacing: 4
                                Label { text: "Ban Detayları"; font.bold: true; color: Theme.redInk }
                                Label {
                                    Layout.fillWidth: true
                                    text: ShownText.block(card.record.banReason || "")
                                    textFormat: Text.PlainText
                                    // Marks stacked on a letter stay inside the line's box.
                                    clip: true
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 13
                                    color: Theme.onSurface
                                }
                                Label {
                                    visible: !!card.record.bannedAt
                                    text: card.record.bannedAt || ""
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: Theme.onSurface
                                }
                                Label {
                                    visible: !!card.record.banExpiresAt
                                    text: card.record.banExpiresAt || ""
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: Theme.onSurface
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
