import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The sheets' empty list: a large icon, a line and a smaller grey line.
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
        color: Qt.rgba(empty.tint.r, empty.tint.g, empty.tint.b, 0.4)
    }
    Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: empty.title; color: Theme.onSurface }
    Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: empty.hint; font.pixelSize: 12; color: Theme.grey }
}
