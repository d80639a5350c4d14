import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The signed-in frame: the sidebar (desktop) or icon rail (other platforms) beside the selected
// area's screen, and the floating call indicator while a call is in progress.
Item {
    id: shell
    objectName: "mainScreen"

    MainScreenState { id: shellState }
    readonly property real indicatorMargin: 8

    PopScope.canPop: false
    PopScope.onPopRefused: shellState.onPopRefused()

    // In a narrow window the expanded desktop sidebar lies over the area instead of pushing it
    // into a sliver too narrow for its texts; the area keeps the strip's place beside it.
    readonly property real collapsedSidebarWidth: 4
    readonly property bool sidebarOverlaysArea: shellState.isDesktop && shell.width < 700

    // During a call the area moves down under the indicator's band: the pill covers none
    // of the area's buttons.
    Item {
        id: areaHost
        objectName: "areaHost"
        x: shell.sidebarOverlaysArea ? shell.collapsedSidebarWidth : sideLoader.width
        width: parent.width - x
        y: indicator.visible ? indicator.height + 2 * shell.indicatorMargin : 0
        height: parent.height - y
        clip: true
        Component.onCompleted: shellState.areaHost = areaHost
    }

    // Over the area while the overlaid sidebar is open: a click beside the sidebar closes it.
    Rectangle {
        objectName: "sidebarScrim"
        anchors.fill: parent
        z: 4
        visible: shell.sidebarOverlaysArea && sideLoader.width > shell.collapsedSidebarWidth
        color: Qt.rgba(0, 0, 0, 0.32 * Math.min(1, (sideLoader.width - shell.collapsedSidebarWidth) / 200))
        MouseArea { anchors.fill: parent; onClicked: shellState._collapseSidebar() }
    }

    Loader {
        id: sideLoader
        z: 5
        height: parent.height
        sourceComponent: shellState.isDesktop ? desktopSidebar : iconRail
    }

    Connections {
        target: shellState
        function onCurrentAreaChanged() {
            if (shellState.currentArea)
                shellState.currentArea.anchors.fill = areaHost
        }
        function onDrawerRequested() { drawer.open() }
    }

    // ---- desktop sidebar: a 4-wide strip that expands under the pointer
    Component {
        id: desktopSidebar
        Item {
            id: sidebar
            objectName: "desktopSidebar"
            property real v: shellState.isSidebarExpanded ? 1 : 0
            Behavior on v { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            readonly property bool wide: v > 0.3 && width > 120
            width: v === 0 ? 4 : Math.max(60, Math.min(260, v * 200 + 60))
            height: parent ? parent.height : 0

            HoverHandler {
                onHoveredChanged: hovered ? shellState._expandSidebar() : shellState.pointerLeftSidebar()
            }

            Rectangle {
                objectName: "sidebarStrip"
                anchors.fill: parent
                visible: sidebar.v === 0
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.3)
                MouseArea { anchors.fill: parent; onClicked: shellState._expandSidebar() }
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
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.topMargin: 8
                        clip: true
                        spacing: 4
                        model: shellState.navigationItems
                        delegate: SidebarEntry {
                            width: ListView.view.width
                            wide: sidebar.wide
                            mainState: shellState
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
                                text: shellState.userInitials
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
                                text: shellState.userFullName
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.bold: true
                                color: Theme.onSurface
                            }
                            Label { text: "Çevrimiçi"; font.pixelSize: 12; color: Theme.green }
                        }
                        ToolButton {
                            contentItem: MaterialIcon { name: "settings"; color: Theme.onSurfaceVariant }
                        }
                    }
                }
            }
        }
    }

    // ---- other platforms: the icon rail (or the strip) that opens the drawer
    Component {
        id: iconRail
        Item {
            objectName: "iconRail"
            width: shellState.isSidebarExpanded ? 60 : 4
            height: parent ? parent.height : 0

            Rectangle {
                objectName: "sidebarStrip"
                anchors.fill: parent
                visible: !shellState.isSidebarExpanded
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.3)
                MouseArea { anchors.fill: parent; onClicked: shellState._showMobileDrawer() }
            }

            Rectangle {
                anchors.fill: parent
                visible: shellState.isSidebarExpanded
                color: Theme.surface
                Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.divider }
                Column {
                    width: parent.width
                    topPadding: 8
                    spacing: 6
                    ToolButton {
                        objectName: "railMenu"
                        anchors.horizontalCenter: parent.horizontalCenter
                        contentItem: MaterialIcon { name: "menu"; color: Theme.onSurface }
                        onClicked: shellState._showMobileDrawer()
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                    Repeater {
                        model: shellState.navigationItems
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            readonly property bool selected: index === shellState.selectedIndex
                            readonly property bool marked: index === 1
                            objectName: "railEntry" + index
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 48
                            height: 48
                            radius: 12
                            color: selected && !marked ? Theme.primaryContainer : "transparent"
                            Rectangle {
                                anchors.fill: parent
                                visible: parent.selected && parent.marked
                                radius: parent.radius
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.9) }
                                    GradientStop { position: 1; color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 0.9) }
                                }
                            }
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: parent.selected ? modelData.activeIcon : modelData.icon
                                // On the primary gradient: on-primary (white in light, dark on the dark theme's lavender).
                                color: parent.selected ? (parent.marked ? Theme.onPrimary : Theme.onPrimaryContainer) : Theme.onSurfaceVariant
                                Rectangle {
                                    visible: parent.parent.selected && parent.parent.marked
                                    width: 6; height: 6; radius: 3
                                    color: Theme.onPrimary
                                    x: parent.width - 3; y: -3
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: shellState._selectTab(index) }
                        }
                    }
                }
            }
        }
    }

    // ---- other platforms: the quick-access tab on the left edge
    Rectangle {
        objectName: "quickAccessTab"
        visible: !shellState.isDesktop
        x: 0
        y: shell.height * 0.4
        width: 28
        height: 64
        radius: 12
        color: Theme.primary
        Rectangle { width: 12; height: parent.height; color: parent.color } // square left side
        Column {
            anchors.centerIn: parent
            MaterialIcon {
                name: shellState.isSidebarExpanded ? "arrow_back_ios" : "arrow_forward_ios"
                size: 16
                color: Theme.onPrimary
            }
            MaterialIcon { name: "apps"; size: 16; color: Theme.onPrimary }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: shellState.isSidebarExpanded ? shellState._collapseSidebar() : shellState._expandSidebar()
        }
    }

    Drawer {
        id: drawer
        objectName: "navigationDrawer"
        edge: Qt.LeftEdge
        width: Math.min(300, shell.width * 0.8)
        height: shell.height
        interactive: !shellState.isDesktop
        // The theme's own surface: Material's drawer colour stays light in the dark theme, under
        // the theme's light texts.
        background: Rectangle { color: Theme.surface }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 150
                color: Theme.primary
                Column {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 16
                    spacing: 8
                    Rectangle {
                        width: 48; height: 48; radius: 12
                        color: Theme.onPrimary
                        MaterialIcon { anchors.centerIn: parent; name: "apps"; color: Theme.primary }
                    }
                    // On-primary: white on the light theme's indigo, dark on the dark theme's light primary.
                    Label { text: "Tolvix"; color: Theme.onPrimary; font.pixelSize: 20; font.bold: true }
                    Label { text: "Navigasyon"; color: Theme.onPrimary; opacity: 0.85 }
                }
            }
            Repeater {
                model: shellState.navigationItems
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === shellState.selectedIndex
                    Layout.fillWidth: true
                    background: Rectangle {
                        color: parent.selected
                            ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.1) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 16
                        MaterialIcon {
                            name: selected ? modelData.activeIcon : modelData.icon
                            color: selected ? Theme.primary : Theme.onSurfaceVariant
                        }
                        Column {
                            Layout.fillWidth: true
                            Label { text: modelData.label; font.bold: selected; color: Theme.onSurface }
                            Label {
                                text: modelData.description
                                visible: text.length > 0
                                font.pixelSize: 12
                                color: Theme.secondaryText
                            }
                        }
                    }
                    onClicked: {
                        shellState._selectTab(index)
                        drawer.close()
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    // ---- floating call indicator
    Item {
        id: indicator
        objectName: "callIndicator"
        visible: shellState.showCallIndicator
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: shell.indicatorMargin
        anchors.rightMargin: 20
        width: pillRow.implicitWidth + 16
        height: 56
        z: 10

        Rectangle {
            id: pill
            anchors.fill: parent
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#43A047" }
                GradientStop { position: 1; color: "#2E7D32" }
            }
        }
        SoftShadow {
            anchors.fill: pill
            radius: pill.radius
            strength: 0.25
            z: -1
        }
        MouseArea {
            objectName: "callIndicatorPill"
            anchors.fill: parent
            onClicked: shellState.openCallScreen()
        }
        RowLayout {
            id: pillRow
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            spacing: 10
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: "white"
                Label {
                    objectName: "callIndicatorBadge"
                    anchors.centerIn: parent
                    text: shellState.indicatorBadge
                    textFormat: Text.PlainText
                    color: "#2E7D32"
                    font.bold: true
                }
            }
            ColumnLayout {
                spacing: 0
                RowLayout {
                    spacing: 4
                    Label {
                        objectName: "callIndicatorTitle"
                        text: ShownText.line(shellState.indicatorTitle)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        Layout.maximumWidth: 180
                        color: "white"
                        font.bold: true
                    }
                    MaterialIcon { name: shellState.indicatorIcon; size: 16; color: "white" }
                }
                Label {
                    objectName: "callIndicatorSubtitle"
                    text: shellState.indicatorSubtitle
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 12
                }
            }
            RoundButton {
                objectName: "callIndicatorEnd"
                implicitWidth: 40
                implicitHeight: 40
                background: Rectangle { radius: 20; color: "#E53935" }
                contentItem: MaterialIcon { name: "call_end"; size: 20; color: "white" }
                onClicked: shellState.endFromIndicator()
            }
        }
    }
}
