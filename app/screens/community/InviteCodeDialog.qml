import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A secret community was created: its invite code, shown once, with a copy action.
Item {
    id: dialog
    objectName: "inviteCodeDialog"
    // Enter, with no button of its own focused, answers as this button does.
    DialogScope.defaultButton: okButton
    property var screenState: null
    property string communityName
    property string code
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 40
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        RowLayout {
            MaterialIcon { name: "check_circle"; color: Theme.greenInk }
            Label { text: "Topluluk Oluşturuldu!"; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        }
        Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: dialog.communityName + " başarıyla oluşturuldu!"; textFormat: Text.PlainText; color: Theme.onSurface }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight + 24
            radius: 10
            color: Theme.primaryContainer
            ColumnLayout {
                id: box
                anchors.fill: parent
                anchors.margins: 12
                Label { text: "Davet Kodu"; font.pixelSize: 12; color: Theme.onPrimaryContainer }
                Label { objectName: "inviteCodeText"; text: dialog.code; font.family: "monospace"; font.bold: true; font.pixelSize: 20; color: Theme.onPrimaryContainer }
                Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Bu kodu arkadaşlarınızla paylaşarak topluluğa davet edebilirsiniz."; font.pixelSize: 12; color: Theme.onPrimaryContainer }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "copyButton"; text: "Kopyala"; onClicked: dialog.screenState.rail.copyInviteCode(dialog.code) }
            TextButton { id: okButton; objectName: "okButton"; text: "Tamam"; onClicked: OverlayHost.finish(dialog, null) }
        }
    }
}
