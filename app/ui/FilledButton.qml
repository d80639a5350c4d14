import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A raised button in a fill colour (the theme's primary by default), label as written. The label
// takes textColor itself: Material's highlighted label follows its own primary, not the fill.
// A progress indicator placed inside takes contentColor, which also shows on the disabled grey;
// a disabled label keeps its full opacity there (faded twice it could not be read).
Button {
    id: button
    property color fillColor: Theme.primary
    property color textColor: Theme.onPrimary
    readonly property color contentColor: enabled ? textColor : Theme.onSurfaceVariant
    highlighted: true
    font.capitalization: Font.MixedCase
    Material.accent: fillColor
    Material.foreground: textColor

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.contentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
