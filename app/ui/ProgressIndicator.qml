import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// The circular progress indicator, in the theme's primary colour unless told otherwise.
BusyIndicator {
    property color color: Theme.primary
    property int size: 36
    running: visible
    implicitWidth: size
    implicitHeight: size
    Material.accent: color
}
