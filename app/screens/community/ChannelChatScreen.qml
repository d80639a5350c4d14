import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The text chat of a community channel (embedded in the community screen, or a page of its own).
Rectangle {
    id: chat
    objectName: "channelChatScreen"
    property string channelName
    property bool embedded: false
    color: Theme.surface

    ChannelChatScreenState {
        id: chatState
        channelName: chat.channelName
        onScrollToEndRequested: scrollAnimation.restart()
        onEmojiChosen: emoji => {
            field.text = chatState.appendEmoji(field.text, emoji)
            chat.typeOn()
        }
    }

    function send() {
        if (chatState._sendMessage(field.text))
            field.text = ""
        chat.typeOn()
    }
    // Typing goes on in the field after a button or the emoji panel was used.
    function typeOn() {
        field.forceActiveFocus()
        field.cursorPosition = field.length
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            color: Theme.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                spacing: 8
                ToolButton {
                    visible: !chat.embedded
                    contentItem: MaterialIcon { name: "arrow_back"; color: Theme.onSurface }
                    onClicked: Navigator.pop()
                }
                MaterialIcon { name: "tag"; color: Theme.secondaryText }
                Label { objectName: "chatTitle"; Layout.fillWidth: true; text: chat.channelName; textFormat: Text.PlainText; font.bold: true; font.pixelSize: 17; elide: Text.ElideRight; color: Theme.onSurface }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
        }
        ListView {
            id: list
            objectName: "messageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: chatState.messages
            spacing: 4
            NumberAnimation { id: scrollAnimation; target: list; property: "contentY"; duration: 300; easing.type: Easing.OutCubic
                to: Math.max(0, list.contentHeight - list.height) }
            delegate: RowLayout {
                id: message
                required property var record
                width: ListView.view.width
                spacing: 10
                Item { implicitWidth: 6 }
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 6
                    implicitWidth: 36; implicitHeight: 36; radius: 18
                    color: Theme.primary
                    Label { anchors.centerIn: parent; text: message.record.userAvatar; textFormat: Text.PlainText; color: Theme.onPrimary; font.bold: true }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 2
                    RowLayout {
                        Label { text: message.record.userName; textFormat: Text.PlainText; font.bold: true; color: Theme.secondaryText }
                        Label { text: message.record.time; textFormat: Text.PlainText; font.pixelSize: 11; color: Theme.secondaryText }
                    }
                    Label { Layout.fillWidth: true; Layout.rightMargin: 12; text: message.record.text; textFormat: Text.PlainText; wrapMode: Text.Wrap; color: Theme.onSurface }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 4
            ToolButton {
                objectName: "attachButton"
                // A click leaves the keyboard in the field; Tab still reaches the button.
                focusPolicy: Qt.TabFocus
                contentItem: MaterialIcon { name: "attach_file"; color: Theme.secondaryText }
                onClicked: chatState.showAttachNotice()
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.maximumHeight: 4 * 20 + 24
                OutlinedTextArea {
                    id: field
                    objectName: "messageField"
                    placeholderText: chatState.inputHint
                    wrapMode: TextEdit.Wrap
                    background: Rectangle { radius: 20; color: "transparent"; border.width: 1; border.color: field.activeFocus ? Theme.primary : Theme.outline }
                    leftPadding: 14
                    rightPadding: 14
                    Keys.onReturnPressed: event => {
                        if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                        chat.send()
                    }
                    Keys.onEnterPressed: chat.send()
                }
            }
            ToolButton {
                objectName: "emojiButton"
                focusPolicy: Qt.TabFocus
                contentItem: MaterialIcon { name: "emoji_emotions"; color: Theme.secondaryText }
                onClicked: chatState._showEmojiPicker()
            }
            ToolButton {
                objectName: "sendButton"
                focusPolicy: Qt.TabFocus
                contentItem: MaterialIcon { name: "send"; color: Theme.primary }
                onClicked: chat.send()
            }
        }
    }
}
