import QtQuick
import QtQuick.Controls
import Tolvix

// A message's contents on a moderation log card, in a tinted box.
Rectangle {
    id: box
    objectName: "contentBox"
    required property var block
    implicitHeight: contentText.implicitHeight + 16
    radius: 8
    color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.05)
    Label {
        id: contentText
        x: 8; y: 8
        width: parent.width - 16
        text: ShownText.block(box.block.text)
        clip: true
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        color: Theme.onSurface
    }
}
