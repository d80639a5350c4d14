import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A new channel's name; answers the trimmed name.
Item {
    id: dialog
    objectName: "addChannelDialog"
    property var screenState: null
    property string channelType: "text"
    readonly property string kind: channelType === "text" ? "Metin" : "Sesli"
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 40
    function confirm() {
        if (nameField.text.trim().length > 0)
            OverlayHost.finish(dialog, nameField.text.trim())
    }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label { text: dialog.kind + " Kanal Ekle"; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        TextField {
            id: nameField
            objectName: "channelNameField"
            Layout.fillWidth: true
            placeholderText: "Kanal adı"
            leftPadding: 40
            MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: dialog.channelType === "text" ? "tag" : "volume_up"; color: Theme.secondaryText }
            onAccepted: dialog.confirm()
        }
        Label { text: "Kanal türü: " + dialog.kind; font.pixelSize: 12; color: Theme.secondaryText }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton { objectName: "createButton"; text: "Oluştur"; onClicked: dialog.confirm() }
        }
    }
}
