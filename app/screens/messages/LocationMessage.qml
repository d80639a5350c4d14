import QtQuick
import Tolvix

// A location message: the map card of its point.
MessageBubble {
    id: row
    required property double latitude
    required property double longitude
    property var chatState
    contentWidth: card.implicitWidth
    contentHeight: card.height
    // A row of the list made again for another message shows that message's map.
    ListView.onReused: card.showPoint()

    LocationCard {
        id: card
        width: parent.width
        chatState: row.chatState
        latitude: row.latitude
        longitude: row.longitude
        availableWidth: row.maxContentWidth
        cornerColor: row.bubbleColor
    }
}
