import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A raised button in a fill colour (the theme's primary by default), label as written.
Button {
    id: button
    property color fillColor: Theme.primary
    property color textColor: Theme.onPrimary
    highlighted: true
    font.capitalization: Font.MixedCase
    Material.accent: fillColor
    Material.foreground: textColor
}
