import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A flat button with its label as written: Material would upper-case it without Turkish rules.
Button {
    id: button
    property color textColor: Theme.primary
    flat: true
    font.capitalization: Font.MixedCase
    Material.foreground: textColor
}
