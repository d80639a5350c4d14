pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tolvix

// The emoji panel of the channel chat: a tap answers the chosen emoji.
Item {
    id: sheet
    objectName: "emojiSheet"
    property var emojis: []
    implicitHeight: 250
    GridView {
        id: grid
        anchors.fill: parent
        anchors.margins: 12
        cellWidth: width / 8
        cellHeight: 52
        model: sheet.emojis
        delegate: SheetRow {
            id: cell
            required property var modelData
            width: grid.cellWidth
            height: grid.cellHeight
            // The colour font for every one: the text font has black glyphs of its own for some ("☀️").
            contentItem: Label { objectName: "emojiGlyph"; text: cell.modelData; font.family: "Noto Color Emoji"; font.pixelSize: 24; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: OverlayHost.finish(sheet, modelData)
        }
    }
}
