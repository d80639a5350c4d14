import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// A voice message: play mark, track and duration.
MessageBubble {
    id: row
    required property string duration
    contentWidth: audioRow.implicitWidth
    contentHeight: audioRow.height

    RowLayout {
        id: audioRow
        width: parent.width
        implicitWidth: 220
        spacing: 8
        MaterialIcon { name: "play_arrow"; color: row.contentColor }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 2
            color: row.contentColor
            opacity: 0.6
        }
        Label {
            text: row.duration.length > 0 ? row.duration : "0:15"
            textFormat: Text.PlainText
            color: row.contentColor
        }
    }
}
