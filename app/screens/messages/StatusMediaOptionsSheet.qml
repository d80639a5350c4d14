pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Where a photo or video status comes from; answers "camera" or "gallery".
Item {
    id: sheet
    objectName: "statusMediaOptionsSheet"
    property string kind: "image"
    readonly property bool image: kind === "image"
    implicitHeight: column.implicitHeight + 16

    component Option: SheetRow {
        id: option
        property string glyph
        property string subtitle
        property string answer
        Layout.fillWidth: true
        implicitHeight: 64
        onClicked: OverlayHost.finish(sheet, option.answer)
        contentItem: RowLayout {
            spacing: 16
            MaterialIcon { name: option.glyph; color: sheet.image ? Theme.greenInk : Theme.redInk; Layout.leftMargin: 8 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { Layout.fillWidth: true; text: option.text; font.pixelSize: 16; color: Theme.onSurface }
                Label { Layout.fillWidth: true; text: option.subtitle; color: Theme.secondaryText }
            }
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        RowLayout {
            Layout.margins: 16
            spacing: 12
            MaterialIcon { name: sheet.image ? "image" : "videocam"; color: sheet.image ? Theme.greenInk : Theme.redInk }
            Label {
                text: sheet.image ? "Fotoğraf Anlığı" : "Video Anlığı"
                font.bold: true
                font.pixelSize: 18
                color: Theme.onSurface
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
        Option {
            objectName: "cameraOption"
            text: "Kamera"
            subtitle: sheet.image ? "Yeni fotoğraf çek" : "Yeni video çek"
            glyph: sheet.image ? "photo_camera" : "videocam"
            answer: "camera"
        }
        Option {
            objectName: "galleryOption"
            text: "Galeri"
            subtitle: sheet.image ? "Var olan fotoğraflardan seç" : "Var olan videolardan seç"
            glyph: sheet.image ? "photo_library" : "video_library"
            answer: "gallery"
        }
    }
}
