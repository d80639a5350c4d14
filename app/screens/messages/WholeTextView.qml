import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// A long message as a whole: its pieces are laid out only as they scroll into view. Centred on its
// parent, the chat screen.
Popup {
    id: view
    objectName: "wholeTextView"
    property string text
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 32, 640) : 0
    height: parent ? parent.height - 48 : 0
    modal: true
    // It holds the keyboard while open: keys never reach the input behind it.
    focus: true
    padding: 0
    // The pieces' font: they lay their lines out in it, at the list's width.
    font.pixelSize: 15
    readonly property WholeTextPieces pieces: WholeTextPieces {
        objectName: "wholeTextModel"
        text: view.text
        font: view.font
        width: view.availableWidth - 32
    }
    background: Rectangle { radius: 16; color: Theme.surface }
    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Label {
                Layout.fillWidth: true
                text: "Mesajın tamamı"
                font.pixelSize: 17
                font.bold: true
                color: Theme.onSurface
            }
            ToolButton {
                objectName: "wholeTextClose"
                contentItem: MaterialIcon { name: "close"; color: Theme.onSurface }
                onClicked: view.close()
            }
        }
        ListView {
            objectName: "wholeTextPieces"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // 32 less than the view's width, as the pieces are laid out.
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            clip: true
            model: view.pieces
            ScrollBar.vertical: ScrollBar {}
            // Emoji in the colour font, as in the bubble.
            delegate: Label {
                objectName: "wholeTextPiece"
                required property string piece
                required property string markup
                width: ListView.view.width
                text: markup.length > 0 ? markup : piece
                textFormat: markup.length > 0 ? Text.RichText : Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onSurface
                clip: true
            }
        }
    }
}
