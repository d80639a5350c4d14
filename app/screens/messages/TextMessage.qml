import QtQuick
import Tolvix

// A text message. Its bubble is as wide as its widest line once wrapped at the widest a bubble's
// line may be.
MessageBubble {
    id: row
    required property string text
    // The text as rich text with its emoji in colour; empty for a text without emoji.
    required property string markup
    readonly property Text body: bodyText
    contentWidth: bodyText.width
    contentHeight: bodyText.height

    Text {
        id: bodyText
        objectName: "bubbleText"
        // The width is measured apart from the item (its width never depends on its own layout,
        // and the bubble is sized from it). It wraps at word boundaries, and inside a word only
        // where the word is longer than a line.
        width: EmojiText.fittedWidth(text, textFormat === Text.RichText, font, row.maxContentWidth)
        text: row.markup.length > 0 ? row.markup : row.text
        textFormat: row.markup.length > 0 ? Text.RichText : Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        color: row.contentColor
        font.pixelSize: 15
        // Stacked combining marks draw above and below the line: they stay in the bubble.
        clip: true
    }
}
