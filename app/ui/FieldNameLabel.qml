import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The name of a field whose hint is its name: shown above it once something is typed (the hint
// is then gone), in a place kept for it so that nothing moves.
//
//   FieldNameLabel { name: reason.placeholderText; typed: reason.text.length > 0 }
//   OutlinedTextArea { id: reason; placeholderText: "Neden" }
Label {
    required property string name
    required property bool typed
    Layout.fillWidth: true
    text: name
    textFormat: Text.PlainText
    elide: Text.ElideRight
    opacity: typed ? 1 : 0
    font.pixelSize: 12
    color: Theme.primary
}
