import QtQuick
import QtQuick.Controls
import Tolvix

// Dialog content for the overlay tests: answers its own text field's text.
Item {
    id: dialog
    property string question: "Adınız?"
    implicitWidth: 320
    implicitHeight: 160
    Column {
        anchors.centerIn: parent
        spacing: 8
        Label { text: dialog.question; textFormat: Text.PlainText }
        TextField { id: field; objectName: "answerField"; width: 200 }
        TextButton { objectName: "answerButton"; text: "Gönder"; onClicked: OverlayHost.finish(dialog, field.text) }
    }
}
