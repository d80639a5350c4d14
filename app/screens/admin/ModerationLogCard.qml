pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// One activity log entry: its type badge, time and action menu, then the body its screen made.
// Every text of an entry came from outside: lines and contents are shown bounded (ShownText).
Rectangle {
    id: tile
    objectName: "logCard"
    property var card: ({})
    property var page: null
    signal menuChosen(string key)

    // The badge: tinted in its hue, its icon and label in the shade of it that reads.
    readonly property color accent: page ? page.colourOf(tile.card.badge.colour) : Theme.grey
    readonly property color accentInk: page ? page.inkOf(tile.card.badge.colour) : Theme.greyInk
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.surface
    border.color: Theme.outlineVariant

    ColumnLayout {
        id: column
        x: 12; y: 12
        width: parent.width - 24
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                objectName: "typeBadge"
                implicitWidth: badgeRow.implicitWidth + 16
                implicitHeight: 26
                radius: 13
                color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, Theme.dark ? 0.22 : 0.12)
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 4
                    MaterialIcon { name: tile.card.badge.icon; size: 16; color: tile.accentInk; anchors.verticalCenter: parent.verticalCenter }
                    Label {
                        objectName: "badgeLabel"
                        text: tile.card.badge.label
                        font.pixelSize: 12
                        font.bold: true
                        color: tile.accentInk
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "entryTime"
                text: tile.card.time
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            ToolButton {
                objectName: "entryMenuButton"
                implicitWidth: 36
                implicitHeight: 36
                contentItem: MaterialIcon { name: "more_vert"; size: 20; color: Theme.onSurfaceVariant }
                // An entry without actions opens nothing.
                onClicked: if (tile.card.menu.length > 0) menu.open()
                Menu {
                    id: menu
                    objectName: "entryMenu"
                    y: parent.height
                    Repeater {
                        model: tile.card.menu
                        delegate: MenuItem {
                            id: menuEntry
                            required property var modelData
                            objectName: "menu_" + modelData.key
                            contentItem: RowLayout {
                                spacing: 12
                                MaterialIcon { name: menuEntry.modelData.icon; size: 20; color: tile.page ? tile.page.inkOf(menuEntry.modelData.colour) : Theme.greyInk }
                                Label { text: menuEntry.modelData.label; color: Theme.onSurface; Layout.fillWidth: true }
                            }
                            onTriggered: tile.menuChosen(modelData.key)
                        }
                    }
                }
            }
        }

        // Each block loaded from its own file: Qt 6.4's Loader cannot create a component of this
        // file, which binds its components to where they were declared.
        Repeater {
            model: tile.card.blocks
            delegate: Loader {
                id: blockLoader
                required property var modelData
                Layout.fillWidth: true
                Component.onCompleted: setSource(modelData.kind === "content" ? "ModerationCardContent.qml"
                                                 : modelData.kind === "edit" ? "ModerationCardEdit.qml"
                                                 : "ModerationCardLine.qml",
                                                 { block: blockLoader.modelData })
            }
        }
    }
}
