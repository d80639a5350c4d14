pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A button with a thin rounded outline and, when iconName is set, an icon before its label, both
// in textColor; the label as written (no upper-casing).
Button {
    id: button
    // Space presses it (the style's own key), and so does Enter while it has the keyboard.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    property color textColor: Theme.primary
    property string iconName
    readonly property color contentColor: enabled ? textColor
                                                   : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
    flat: true
    font.capitalization: Font.MixedCase
    Material.foreground: textColor

    // A component of its own: an id inside what contentItem is given would stop the control
    // deferring the assignment. Its natural width is the icon's and the whole label's; the row is centred in the width the
    // button gives and the label gives way (elided) only where that is too narrow for it.
    component Content: Item {
        id: content
        readonly property real iconRoom: button.iconName.length > 0 ? 26 : 0
        implicitWidth: iconRoom + label.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon {
                objectName: "outlinedButtonIcon"
                visible: button.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: button.contentColor
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, content.width - content.iconRoom)
                text: button.text
                font: button.font
                color: button.contentColor
                elide: Text.ElideRight
            }
        }
    }
    contentItem: Content {}
    background: Rectangle {
        objectName: "outlinedButtonFrame"
        implicitWidth: 64
        implicitHeight: 40
        y: (button.height - height) / 2
        height: 40
        radius: 20
        color: button.down ? Qt.rgba(button.textColor.r, button.textColor.g, button.textColor.b, 0.12)
             : button.hovered ? Qt.rgba(button.textColor.r, button.textColor.g, button.textColor.b, 0.06)
             : "transparent"
        border.width: 1
        border.color: button.enabled ? button.textColor : Theme.outlineVariant
    }
}
