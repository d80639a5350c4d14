import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A raised button in a fill colour (the theme's primary by default), label as written. The label
// takes textColor itself: Material's highlighted label follows its own primary, not the fill.
// A progress indicator placed inside takes contentColor, which also shows on the disabled grey;
// a disabled label keeps its full opacity there (faded twice it could not be read). iconName
// puts that icon before the label.
Button {
    id: button
    // Space presses it (the style's own key), and so does Enter while it has the keyboard.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    property color fillColor: Theme.primary
    property color textColor: Theme.onPrimary
    readonly property color contentColor: enabled ? textColor : Theme.onSurfaceVariant
    highlighted: true
    font.capitalization: Font.MixedCase
    Material.accent: fillColor
    Material.foreground: textColor
    // Under white content the style's hover and press overlay darkens the fill, as in the light
    // theme (the dark theme's lightens it, and the label would read no more).
    Material.theme: enabled && Qt.colorEqual(textColor, "white") ? Material.Light
                                                                  : Theme.dark ? Material.Dark : Material.Light

    // When set, an icon before the label, in the label's colour.
    property string iconName

    // The label; an icon takes room before it, the two centred together.
    contentItem: Text {
        readonly property real iconRoom: button.iconName.length > 0 ? 18 + 8 : 0
        leftPadding: iconRoom
        text: button.text
        font: button.font
        color: button.contentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        MaterialIcon {
            objectName: "filledButtonIcon"
            visible: button.iconName.length > 0
            x: parent.leftPadding + Math.max(0, (parent.width - parent.leftPadding - parent.contentWidth) / 2) - parent.iconRoom
            anchors.verticalCenter: parent.verticalCenter
            name: button.iconName
            size: 18
            color: button.contentColor
        }
    }
}
