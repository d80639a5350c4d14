import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The chat partner's card: name, avatar and presence.
Item {
    id: dialog
    objectName: "contactInfoDialog"
    property string contactName
    property string contactAvatar
    property bool isOnline: false
    implicitWidth: 340
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label {
            Layout.fillWidth: true
            text: ShownText.line(dialog.contactName)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 22
            color: Theme.onSurface
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 96
            implicitHeight: 96
            radius: 48
            color: Theme.primaryContainer
            Label {
                anchors.centerIn: parent
                text: dialog.contactAvatar
                textFormat: Text.PlainText
                font.pixelSize: 40
                color: Theme.onPrimaryContainer
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Durum: " + (dialog.isOnline ? "Çevrimiçi" : "Çevrimdışı")
            color: Theme.onSurfaceVariant
        }
        TextButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: "Kapat"
            onClicked: OverlayHost.finish(dialog)
        }
    }
}
