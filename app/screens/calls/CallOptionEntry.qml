import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// One entry of a call screen's options sheet: answers its sheet with `answer`.
SheetRow {
    id: entry
    property string glyph
    property string answer
    property Item sheet
    Layout.fillWidth: true
    implicitHeight: 56
    onClicked: OverlayHost.finish(sheet, answer)
    contentItem: RowLayout {
        spacing: 24
        MaterialIcon {
            name: entry.glyph
            color: Theme.onSurfaceVariant
            Layout.leftMargin: 8
        }
        Label {
            text: entry.text
            font.pixelSize: 16
            color: Theme.onSurface
            Layout.fillWidth: true
        }
    }
}
