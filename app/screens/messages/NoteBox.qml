import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A tinted note with an information icon, a bold title and a small grey text.
Rectangle {
    id: note
    property color tint: Theme.orange
    property string title
    property string text
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.1)
    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        MaterialIcon { Layout.alignment: Qt.AlignTop; name: "info"; color: note.tint }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 4
            Label { Layout.fillWidth: true; text: note.title; font.bold: true; color: Theme.onSurface }
            Label { Layout.fillWidth: true; text: note.text; wrapMode: Text.Wrap; font.pixelSize: 12; color: Theme.grey }
        }
    }
}
