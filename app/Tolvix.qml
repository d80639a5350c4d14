import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// The root view: the one window, its themes, the page stack (mirroring Navigator) and the
// overlay layer (OverlayHost). Routes are registered in C++ before this loads; the initial
// route is opened by showRootWindow(). Until a page exists the splash shows.
ApplicationWindow {
    id: window
    objectName: "rootWindow"
    title: "Tolvix"
    width: 1100
    height: 720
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

    SplashView {
        anchors.fill: parent
        visible: Navigator.depth === 0
    }

    StackView {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
        focus: true

        // Brings the view's items in line with Navigator's pages with one push, pop or replace.
        function sync() {
            const pages = Navigator.pageItems
            let common = 0
            while (common < depth && common < pages.length && get(common, StackView.DontLoad) === pages[common])
                ++common
            if (common === depth && common === pages.length)
                return
            const added = pages.slice(common)
            if (common === depth)
                push(added)
            else if (added.length === 0)
                common === 0 ? clear() : pop(get(common - 1, StackView.DontLoad))
            else
                replace(get(common, StackView.DontLoad), added)
        }

        Connections {
            target: Navigator
            function onPagesChanged() { stack.sync() }
        }
        Component.onCompleted: {
            Navigator.attach(stack)
            sync()
        }
        Component.onDestruction: Navigator.detach()
    }

    OverlayLayer {
        anchors.fill: parent
        z: 10
    }

    // Linux has no system back button: Escape, Alt+Left and the mouse's back button ask for a pop.
    Shortcut {
        sequences: ["Escape", "Alt+Left", StandardKey.Back]
        context: Qt.ApplicationShortcut
        onActivated: Navigator.back()
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: Navigator.back()
    }
}
