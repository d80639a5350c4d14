import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// One conversation: avatar with online dot, name with pin and mute marks, last message or
// "yazıyor...", time with the unread pill or the double tick. A swipe to the left deletes, one to
// the right archives; both spring back so a tile never stays half gone.
SwipeDelegate {
    id: tile
    required property var record
    property ConversationList conversations
    readonly property bool unread: (record.unreadCount || 0) > 0
    objectName: "conversationTile"
    height: 76
    padding: 0
    // Reached with Tab and opened with Enter, as with a click.
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    onClicked: conversations.openConversation(record.token)
    onPressAndHold: conversations._showConversationOptions(record.token)
    swipe.onCompleted: {
        const token = record.token
        const deleting = swipe.position < 0
        swipe.close()
        if (deleting)
            conversations.swipeDelete(token)
        else
            conversations.swipeArchive(token)
    }

    // The swipe's items are the tile's children and take its size; a removed tile's items lose
    // their parent before they go.
    swipe.right: Rectangle {
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        color: Theme.redFill
        MaterialIcon {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            color: "white"
        }
    }
    swipe.left: Rectangle {
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        color: Theme.greenFill
        MaterialIcon {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            name: "archive"
            color: "white"
        }
    }

    background: Rectangle { color: tile.down ? Theme.surfaceVariant : Theme.surface }

    contentItem: RowLayout {
        spacing: 12
        Item {
            Layout.leftMargin: 16
            width: 56
            height: 56
            Rectangle {
                anchors.fill: parent
                radius: 28
                color: Theme.primaryContainer
                Label {
                    anchors.centerIn: parent
                    text: tile.record.avatar || ""
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 20
                    color: Theme.onPrimaryContainer
                }
            }
            Rectangle {
                objectName: "onlineDot"
                visible: tile.record.isOnline === true
                width: 16; height: 16; radius: 8
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                color: Theme.green
                border.color: "white"
                border.width: 2
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                spacing: 4
                MaterialIcon {
                    objectName: "pinMark"
                    visible: tile.record.isPinned === true
                    name: "push_pin"; size: 14; color: Theme.greyInk
                }
                NameText {
                    objectName: "conversationName"
                    Layout.fillWidth: true
                    plainText: tile.record.name || ""
                    font.pixelSize: 16
                    font.weight: tile.unread ? Font.Bold : Font.DemiBold
                    color: Theme.onSurface
                }
                MaterialIcon {
                    objectName: "muteMark"
                    visible: tile.record.isMuted === true
                    name: "volume_off"; size: 16; color: Theme.greyInk
                }
            }
            Label {
                objectName: "conversationSubtitle"
                Layout.fillWidth: true
                text: tile.record.isTyping === true ? "yazıyor..." : ShownText.line(tile.record.lastMessage || "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.italic: tile.record.isTyping === true
                font.weight: tile.unread && tile.record.isTyping !== true ? Font.Medium : Font.Normal
                color: tile.record.isTyping === true ? Theme.greenInk
                       : tile.unread ? Theme.onSurface : Theme.secondaryText
            }
        }
        ColumnLayout {
            Layout.rightMargin: 16
            spacing: 6
            Label {
                Layout.alignment: Qt.AlignRight
                text: tile.record.time || ""
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.bold: tile.unread
                color: tile.unread ? Theme.primary : Theme.secondaryText
            }
            Rectangle {
                objectName: "unreadPill"
                visible: tile.unread
                Layout.alignment: Qt.AlignRight
                // Sized from its count without an id, so that the content stays deferred.
                implicitWidth: Math.max(20, children[0].implicitWidth + 12)
                implicitHeight: 20
                radius: 10
                color: tile.record.isMuted === true ? Theme.greyFill : Theme.primary
                Label {
                    anchors.centerIn: parent
                    text: String(tile.record.unreadCount || 0)
                    color: "white"
                    font.bold: true
                    font.pixelSize: 12
                }
            }
            MaterialIcon {
                objectName: "doubleTick"
                visible: !tile.unread && tile.record.isTyping !== true
                Layout.alignment: Qt.AlignRight
                name: "done_all"
                size: 16
                readonly property string last: tile.record.lastMessage || ""
                color: last.indexOf("📷") >= 0 || last.indexOf("🎵") >= 0 ? Theme.blueInk : Theme.greyInk
            }
        }
    }
}
