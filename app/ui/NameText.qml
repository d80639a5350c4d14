import QtQuick
import QtQuick.Controls.Material
import Tolvix

// A one-line text from outside (a name, a title) with its emoji in the colour font, as a bubble
// draws them: the text font has monochrome emoji of its own. A text with emoji is rich text,
// which Text does not elide: it comes already cut to the width, a joined emoji kept whole.
Label {
    id: label
    // The text as it came (ShownText.line is applied here).
    property string plainText
    // The width a text with emoji is cut to; a layout that sizes the label from its text gives the
    // width it allows here.
    property real fitWidth: width > 0 ? width : 1e9
    readonly property string shown: ShownText.line(plainText)
    readonly property string markup: EmojiText.elidedMarkup(shown, font, fitWidth)
    text: markup.length > 0 ? markup : shown
    textFormat: markup.length > 0 ? Text.RichText : Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
}
