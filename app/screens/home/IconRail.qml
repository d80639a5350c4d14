pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tolvix

// The main screen's sidebar on other platforms: the icon rail (or the strip) that opens the drawer.
Item {
    id: rail
    objectName: "iconRail"
    required property MainScreenState mainState
    width: rail.mainState.isSidebarExpanded ? 60 : 4
    height: parent ? parent.height : 0

    Rectangle {
        objectName: "sidebarStrip"
        anchors.fill: parent
        visible: !rail.mainState.isSidebarExpanded
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.3)
        MouseArea { anchors.fill: parent; onClicked: rail.mainState._showMobileDrawer() }
    }

    Rectangle {
        anchors.fill: parent
        visible: rail.mainState.isSidebarExpanded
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
                onClicked: rail.mainState._showMobileDrawer()
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Repeater {
                model: rail.mainState.navigationItems
                delegate: Rectangle {
                    id: railEntry
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === rail.mainState.selectedIndex
                    readonly property bool marked: index === 1
                    objectName: "railEntry" + index
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    radius: 12
                    color: selected && !marked ? Theme.primaryContainer : "transparent"
                    Rectangle {
                        anchors.fill: parent
                        visible: railEntry.selected && railEntry.marked
                        radius: railEntry.radius
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.9) }
                            GradientStop { position: 1; color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 0.9) }
                        }
                    }
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: railEntry.selected ? railEntry.modelData.activeIcon : railEntry.modelData.icon
                        // On the primary gradient: on-primary (white in light, dark on the dark theme's lavender).
                        color: railEntry.selected ? (railEntry.marked ? Theme.onPrimary : Theme.onPrimaryContainer) : Theme.onSurfaceVariant
                        Rectangle {
                            visible: railEntry.selected && railEntry.marked
                            width: 6; height: 6; radius: 3
                            color: Theme.onPrimary
                            x: parent.width - 3; y: -3
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: rail.mainState._selectTab(railEntry.index) }
                }
            }
        }
    }
}
