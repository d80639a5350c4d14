import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The sheets' empty list: a large icon in tint (a shade that reads on the sheet: Theme.<hue>Ink), a
// line and a smaller grey line.
ColumnLayout {
    id: empty
    property string glyph
    property color tint
    property string title
    property string hint
    spacing: 8
    MaterialIcon {
        Layout.alignment: Qt.AlignHCenter
        name: empty.glyph
        size: 64
        color: empty.tint
    }
    Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: empty.title; color: Theme.onSurface }
    Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: empty.hint; font.pixelSize: 12; color: Theme.secondaryText }
}
