import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A new invite link with a copy action.
Item {
    id: dialog
    objectName: "inviteLinkDialog"
    property var screenState: null
    property string link
    implicitWidth: 460
    implicitHeight: column.implicitHeight + 40
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label { text: "Davet Linki"; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        Label { text: "Topluluk davet linki oluşturuldu:"; color: Theme.onSurface }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: linkText.implicitHeight + 20
            radius: 8
            color: Theme.dark ? "#303030" : "#eeeeee"
            TextEdit { id: linkText; objectName: "inviteLinkText"; anchors.fill: parent; anchors.margins: 10; readOnly: true; selectByMouse: true
                text: dialog.link; textFormat: TextEdit.PlainText; font.family: "monospace"; color: Theme.onSurface; wrapMode: TextEdit.WrapAnywhere }
        }
        Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Bu link 7 gün geçerlidir ve 50 kişi katılabilir."; font.pixelSize: 12; color: Theme.secondaryText }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "copyButton"; text: "Kopyala"; onClicked: dialog.screenState.settings.copyText(dialog.link, "Link kopyalandı!") }
            TextButton { objectName: "okButton"; text: "Tamam"; onClicked: OverlayHost.finish(dialog, null) }
        }
    }
}
