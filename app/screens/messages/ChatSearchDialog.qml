import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// "Mesajlarda Ara": both actions only close the dialog.
Item {
    id: dialog
    objectName: "searchDialog"
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label {
            text: "Mesajlarda Ara"
            font.pixelSize: 22
            color: Theme.onSurface
        }
        TextField {
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: "Aranacak kelimeyi yazın..."
            // Enter does what "Ara" does.
            onAccepted: OverlayHost.finish(dialog)
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton {
                objectName: "cancelButton"
                text: "İptal"
                onClicked: OverlayHost.finish(dialog)
            }
            TextButton {
                objectName: "searchButton"
                text: "Ara"
                onClicked: OverlayHost.finish(dialog)
            }
        }
    }
}
