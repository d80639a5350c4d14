pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Where the profile photo comes from; answers "camera", "gallery" or "remove" (only offered while
// a photo is set). Each entry closes the sheet first.
Item {
    id: sheet
    objectName: "photoSourceSheet"
    property bool hasPhoto: false
    implicitHeight: column.implicitHeight + 16

    component Entry: SheetRow {
        id: entry
        property string glyph
        property string answer
        Layout.fillWidth: true
        implicitHeight: 56
        onClicked: OverlayHost.finish(sheet, answer)
        contentItem: RowLayout {
            spacing: 24
            ProfileGlyph {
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

    ColumnLayout {
        id: column
        width: parent.width
        y: 8
        spacing: 0
        Entry {
            objectName: "cameraEntry"
            text: "Kamera"
            glyph: "camera"
            answer: "camera"
        }
        Entry {
            objectName: "galleryEntry"
            text: "Galeri"
            glyph: "gallery"
            answer: "gallery"
        }
        Entry {
            objectName: "removePhotoEntry"
            visible: sheet.hasPhoto
            text: "Fotoğrafı Kaldır"
            glyph: "delete"
            answer: "remove"
        }
    }
}
