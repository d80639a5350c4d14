import QtQuick
import Tolvix

// A modal bottom sheet: rises from the bottom edge with rounded top corners. A draggable sheet
// (min and max fractions set) moves between them by its handle; dragged well below its minimum it
// closes like a click beside it.
Item {
    id: frame
    required property var entry
    readonly property Item content: entry ? entry.content : null
    readonly property bool draggable: entry && entry.maxHeightFraction > 0
    property real fraction: entry && entry.heightFraction > 0 ? entry.heightFraction : 0
    readonly property real naturalHeight: fraction > 0
        ? frame.height * fraction
        : Math.min(content ? content.implicitHeight + handleArea.height : 0, frame.height * 0.9)
    // Lower by the room a notice needs above it, while one shows that fits nowhere else.
    readonly property real sheetHeight: Math.min(naturalHeight, frame.height - OverlayHost.snackBarReserve)

    Rectangle {
        id: sheet
        objectName: "bottomSheet"
        // How tall the sheet is when no notice needs room above it (OverlayHost places notices by it).
        readonly property real naturalHeight: frame.naturalHeight
        width: Math.min(frame.width, 640)
        height: frame.sheetHeight
        x: (frame.width - width) / 2
        y: frame.height - height
        radius: 28
        color: frame.entry && frame.entry.transparentBackground ? "transparent" : Theme.surface
        clip: true

        // Square the lower corners.
        Rectangle {
            visible: sheet.color.a > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: sheet.radius
            color: sheet.color
        }

        MouseArea { anchors.fill: parent }

        Item {
            id: handleArea
            objectName: "sheetHandle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: frame.draggable ? 22 : 0
            visible: frame.draggable
            z: 2
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 4
                radius: 2
                color: Theme.onSurfaceVariant
                opacity: 0.4
            }
            DragHandler {
                id: drag
                target: null
                enabled: frame.draggable
                property real startFraction: 0
                onActiveChanged: {
                    if (active) {
                        startFraction = frame.fraction
                    } else if (frame.fraction < frame.entry.minHeightFraction - 0.05 && frame.entry.dismissible) {
                        OverlayHost.finish(frame.entry, undefined)
                    } else {
                        frame.fraction = Math.max(frame.fraction, frame.entry.minHeightFraction)
                    }
                }
                onTranslationChanged: {
                    if (active)
                        frame.fraction = Math.min(frame.entry.maxHeightFraction,
                                                  Math.max(0.05, startFraction - translation.y / frame.height))
                }
            }
        }

        Item {
            id: contentArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: handleArea.bottom
            anchors.bottom: parent.bottom
        }
    }

    function place() {
        if (!content)
            return
        content.parent = contentArea
        content.anchors.fill = contentArea
        content.visible = true
        // Typing starts in the sheet's first field, where it has one.
        if (!OverlayHost.focusFirstField(content))
            content.forceActiveFocus()
    }
    onContentChanged: place()
    Component.onCompleted: place()
}
