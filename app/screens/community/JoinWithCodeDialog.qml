import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The invite code field, formatted as groups of four while typing; answers the trimmed code.
Item {
    id: dialog
    objectName: "joinWithCodeDialog"
    property var screenState: null
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 40

    function join() {
        if (codeField.text.trim().length > 0)
            OverlayHost.finish(dialog, codeField.text.trim())
    }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label { text: "Davet Koduyla Katıl"; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        Label { text: "Davet Kodu"; font.pixelSize: 12; color: Theme.secondaryText }
        TextField {
            id: codeField
            objectName: "inviteCodeField"
            Layout.fillWidth: true
            placeholderText: "QWRT-MNZX-PLKV"
            leftPadding: 40
            MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: "vpn_key"; color: Theme.secondaryText }
            // Groups of four as typed, the cursor staying after what was typed.
            FieldRule.rewrite: code => dialog.screenState.rail.formatCodeField(code)
            onAccepted: dialog.join()
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: noteRow.implicitHeight + 16
            radius: 8
            color: Theme.primaryContainer
            RowLayout {
                id: noteRow
                anchors.fill: parent
                anchors.margins: 8
                MaterialIcon { name: "info"; size: 18; color: Theme.onPrimaryContainer }
                Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Davet kodunu topluluğun yöneticisinden alabilirsiniz."; font.pixelSize: 12; color: Theme.onPrimaryContainer }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton {
                objectName: "joinButton"
                text: "Katıl"
                onClicked: dialog.join()
            }
        }
    }
}
