import QtQuick
import QtQuick.Controls
import Tolvix

// Dialog content for the overlay tests: taller than a low window, with a field at its top and
// buttons at its foot.
Item {
    id: dialog
    implicitWidth: 320
    implicitHeight: 600
    TextField { objectName: "topField"; anchors.top: parent.top; anchors.topMargin: 16; anchors.horizontalCenter: parent.horizontalCenter; width: 200 }
    Label { anchors.centerIn: parent; text: "Emin misiniz?" }
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, false) }
        TextButton { objectName: "answerButton"; text: "Sil"; onClicked: OverlayHost.finish(dialog, true) }
    }
}
