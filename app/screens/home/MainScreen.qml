pragma ComponentBehavior: Bound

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
        // Out of use under the overlaid sidebar, as its barrier shows: Tab stays in the sidebar.
        enabled: !areaBarrier.visible
        Component.onCompleted: shellState.areaHost = areaHost
    }

    // Over the area while the overlaid sidebar is open: a click beside the sidebar closes it. Like
    // an overlay's barrier it dims a layer that is out of use meanwhile, and is named like one.
    Rectangle {
        id: areaBarrier
        objectName: "overlayBarrier"
        anchors.fill: parent
        z: 4
        visible: shell.sidebarOverlaysArea && sideLoader.width > shell.collapsedSidebarWidth
        color: Qt.rgba(0, 0, 0, 0.32 * Math.min(1, (sideLoader.width - shell.collapsedSidebarWidth) / 200))
        MouseArea { anchors.fill: parent; onClicked: shellState._collapseSidebar() }
    }

    // The platform's sidebar (it never changes while running), loaded from its file with the state
    // given at creation: Qt 6.4's Loader cannot build a component of this bound file.
    Loader {
        id: sideLoader
        z: 5
        height: parent.height
        Component.onCompleted: setSource(shellState.isDesktop ? "DesktopSidebar.qml" : "IconRail.qml",
                                         { mainState: shellState })
    }

    Connections {
        target: shellState
        function onCurrentAreaChanged() {
            if (shellState.currentArea)
                shellState.currentArea.anchors.fill = areaHost
        }
        function onDrawerRequested() { drawer.open() }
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
        focus: true
        width: Math.min(300, shell.width * 0.8)
        height: shell.height
        // (Open, it closes on Escape on every platform: a drawer that is not interactive keeps
        // its Escape.)
        interactive: !shellState.isDesktop || opened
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
                // Rows reached with Tab, marked and chosen with Enter.
                delegate: SheetRow {
                    id: drawerEntry
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === shellState.selectedIndex
                    Layout.fillWidth: true
                    background: Rectangle {
                        color: drawerEntry.selected
                            ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.1) : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 16
                        MaterialIcon {
                            name: drawerEntry.selected ? drawerEntry.modelData.activeIcon : drawerEntry.modelData.icon
                            color: drawerEntry.selected ? Theme.primary : Theme.onSurfaceVariant
                        }
                        Column {
                            Layout.fillWidth: true
                            Label { text: drawerEntry.modelData.label; font.bold: drawerEntry.selected; color: Theme.onSurface }
                            Label {
                                text: drawerEntry.modelData.description
                                visible: text.length > 0
                                font.pixelSize: 12
                                color: Theme.secondaryText
                            }
                        }
                    }
                    onClicked: {
                        shellState._selectTab(drawerEntry.index)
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
