pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Tolvix

// A location message: the static map image of the point under shades, a "Maps" badge and a
// "Konum" bar; the drawn street map with pins where the image cannot be loaded. A tap opens the
// map search page.
Item {
    id: card
    objectName: "locationCard"
    property var chatState
    property double latitude
    property double longitude
    property real availableWidth: 320
    property var addresses: ({})
    // What the card sits on (the bubble's fill): its rounded corners are cut out in this colour,
    // which every renderer draws, where a mask needs shaders.
    property color cornerColor: "transparent"
    readonly property real cornerRadius: 12
    // The map provider answers a failed fetch with an empty image (it logs the failure itself).
    readonly property bool mapFailed: mapImage.status === Image.Error
        || (mapImage.status === Image.Ready && mapImage.implicitWidth === 0)
    implicitWidth: Math.max(280, Math.min(320, availableWidth))
    implicitHeight: implicitWidth >= 320 ? 220 : 200

    // Once the point is set: when the card is made, and when a list hands it another message.
    function showPoint() {
        addresses = chatState ? chatState.mapCard(latitude, longitude) : ({})
    }
    Component.onCompleted: showPoint()

    Item {
        id: layers
        anchors.fill: parent
        clip: true

        Rectangle {
            anchors.fill: parent
            color: "#E0E0E0"
        }

        // The drawn map, where the image failed.
        Item {
            objectName: "drawnMap"
            anchors.fill: parent
            visible: card.mapFailed
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#E3EAF2" }
                    GradientStop { position: 1; color: "#CBD5E1" }
                }
                rotation: 0
            }
            RealisticMap { anchors.fill: parent }
            MaterialIcon {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -16
                name: "location_on"
                size: 40
                color: Theme.red
            }
            Repeater {
                model: [Qt.point(0.15, 0.2), Qt.point(0.82, 0.25), Qt.point(0.2, 0.72)]
                MaterialIcon {
                    required property point modelData
                    x: modelData.x * card.width - size / 2
                    y: modelData.y * card.height - size
                    name: "location_on"
                    size: 16
                    color: "#757575"
                }
            }
        }

        Image {
            id: mapImage
            objectName: "mapImage"
            anchors.fill: parent
            source: card.addresses.source || ""
            sourceSize.width: 320
            sourceSize.height: 220
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready && !card.mapFailed
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: parent.height * 0.35
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.25) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height * 0.4
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.4) }
            }
        }

        Rectangle {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            height: 24
            width: badgeRow.implicitWidth + 12
            radius: 12
            color: "white"
            RowLayout {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 3
                MaterialIcon { name: "map"; size: 14; color: Theme.blue }
                Label { text: "Maps"; font.pixelSize: 11; color: "#212121" }
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            height: 36
            radius: 10
            color: "white"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                MaterialIcon { name: "location_on"; size: 18; color: Theme.red }
                Label { text: "Konum"; font.bold: true; color: "#212121" }
                Item { Layout.fillWidth: true }
                MaterialIcon { name: "open_in_new"; size: 16; color: "#616161" }
            }
        }
    }

    // The four corners outside the rounded outline, filled in cornerColor.
    Shape {
        objectName: "locationCardCorners"
        anchors.fill: parent
        visible: card.cornerColor.a > 0
        ShapePath {
            fillColor: card.cornerColor
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            startX: 0; startY: 0
            PathLine { x: card.width; y: 0 }
            PathLine { x: card.width; y: card.height }
            PathLine { x: 0; y: card.height }
            PathLine { x: 0; y: 0 }
            PathMove { x: card.cornerRadius; y: 0 }
            PathLine { x: card.width - card.cornerRadius; y: 0 }
            PathArc { x: card.width; y: card.cornerRadius; radiusX: card.cornerRadius; radiusY: card.cornerRadius }
            PathLine { x: card.width; y: card.height - card.cornerRadius }
            PathArc { x: card.width - card.cornerRadius; y: card.height; radiusX: card.cornerRadius; radiusY: card.cornerRadius }
            PathLine { x: card.cornerRadius; y: card.height }
            PathArc { x: 0; y: card.height - card.cornerRadius; radiusX: card.cornerRadius; radiusY: card.cornerRadius }
            PathLine { x: 0; y: card.cornerRadius }
            PathArc { x: card.cornerRadius; y: 0; radiusX: card.cornerRadius; radiusY: card.cornerRadius }
        }
    }

    MouseArea {
        objectName: "locationCardTap"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (card.chatState) card.chatState.openMapSearch(card.latitude, card.longitude)
    }
}
