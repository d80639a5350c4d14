import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// What a bulk message did: the text and everyone it went to.
Item {
    id: dialog
    objectName: "bulkMessageSentDialog"
    property string message
    property var recipients: []
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        RowLayout {
            spacing: 8
            MaterialIcon { name: "check_circle"; color: Theme.greenInk }
            Label { text: "Mesaj Gönderildi"; font.pixelSize: 20; color: Theme.onSurface }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Mesajınız aşağıdaki " + dialog.recipients.length + " kişiye bireysel olarak gönderildi:"
            font.weight: Font.Medium
            color: Theme.onSurface
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: quoted.implicitHeight + 16
            radius: 8
            color: Theme.surfaceVariant
            Label {
                id: quoted
                anchors.fill: parent
                anchors.margins: 8
                wrapMode: Text.Wrap
                text: "\"" + dialog.message + "\""
                textFormat: Text.PlainText
                font.italic: true
                color: Theme.onSurfaceVariant
            }
        }
        Label { text: "Alıcılar:"; font.weight: Font.Medium; color: Theme.onSurface }
        Repeater {
            model: dialog.recipients
            RowLayout {
                required property string modelData
                spacing: 6
                MaterialIcon { name: "person"; size: 16; color: Theme.greyInk }
                Label { text: ShownText.line(parent.modelData); textFormat: Text.PlainText; color: Theme.onSurface }
            }
        }
        TextButton {
            objectName: "bulkSentOk"
            Layout.alignment: Qt.AlignRight
            text: "Tamam"
            onClicked: OverlayHost.finish(dialog, true)
        }
    }
}
