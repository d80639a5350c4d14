import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Confirms leaving a community; answers true for "Ayrıl".
Item {
    id: dialog
    objectName: "leaveCommunityDialog"
    // Enter, with no button of its own focused, answers as this button does.
    DialogScope.defaultButton: leaveButton
    property var screenState: null
    property string communityName
    implicitWidth: 460
    implicitHeight: column.implicitHeight + 40
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        Label { text: "Topluluktan Ayrıl"; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; textFormat: Text.PlainText; color: Theme.onSurface
            text: dialog.communityName + " toplululuğundan ayrılmak istediğinizden emin misiniz?" }
        Label { text: "Bu işlem:"; font.bold: true; color: Theme.onSurface }
        Repeater {
            model: ["• Tüm mesaj geçmişinizi korur", "• Sesli kanallardan çıkarır", "• Topluluk erişiminizi kaldırır", "• Yeniden katılabilirsiniz"]
            delegate: Label { required property var modelData; text: modelData; font.pixelSize: 12; color: Theme.secondaryText }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, false) }
            TextButton { id: leaveButton; objectName: "leaveButton"; text: "Ayrıl"; textColor: Theme.redInk; onClicked: OverlayHost.finish(dialog, true) }
        }
    }
}
