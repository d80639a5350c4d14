pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// What can be done with one conversation; answers "pin", "mute", "archive" or "delete".
Item {
    id: sheet
    objectName: "conversationOptionsSheet"
    property bool isPinned: false
    property bool isMuted: false
    implicitHeight: column.implicitHeight + 16

    component Entry: SheetRow {
        id: entry
        property string glyph
        property string answer
        property color tint: Theme.onSurface
        Layout.fillWidth: true
        implicitHeight: 56
        onClicked: OverlayHost.finish(sheet, entry.answer)
        contentItem: RowLayout {
            spacing: 24
            MaterialIcon { name: entry.glyph; color: entry.tint; Layout.leftMargin: 8 }
            Label { text: entry.text; color: entry.tint; font.pixelSize: 16; Layout.fillWidth: true }
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        y: 8
        spacing: 0
        Entry {
            objectName: "pinOption"
            text: sheet.isPinned ? "Sabitlemeyi Kaldır" : "Sabitle"
            glyph: "push_pin"
            answer: "pin"
        }
        Entry {
            objectName: "muteOption"
            text: sheet.isMuted ? "Sesi Aç" : "Sessize Al"
            glyph: sheet.isMuted ? "volume_up" : "volume_off"
            answer: "mute"
        }
        Entry { objectName: "archiveOption"; text: "Arşivle"; glyph: "archive"; answer: "archive" }
        Entry { objectName: "deleteOption"; text: "Sil"; glyph: "delete"; answer: "delete"; tint: Theme.redInk }
    }
}
