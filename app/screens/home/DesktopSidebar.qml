pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The desktop sidebar of the main screen: a 4-wide strip that expands under the pointer. The
// keyboard has it too: Tab reaches the strip (bright while it has the keyboard), Enter or Space
// opens the sidebar with the keyboard on the selected area's entry, the entries are Tab stops,
// and the sidebar the keyboard opened closes once the keyboard leaves it.
Item {
    id: sidebar
    required property MainScreenState mainState
    objectName: "desktopSidebar"
    property real v: sidebar.mainState.isSidebarExpanded ? 1 : 0
    Behavior on v { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    readonly property bool wide: v > 0.3 && width > 120
    width: v === 0 ? 4 : Math.max(60, Math.min(260, v * 200 + 60))
    height: parent ? parent.height : 0
    // Opened from the strip by the keyboard: closed again when the keyboard goes elsewhere.
    property bool openedByKeyboard: false

    function openByKeyboard() {
        sidebar.openedByKeyboard = true
        sidebar.mainState._expandSidebar()
        const selected = entries.itemAtIndex(sidebar.mainState.selectedIndex)
        if (selected)
            selected.forceActiveFocus(Qt.TabFocusReason)
    }
    function holdsKeyboard(): bool {
        for (let item = sidebar.Window.activeFocusItem; item; item = item.parent)
            if (item === sidebar)
                return true
        return false
    }
    // (Looked at once the focus change is over: Tab from one entry to the next leaves one first.
    // Qt 6.4's qmllint takes Qt.callLater, a method of the Qt namespace, for a QJSValue property.)
    function keyboardMoved() {
        // qmllint disable type
        Qt.callLater(() => {
            if (sidebar.openedByKeyboard && !sidebar.holdsKeyboard()) {
                sidebar.openedByKeyboard = false
                if (!pointer.hovered)
                    sidebar.mainState._collapseSidebar()
            }
        })
        // qmllint enable type
    }

    HoverHandler {
        id: pointer
        onHoveredChanged: hovered ? sidebar.mainState._expandSidebar() : sidebar.mainState.pointerLeftSidebar()
    }

    Control {
        id: strip
        objectName: "sidebarStrip"
        anchors.fill: parent
        visible: sidebar.v === 0
        focusPolicy: Qt.TabFocus
        background: Rectangle {
            color: strip.visualFocus ? Theme.primary : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.3)
        }
        // Its own sign of the keyboard: the strip is too narrow for a ring.
        FocusMark { visible: false }
        Keys.onSpacePressed: sidebar.openByKeyboard()
        Keys.onReturnPressed: sidebar.openByKeyboard()
        Keys.onEnterPressed: sidebar.openByKeyboard()
        MouseArea { anchors.fill: parent; onClicked: sidebar.mainState._expandSidebar() }
    }

    Rectangle {
        anchors.fill: parent
        visible: sidebar.v > 0
        color: Theme.surface
        clip: true
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.divider
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.rightMargin: 1
            spacing: 0

            // header
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 10
                spacing: 10
                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 10
                    color: Theme.primaryContainer
                    MaterialIcon { anchors.centerIn: parent; name: "apps"; color: Theme.onPrimaryContainer }
                }
                AppLogo { visible: sidebar.wide; size: 28 }
                Label {
                    visible: sidebar.wide
                    Layout.fillWidth: true
                    text: "Tolvix"
                    font.bold: true
                    font.pixelSize: 18
                    color: Theme.primary
                    elide: Text.ElideRight
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

            ListView {
                id: entries
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                clip: true
                spacing: 4
                model: sidebar.mainState.navigationItems
                delegate: SidebarEntry {
                    width: ListView.view.width
                    wide: sidebar.wide
                    mainState: sidebar.mainState
                    onActiveFocusChanged: sidebar.keyboardMoved()
                }
            }

            Rectangle { visible: sidebar.wide; Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            RowLayout {
                objectName: "sidebarFooter"
                visible: sidebar.wide
                Layout.fillWidth: true
                Layout.margins: 10
                spacing: 10
                Rectangle {
                    implicitWidth: 36
                    implicitHeight: 36
                    radius: 18
                    color: Theme.primary
                    Label {
                        anchors.centerIn: parent
                        text: sidebar.mainState.userInitials
                        textFormat: Text.PlainText
                        color: Theme.onPrimary
                        font.bold: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        objectName: "footerName"
                        Layout.fillWidth: true
                        text: sidebar.mainState.userFullName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.bold: true
                        color: Theme.onSurface
                    }
                    Label { text: "Çevrimiçi"; font.pixelSize: 12; color: Theme.greenInk }
                }
                ToolButton {
                    contentItem: MaterialIcon { name: "settings"; color: Theme.onSurfaceVariant }
                    onActiveFocusChanged: sidebar.keyboardMoved()
                }
            }
        }
    }
}
