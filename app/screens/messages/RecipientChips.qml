pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tolvix

// A horizontal strip of chosen people: a coloured circle with the first letter, a red cross that
// removes the person, and the first word of the name under it.
ListView {
    id: strip
    property color chipColor: Theme.primary
    // On the theme's primary its own content colour (dark on the dark theme's light primary).
    property color letterColor: Theme.onPrimary
    signal removeClicked(string name)
    orientation: ListView.Horizontal
    implicitHeight: 76
    spacing: 12
    clip: true
    delegate: Item {
        id: chip
        required property string modelData
        width: 56
        height: 76
        Rectangle {
            id: circle
            width: 48; height: 48; radius: 24
            anchors.horizontalCenter: parent.horizontalCenter
            color: strip.chipColor
            Label {
                objectName: "chipLetter"
                anchors.centerIn: parent
                // The first code point: an emoji is never cut in half.
                text: chip.modelData.length > 0 ? String.fromCodePoint(chip.modelData.codePointAt(0)) : ""
                textFormat: Text.PlainText
                color: strip.letterColor
                font.bold: true
            }
            Rectangle {
                objectName: "chipRemove"
                width: 18; height: 18; radius: 9
                anchors.right: parent.right
                anchors.top: parent.top
                color: Theme.redFill
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 12; color: "white" }
                MouseArea { anchors.fill: parent; onClicked: strip.removeClicked(chip.modelData) }
            }
        }
        Label {
            anchors.top: circle.bottom
            anchors.topMargin: 4
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: chip.modelData.split(" ")[0]
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.onSurface
        }
    }
}
