import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tolvix

// The window's content: the page stack mirroring Navigator, the splash while no page exists, the
// overlay layer (dialogs, sheets, snack bars) over it, the pop requests a desktop has in place of a
// back button (Alt+Left, the mouse's back button) and Escape, which closes what is open. The root
// window and the test harness both use it.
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
        sequences: ["Alt+Left", "Back"]
        context: Qt.WindowShortcut
        onActivated: Navigator.back()
    }
    // Escape closes what is open or pops a pushed page, never an area; a text field that holds
    // text keeps it (Navigator.escape()).
    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        onActivated: Navigator.escape()
    }
    // Tab and Shift+Tab go round the controls in sight (KeyboardFocus.moveFocus): while a dialog
    // or a sheet is open, round its controls only: the first Tab from the content (which has the
    // keyboard when it opens) reaches its first control, and the keyboard never goes to the page
    // beneath.
    Shortcut {
        sequence: "Tab"
        context: Qt.WindowShortcut
        onActivated: host.tab(true)
    }
    Shortcut {
        // (Shift+Backtab, as the keyboard sends it, is matched as Shift+Tab.)
        sequence: "Shift+Tab"
        context: Qt.WindowShortcut
        onActivated: host.tab(false)
    }
    Component.onCompleted: KeyboardFocus.attach(host)
    function tab(forward: bool) {
        KeyboardFocus.moveFocus(host.Window.activeFocusItem, forward)
        // A list Tab reached is one stop, its rows chosen with the arrow keys: the ring goes round it.
        roamingMark.marksList = roamingMark.parent === host.Window.activeFocusItem && (roamingMark.parent as ListView) !== null
    }

    // The focus mark of the control that has the keyboard from Tab or the arrow keys, for every
    // control that draws none of its own: it moves into that control, so it scrolls and clips with it.
    // A container (a swiping view, a tab bar) is left without: it would lay the mark out as one of
    // its pages.
    FocusMark {
        id: roamingMark
        objectName: "roamingFocusMark"
    }
    Connections {
        target: host.Window.window
        function onActiveFocusItemChanged() { host.markFocusedControl(host.Window.activeFocusItem) }
    }
    function markFocusedControl(item: Item) {
        const control = item as T.Control
        // A container (a swipe view, a tab bar) takes an item put in it for one of its pages and
        // keeps it after the container is gone: the mark never goes in, its pages are marked.
        let marked = control !== null && (item as T.Container) === null
        // (A child may be gone already while the window closes.)
        for (let i = 0; marked && i < control.children.length; ++i) {
            const child = control.children[i]
            marked = !child || child === roamingMark || child.objectName !== "focusMark"
        }
        roamingMark.marksList = false
        // A list is marked only where it is a Tab stop of its own: a menu's or a popup's list sizes
        // itself to what it holds, and a mark inside it would lay it out again without end.
        const list = item as ListView
        roamingMark.parent = marked ? control : list !== null && list.activeFocusOnTab ? list : host
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: Navigator.back()
    }
}
