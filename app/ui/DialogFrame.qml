import QtQuick
import Tolvix

// The card a dialog's content sits on, centred in the window.
Item {
    id: frame
    required property var entry
    readonly property Item content: entry ? entry.content : null

    // Enter that nothing in the dialog took (a multi-line field starts a line with it, a focused
    // button presses itself) presses the dialog's default button (DialogScope.defaultButton).
    Keys.onReturnPressed: event => event.accepted = OverlayHost.pressDefaultButton(frame.content)
    Keys.onEnterPressed: event => event.accepted = OverlayHost.pressDefaultButton(frame.content)

    Rectangle {
        id: card
        objectName: "dialogCard"
        // How tall the card is when no notice needs room above it (OverlayHost places notices by
        // it); while one shows that fits nowhere else, the card is centred in the rest of the window.
        readonly property real naturalHeight: frame.content ? Math.min(frame.content.implicitHeight, frame.height - 48) : 0
        readonly property real reserve: OverlayHost.snackBarReserve
        x: (frame.width - width) / 2
        y: reserve + (frame.height - reserve - height) / 2
        width: frame.content ? Math.min(Math.max(frame.content.implicitWidth, 280), 560, frame.width - 48) : 0
        height: Math.min(naturalHeight, frame.height - reserve - 24)
        radius: 28
        color: Theme.surface
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.outlineVariant
        clip: true

        // Clicks on the card stay on the card.
        MouseArea { anchors.fill: parent }

        scale: 0.9
        opacity: 0
        Component.onCompleted: { scale = 1; opacity = 1 }
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    // Keys typed as soon as the dialog shows go to its first text field (or to the content).
    function place() {
        if (!content)
            return
        content.parent = card
        content.anchors.fill = card
        content.visible = true
        if (!OverlayHost.focusFirstField(content))
            content.forceActiveFocus()
    }
    onContentChanged: place()
    Component.onCompleted: place()
}
