pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The first area: conversations, statuses and calls in three tabs under a primary app bar, with a
// search over the conversations and the action button of the tab shown.
Item {
    id: screen
    objectName: "messagesScreen"

    MessagesScreenState { id: messages }

    // The mark of a control on the primary-coloured bar: the shared mark is drawn in that colour.
    component BarFocusMark: FocusMark { border.color: "white" }

    Rectangle {
        id: header
        objectName: "messagesAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56 + tabs.height
        // White text needs the deep shade of the primary colour in the dark theme.
        readonly property color barColor: Theme.dark ? Theme.primaryContainer : Theme.primary
        color: barColor
        z: 2

        RowLayout {
            id: titleRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 56
            anchors.leftMargin: 16
            anchors.rightMargin: 4
            spacing: 4

            Label {
                objectName: "messagesTitle"
                visible: !messages.search.isSearching
                text: "Mesajlar"
                color: "white"
                font.pixelSize: 22
                font.bold: true
                Layout.fillWidth: true
            }
            TextField {
                id: searchField
                objectName: "searchField"
                visible: messages.search.isSearching
                Layout.fillWidth: true
                placeholderText: "Sohbetlerde ara..."
                placeholderTextColor: "#BDBDBD"
                color: "white"
                font.pixelSize: 18
                Material.accent: "white"
                background: Item {}
                onTextChanged: messages.search.setSearchQuery(text)
                onVisibleChanged: if (visible) forceActiveFocus()
            }
            ToolButton {
                objectName: "searchButton"
                BarFocusMark {}
                visible: !messages.search.isSearching
                contentItem: MaterialIcon { name: "search"; color: "white" }
                onClicked: messages.search.startSearch()
            }
            ToolButton {
                objectName: "clearSearchButton"
                BarFocusMark {}
                visible: messages.search.isSearching
                contentItem: MaterialIcon { name: "clear"; color: "white" }
                onClicked: { searchField.text = ""; messages.search.clearSearch() }
            }
            ToolButton {
                objectName: "menuButton"
                BarFocusMark {}
                visible: !messages.search.isSearching
                contentItem: MaterialIcon { name: "more_vert"; color: "white" }
                onClicked: menu.open()
                Menu {
                    id: menu
                    objectName: "messagesMenu"
                    y: parent.height
                    component Entry: MenuItem {
                        id: entry
                        property string glyph
                        property string value
                        property color glyphColor: Theme.onSurface
                        objectName: "menu_" + value
                        font.capitalization: Font.MixedCase
                        contentItem: RowLayout {
                            spacing: 12
                            MaterialIcon { name: entry.glyph; color: entry.glyphColor }
                            Label { text: entry.text; color: Theme.onSurface; Layout.fillWidth: true }
                        }
                        onTriggered: messages.menuSelected(entry.value)
                    }
                    Entry { text: "Yeni Grup"; value: "new_group"; glyph: "group_add" }
                    Entry { text: "Yeni Yayın"; value: "new_broadcast"; glyph: "campaign" }
                    Entry { text: "Toplu Mesaj"; value: "bulk_message"; glyph: "send_to_mobile"; glyphColor: Theme.purpleInk }
                    Entry { text: "Ayarlar"; value: "settings"; glyph: "settings" }
                }
            }
        }

        TabBar {
            id: tabs
            objectName: "messagesTabs"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            currentIndex: messages.currentTab
            onCurrentIndexChanged: messages.currentTab = currentIndex
            Material.background: header.barColor
            Material.accent: "white"
            Repeater {
                id: tabLabels
                model: ["SOHBETLER", "ANLIK", "ARAMALAR"]
                TabButton {
                    id: tabButton
                    required property string modelData
                    required property int index
                    objectName: "tab" + index
                    BarFocusMark {}
                    text: modelData
                    // In a narrow bar the label gives up its side padding before it is cut. Measured
                    // against the bar's box: the bar's own width follows its buttons.
                    readonly property real sidePadding: Math.max(2, Math.min(12, (tabs.parent.width / tabLabels.count - labelWidth.advanceWidth) / 2 - 1))
                    TextMetrics { id: labelWidth; font: tabButton.font; text: tabButton.text }
                    leftPadding: sidePadding
                    rightPadding: sidePadding
                    font.capitalization: Font.MixedCase
                    font.bold: true
                    // The others dimmer than the selected one, yet readable on the bar (4.5:1).
                    Material.foreground: tabs.currentIndex === index ? "white" : Qt.rgba(1, 1, 1, 0.8)
                }
            }
        }
    }

    SwipeView {
        id: pages
        objectName: "messagesPages"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        // The tabs above choose the page; Tab goes to the rows of the page shown.
        activeFocusOnTab: false
        currentIndex: messages.currentTab
        onCurrentIndexChanged: messages.currentTab = currentIndex

        // Only the page shown takes the keyboard: Tab never goes to a page off to the side.
        ListView {
            id: chatList
            objectName: "chatList"
            enabled: SwipeView.isCurrentItem
            model: messages.conversations.tiles
            delegate: ConversationTile {
                width: chatList.width
                conversations: messages.conversations
            }
        }

        StatusesTab { statuses: messages.statuses; enabled: SwipeView.isCurrentItem }

        ListView {
            id: callList
            objectName: "callList"
            enabled: SwipeView.isCurrentItem
            model: messages.calls.callHistory
            delegate: ItemDelegate {
                id: callTile
                required property var modelData
                required property int index
                width: callList.width
                height: 72
                focusPolicy: Qt.StrongFocus
                contentItem: RowLayout {
                    spacing: 16
                    Rectangle {
                        width: 50; height: 50; radius: 25
                        color: Theme.primaryContainer
                        Label {
                            anchors.centerIn: parent
                            text: callTile.modelData.avatar || ""
                            textFormat: Text.PlainText
                            font.bold: true
                            color: Theme.onPrimaryContainer
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: ShownText.line(callTile.modelData.name || "")
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            color: callTile.modelData.isMissed ? Theme.redInk : Theme.onSurface
                        }
                        RowLayout {
                            spacing: 4
                            MaterialIcon {
                                size: 16
                                name: callTile.modelData.isIncoming ? "call_received" : "call_made"
                                color: callTile.modelData.isMissed ? Theme.redInk : Theme.greenInk
                            }
                            Label {
                                text: callTile.modelData.time || ""
                                textFormat: Text.PlainText
                                color: Theme.secondaryText
                            }
                        }
                    }
                    ToolButton {
                        contentItem: MaterialIcon {
                            name: callTile.modelData.callType === "video" ? "videocam" : "call"
                            color: Theme.primary
                        }
                        onClicked: messages.calls.callButtonPressed(callTile.index)
                    }
                }
            }
        }
    }

    RoundButton {
        id: fab
        objectName: "fab"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        radius: 16
        Material.background: header.barColor
        Material.elevation: 6
        contentItem: MaterialIcon { objectName: "fabIcon"; name: messages.fabIcon; color: "white" }
        onClicked: messages.pressFloatingActionButton()
    }
}
