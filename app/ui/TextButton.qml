import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.impl
import Tolvix

// A flat button with its label as written: Material would upper-case it without Turkish rules.
// The label takes textColor itself, and disabledTextColor while disabled: the style's disabled
// hint colour cannot be read on a coloured band.
Button {
    id: button
    // Space presses it (the style's own key), and so does Enter while it has the keyboard.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    property color textColor: Theme.primary
    property color disabledTextColor: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
    readonly property color contentColor: enabled ? textColor : disabledTextColor
    flat: true
    font.capitalization: Font.MixedCase
    Material.foreground: textColor
    icon.color: contentColor

    contentItem: IconLabel {
        spacing: button.spacing
        mirrored: button.mirrored
        display: button.display
        icon: button.icon
        text: button.text
        font: button.font
        color: button.contentColor
    }
}
