import QtQuick
import QtQuick.Controls
import Tolvix

// One line of a moderation log card, in its block's style (heading, medium, small or a colour).
Label {
    id: line
    objectName: "cardLine"
    required property var block
    text: ShownText.line(line.block.text)
    clip: true
    textFormat: Text.PlainText
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    font.pixelSize: line.block.style === "heading" ? 15 : line.block.style === "small" ? 12 : 14
    font.bold: line.block.style === "heading"
    font.weight: line.block.style === "heading" ? Font.Bold : line.block.style === "medium" ? Font.Medium : Font.Normal
    color: {
        switch (line.block.style) {
        case "small": return Theme.secondaryText
        case "grey": return Theme.greyInk
        case "red": return Theme.redInk
        case "orange": return Theme.orangeInk
        }
        return Theme.onSurface
    }
}
