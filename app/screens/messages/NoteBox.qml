import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A tinted note with an information icon, a bold title and a small grey text. The panel keeps the
// tint; the icon takes the shade of it that reads on the panel.
Rectangle {
    id: note
    property color tint: Theme.orange
    property string title
    property string text
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.1)
    readonly property color ink: Theme.readableShade(tint, Qt.tint(Theme.surface, color))
    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        MaterialIcon { Layout.alignment: Qt.AlignTop; name: "info"; color: note.ink }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 4
            Label { Layout.fillWidth: true; text: note.title; font.bold: true; color: Theme.onSurface }
            Label { Layout.fillWidth: true; text: note.text; wrapMode: Text.Wrap; font.pixelSize: 12; color: Theme.secondaryText }
        }
    }
}
