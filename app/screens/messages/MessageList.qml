pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Qt.labs.qmlmodels
import Tolvix

// The chat's messages, oldest first, each kind of message with its delegate. The list follows its
// end (rows growing late, a picture taking its height, a row still being built) while it is at its
// end: set by a scroll to the end; whenever the person moves the list (a drag, a flick, the scroll
// bar, the wheel, a key) it follows the end again only if it is left there.
ListView {
    id: list
    objectName: "messageList"
    property var chatState
    property string contactAvatar
    // The scroll bar has a strip of its own along the right edge: never over a bubble.
    readonly property real rowWidth: width - scrollBar.width
    readonly property real maxBubbleWidth: width * 0.75
    signal wholeTextRequested(int row)

    property bool followingEnd: false
    // The position is being written here, not moved by the person.
    property bool placing: false
    // The person holds or moves the list: a drag, a flick, the wheel or the scroll bar. Rows built
    // meanwhile change the measured height, and the position may pass the end for a moment: the
    // end is not followed until the person lets go, and then only if the list was left at its end.
    readonly property bool heldByPerson: moving || scrollBar.pressed

    clip: true
    // Rows that leave sight are handed the messages coming into it instead of new rows being built:
    // reading back builds a row or two at every step, and building them missed frames. A row takes
    // all it shows from its message's roles (a location's map on ListView.reused).
    reuseItems: true
    spacing: 6
    topMargin: 8
    // A wheel or a flick stops at the first and the last message; only a drag goes past them.
    boundsBehavior: Flickable.DragOverBounds

    function endOfList() {
        return Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
    }
    function atEnd() {
        return contentY >= endOfList() - 1
    }
    // To the end in 300 ms, easing out.
    function scrollToBottom() {
        followingEnd = true
        scrollAnimation.stop()
        scrollAnimation.to = endOfList()
        scrollAnimation.start()
    }
    function keepAtEnd() {
        if (!followingEnd)
            return
        if (scrollAnimation.running) {
            scrollToBottom()
        } else {
            placing = true
            contentY = endOfList()
            placing = false
        }
    }
    function scrollBy(distance) {
        scrollAnimation.stop()
        contentY = Math.max(originY - topMargin, Math.min(endOfList(), contentY + distance))
    }
    // Reading back with the keyboard: a page for Page Up and Page Down, a step for Up and Down
    // where those have no caret to move. True when the key moved the list.
    function scrollKey(event, caretFree) {
        const page = height * 0.9
        const step = 48
        if (event.key === Qt.Key_PageUp)
            scrollBy(-page)
        else if (event.key === Qt.Key_PageDown)
            scrollBy(page)
        else if (event.key === Qt.Key_Up && caretFree)
            scrollBy(-step)
        else if (event.key === Qt.Key_Down && caretFree)
            scrollBy(step)
        else
            return false
        return true
    }

    onContentHeightChanged: keepAtEnd()
    onHeightChanged: keepAtEnd()
    onBottomMarginChanged: keepAtEnd()
    onContentYChanged: if (!placing && !scrollAnimation.running && !heldByPerson) followingEnd = atEnd()
    onHeldByPersonChanged: {
        if (heldByPerson)
            scrollAnimation.stop()
        followingEnd = !heldByPerson && atEnd()
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 300
        easing.type: Easing.OutCubic
    }

    ScrollBar.vertical: ScrollBar {
        id: scrollBar
        objectName: "messageScrollBar"
    }

    // A delegate for each kind of message and side: own rows make the delivery mark, the partner's
    // the avatar, and neither builds the other's part to hide it.
    delegate: DelegateChooser {
        role: "kind"
        DelegateChoice {
            roleValue: "text"
            DelegateChooser {
                role: "isMe"
                DelegateChoice {
                    roleValue: true
                    TextMessage {
                        id: ownText
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        sidePart: StatusMark { row: ownText; status: ownText.status }
                    }
                }
                DelegateChoice {
                    roleValue: false
                    TextMessage {
                        id: partnerText
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        sidePart: PartnerAvatar { row: partnerText; letter: list.contactAvatar }
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: "longText"
            DelegateChooser {
                role: "isMe"
                DelegateChoice {
                    roleValue: true
                    LongTextMessage {
                        id: ownLongText
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        onWholeTextRequested: row => list.wholeTextRequested(row)
                        sidePart: StatusMark { row: ownLongText; status: ownLongText.status }
                    }
                }
                DelegateChoice {
                    roleValue: false
                    LongTextMessage {
                        id: partnerLongText
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        onWholeTextRequested: row => list.wholeTextRequested(row)
                        sidePart: PartnerAvatar { row: partnerLongText; letter: list.contactAvatar }
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: "media"
            DelegateChooser {
                role: "isMe"
                DelegateChoice {
                    roleValue: true
                    MediaMessage {
                        id: ownMedia
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        sidePart: StatusMark { row: ownMedia; status: ownMedia.status }
                    }
                }
                DelegateChoice {
                    roleValue: false
                    MediaMessage {
                        id: partnerMedia
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        sidePart: PartnerAvatar { row: partnerMedia; letter: list.contactAvatar }
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: "audio"
            DelegateChooser {
                role: "isMe"
                DelegateChoice {
                    roleValue: true
                    AudioMessage {
                        id: ownAudio
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        sidePart: StatusMark { row: ownAudio; status: ownAudio.status }
                    }
                }
                DelegateChoice {
                    roleValue: false
                    AudioMessage {
                        id: partnerAudio
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        sidePart: PartnerAvatar { row: partnerAudio; letter: list.contactAvatar }
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: "file"
            DelegateChooser {
                role: "isMe"
                DelegateChoice {
                    roleValue: true
                    FileMessage {
                        id: ownFile
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        sidePart: StatusMark { row: ownFile; status: ownFile.status }
                    }
                }
                DelegateChoice {
                    roleValue: false
                    FileMessage {
                        id: partnerFile
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        sidePart: PartnerAvatar { row: partnerFile; letter: list.contactAvatar }
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: "location"
            DelegateChooser {
                role: "isMe"
                DelegateChoice {
                    roleValue: true
                    LocationMessage {
                        id: ownLocation
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        chatState: list.chatState
                        sidePart: StatusMark { row: ownLocation; status: ownLocation.status }
                    }
                }
                DelegateChoice {
                    roleValue: false
                    LocationMessage {
                        id: partnerLocation
                        width: list.rowWidth
                        maxBubbleWidth: list.maxBubbleWidth
                        chatState: list.chatState
                        sidePart: PartnerAvatar { row: partnerLocation; letter: list.contactAvatar }
                    }
                }
            }
        }
    }
}
