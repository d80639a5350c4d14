import QtQuick
import QtQuick.Controls

// The failure of a message that could not be sent, on hovering its mark.
Item {
    property string failure
    HoverHandler { id: markHover }
    ToolTip.visible: markHover.hovered
    ToolTip.text: "Gönderilemedi: " + failure
}
