import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// The root view: the one window with its title and themes. Its pages come from Navigator (routes
// are registered in C++ before this loads; showRootWindow() opens the initial route), its
// dialogs, sheets and snack bars from OverlayHost.
ApplicationWindow {
    id: window
    objectName: "rootWindow"
    title: "Tolvix"
    width: 1100
    height: 860
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: Theme.background

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.onSurface
    // Material upper-cases button labels without Turkish rules ("İKINCI"): keep them as written.
    font.capitalization: Font.MixedCase

    PageHost {
        anchors.fill: parent
    }
}
