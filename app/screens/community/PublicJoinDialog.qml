import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Joining a directory entry; answers true for "Katıl".
Item {
    id: dialog
    objectName: "publicJoinDialog"
    // Enter, with no button of its own focused, answers as this button does.
    DialogScope.defaultButton: joinButton
    property var screenState: null
    property var entry: ({})
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 40
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: dialog.entry.name + " topluluğuna katıl"; textFormat: Text.PlainText; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: dialog.entry.description; textFormat: Text.PlainText; color: Theme.onSurface }
        RowLayout {
            MaterialIcon { name: "people"; size: 18; color: Theme.secondaryText }
            Label { text: dialog.screenState.rail.memberCountText(dialog.entry.memberCount) + " üye"; color: Theme.secondaryText }
            Item { implicitWidth: 12 }
            MaterialIcon { visible: dialog.entry.isVerified === true; name: "verified"; size: 18; color: Theme.blueInk }
            Label { visible: dialog.entry.isVerified === true; text: "Doğrulanmış"; color: Theme.blueInk }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton { id: joinButton; objectName: "joinButton"; text: "Katıl"; onClicked: OverlayHost.finish(dialog, true) }
        }
    }
}
