import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// One area in the desktop sidebar: icon, and in a wide sidebar its label and description. Area 1
// ("Topluluklar") is marked with a star badge and, when selected, a gradient. A Tab stop: Space
// or Enter chooses the area, as a click does.
AbstractButton {
    id: entry
    required property var modelData
    required property int index
    property bool wide: false
    property var mainState: null
    readonly property bool selected: mainState !== null && index === mainState.selectedIndex
    readonly property bool marked: index === 1
    // On the marked entry's primary gradient: on-primary (dark on the dark theme's lavender).
    readonly property color foreground: selected ? (marked ? Theme.onPrimary : Theme.onPrimaryContainer) : Theme.onSurfaceVariant

    objectName: "sidebarEntry" + index
    height: wide && modelData.description.length > 0 ? 60 : 48
    focusPolicy: Qt.TabFocus
    onClicked: entry.mainState._selectTab(entry.index)
    Keys.onReturnPressed: entry.clicked()
    Keys.onEnterPressed: entry.clicked()

    Rectangle {
        id: background
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 12
        color: entry.selected && !entry.marked ? Theme.primaryContainer : "transparent"
    }
    // The marked entry's raised gradient.
    SoftShadow {
        anchors.fill: markedBackground
        visible: markedBackground.visible
        radius: markedBackground.radius
    }
    Rectangle {
        id: markedBackground
        anchors.fill: background
        visible: entry.selected && entry.marked
        radius: background.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.9) }
            GradientStop { position: 1; color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 0.9) }
        }
    }

    RowLayout {
        anchors.fill: background
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 12
        MaterialIcon {
            name: entry.selected ? entry.modelData.activeIcon : entry.modelData.icon
            color: entry.foreground
            Rectangle {
                visible: entry.marked
                width: 12; height: 12; radius: 6
                x: parent.width - 6; y: -4
                color: entry.selected ? Theme.onPrimary : Theme.primary
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "star"
                    size: 9
                    color: entry.selected ? Theme.primary : Theme.onPrimary
                }
            }
        }
        ColumnLayout {
            visible: entry.wide
            Layout.fillWidth: true
            spacing: 0
            Label {
                Layout.fillWidth: true
                text: entry.modelData.label
                elide: Text.ElideRight
                font.bold: entry.selected
                color: entry.foreground
            }
            Label {
                Layout.fillWidth: true
                visible: entry.modelData.description.length > 0
                objectName: "sidebarEntryDescription" + entry.index
                text: entry.modelData.description
                // One line in small type: a little smaller where the sidebar is too narrow for it,
                // cut only where even that does not fit.
                elide: Text.ElideRight
                font.pixelSize: 11
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                color: entry.foreground
                opacity: 0.8
            }
        }
    }

    FocusMark {
        anchors.fill: background
        radius: background.radius
    }
}
