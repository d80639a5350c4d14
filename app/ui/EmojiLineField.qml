import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A one-line field that draws the emoji of its text in the colour font as they are typed: a text
// area, since only its document can be given that font, that behaves as a one-line field. Enter
// adds no line, Tab and Shift+Tab move the focus on and type nothing, and `line` holds the text
// with a pasted line break standing as a space. A text longer than the field wraps onto a further
// line (a text area does not scroll sideways), so the cursor stays in sight.
TextArea {
    id: field
    readonly property string line: text.replace(/[\r\n]+/g, " ")
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    Keys.onReturnPressed: event => event.accepted = true
    Keys.onEnterPressed: event => event.accepted = true
    Keys.onTabPressed: KeyboardFocus.moveFocus(field, true)
    Keys.onBacktabPressed: KeyboardFocus.moveFocus(field, false)
    EmojiFormatter { document: field.textDocument }
}
