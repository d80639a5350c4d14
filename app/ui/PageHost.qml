import QtQuick
import QtQuick.Controls
import Tolvix

// The window's content: the page stack mirroring Navigator, the splash while no page exists, the
// overlay layer (dialogs, sheets, snack bars) over it, and the pop requests a desktop has in place
// of a back button (Escape, Alt+Left, the mouse's back button). The root window and the test
// harness both use it.
Item {
    id: host
    objectName: "pageHost"
    property alias stack: stack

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
    }

    OverlayLayer {
        anchors.fill: parent
        z: 10
    }

    Shortcut {
        // (StandardKey.Back is Alt+Left here: listing both would make the shortcut ambiguous.)
        sequences: ["Escape", "Alt+Left", "Back"]
        context: Qt.WindowShortcut
        onActivated: Navigator.back()
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: Navigator.back()
    }
}
