pragma ComponentBehavior: Bound
import QtQuick
import Tolvix

// Draws what OverlayHost holds: dialogs and bottom sheets over a dimmed window (newest on top)
// and the current snack bar above all of them, undimmed, where it covers no control (OverlayHost
// places it: above the pages' bottom controls, or beside the open sheet or dialog). The root
// window puts one over its pages.
Item {
    id: overlayLayer
    objectName: "overlayLayer"

    Component.onCompleted: OverlayHost.attach(overlayLayer)

    Item {
        anchors.fill: parent

        Repeater {
            model: OverlayHost.overlayModel
            delegate: Item {
                id: overlay
                required property var entry
                required property int index
                width: overlayLayer.width
                height: overlayLayer.height
                z: index

                // The barrier: dims the window, swallows clicks and hover (a control beneath neither
                // lights up nor keeps its tooltip over the dialog) and closes a dismissible overlay.
                Rectangle {
                    anchors.fill: parent
                    objectName: "overlayBarrier"
                    color: Qt.rgba(0, 0, 0, 0.54)
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.AllButtons
                        onClicked: if (overlay.entry.dismissible) OverlayHost.finish(overlay.entry, undefined)
                        onWheel: wheel => wheel.accepted = true
                    }
                }

                // Loaded from its file: Qt 6.4's Loader cannot create a component of this file, which
                // binds its components to where they were declared.
                Loader {
                    anchors.fill: parent
                    Component.onCompleted: setSource(overlay.entry.isSheet ? "BottomSheetFrame.qml" : "DialogFrame.qml",
                                                     { entry: overlay.entry })
                }
            }
        }
    }

    SnackBarView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: OverlayHost.snackBarClearance
    }
}
