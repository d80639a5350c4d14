pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A text status: up to 200 characters on one of six backgrounds. "Paylaş" answers
// {text, color} with the text trimmed; a text of blanks only shares nothing.
Item {
    id: dialog
    objectName: "textStatusDialog"
    readonly property int maxLength: 200
    property var swatches: []
    property int selected: 0
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label { text: "Metin Anlığı Oluştur"; font.pixelSize: 22; color: Theme.onSurface }
        OutlinedTextArea {
            id: field
            objectName: "statusTextField"
            Layout.fillWidth: true
            Layout.preferredHeight: 96
            placeholderText: "Düşüncelerini yazın..."
            wrapMode: TextEdit.Wrap
            // The field refuses input beyond the limit.
            FieldRule.maximumLength: dialog.maxLength
            // Emoji in the colour font, as in the chat's input.
            EmojiFormatter { document: field.textDocument }
        }
        Label {
            objectName: "statusTextCounter"
            Layout.alignment: Qt.AlignRight
            text: field.length + "/" + dialog.maxLength
            font.pixelSize: 12
            color: Theme.secondaryText
        }
        Label { text: "Arka plan rengi:"; color: Theme.onSurface }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: dialog.swatches
                // A Tab stop of its own (a click leaves the keyboard in the text); Space chooses it.
                AbstractButton {
                    id: swatch
                    required property var modelData
                    required property int index
                    readonly property color color: modelData
                    // The disc's ring, as the dialog's checks read it.
                    readonly property alias border: disc.border
                    objectName: "swatch" + index
                    width: 40; height: 40
                    focusPolicy: Qt.TabFocus
                    Rectangle {
                        id: disc
                        anchors.fill: parent
                        radius: 20
                        color: swatch.color
                        // The ring of the chosen colour, in the text colour: seen on the light and the dark surface.
                        border.color: Theme.onSurface
                        border.width: dialog.selected === swatch.index ? 3 : 0
                    }
                    FocusMark { anchors.margins: -4; radius: 24 }
                    onClicked: dialog.selected = index
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton {
                objectName: "statusCancel"
                text: "İptal"
                onClicked: OverlayHost.finish(dialog, undefined)
            }
            TextButton {
                objectName: "statusShare"
                text: "Paylaş"
                onClicked: {
                    const text = field.text.trim()
                    if (text.length === 0)
                        return
                    OverlayHost.finish(dialog, { "text": text, "color": dialog.swatches[dialog.selected] })
                }
            }
        }
    }
}
