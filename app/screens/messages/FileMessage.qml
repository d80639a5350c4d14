import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// A file message: the file's icon and name.
MessageBubble {
    id: row
    required property string text
    contentWidth: fileRow.implicitWidth
    contentHeight: fileRow.height

    RowLayout {
        id: fileRow
        width: parent.width
        spacing: 6
        MaterialIcon { name: "insert_drive_file"; color: row.contentColor }
        Label {
            Layout.fillWidth: true
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: row.contentColor
        }
    }
}
