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

    readonly property color accent: page ? page.colourOf(tile.card.badge.colour) : Theme.grey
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
                    MaterialIcon { name: tile.card.badge.icon; size: 16; color: tile.accent; anchors.verticalCenter: parent.verticalCenter }
                    Label {
                        objectName: "badgeLabel"
                        text: tile.card.badge.label
                        font.pixelSize: 12
                        font.bold: true
                        color: tile.accent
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
                            required property var modelData
                            objectName: "menu_" + modelData.key
                            contentItem: RowLayout {
                                spacing: 12
                                MaterialIcon { name: modelData.icon; size: 20; color: tile.page ? tile.page.colourOf(modelData.colour) : Theme.grey }
                                Label { text: modelData.label; color: Theme.onSurface; Layout.fillWidth: true }
                            }
                            onTriggered: tile.menuChosen(modelData.key)
                        }
                    }
                }
            }
        }

        Repeater {
            model: tile.card.blocks
            delegate: Loader {
                required property var modelData
                Layout.fillWidth: true
                sourceComponent: modelData.kind === "content" ? contentBox : modelData.kind === "edit" ? editRow : textLine
                property var block: modelData
            }
        }
    }

    Component {
        id: textLine
        Label {
            objectName: "cardLine"
            text: ShownText.line(parent.block.text)
            clip: true
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pixelSize: parent.block.style === "heading" ? 15 : parent.block.style === "small" ? 12 : 14
            font.bold: parent.block.style === "heading"
            font.weight: parent.block.style === "heading" ? Font.Bold : parent.block.style === "medium" ? Font.Medium : Font.Normal
            color: {
                switch (parent.block.style) {
                case "small": return Theme.secondaryText
                case "grey": return Theme.grey
                case "red": return Theme.red
                case "orange": return Theme.orange
                }
                return Theme.onSurface
            }
        }
    }

    Component {
        id: contentBox
        Rectangle {
            objectName: "contentBox"
            implicitHeight: contentText.implicitHeight + 16
            radius: 8
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.05)
            Label {
                id: contentText
                x: 8; y: 8
                width: parent.width - 16
                text: ShownText.block(parent.parent.block.text)
                clip: true
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: Theme.onSurface
            }
        }
    }

    Component {
        id: editRow
        RowLayout {
            objectName: "editRow"
            spacing: 12
            ColumnLayout {
                visible: parent.parent.block.hasOld
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Label { text: "Eski İçerik:"; font.pixelSize: 12; font.bold: true; color: Theme.secondaryText }
                Label {
                    Layout.fillWidth: true
                    text: ShownText.block(parent.parent.parent.block.oldText)
                    clip: true
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: Theme.grey
                }
            }
            ColumnLayout {
                visible: parent.parent.block.hasNew
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Label { text: "Yeni İçerik:"; font.pixelSize: 12; font.bold: true; color: Theme.secondaryText }
                Label {
                    Layout.fillWidth: true
                    text: ShownText.block(parent.parent.parent.block.newText)
                    clip: true
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: Theme.onSurface
                }
            }
        }
    }
}
