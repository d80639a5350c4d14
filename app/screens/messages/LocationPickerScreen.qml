pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The location picker: the current-location card, the map area, the nearby places and the
// selected point with "Gönder". The state object does the work.
Rectangle {
    id: screen
    objectName: "locationPickerScreen"
    color: Theme.surface

    LocationPickerScreenState { id: pickerState; objectName: "pickerState" }
    Component.onCompleted: pickerState.start()

    AppBar {
        id: appBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Konum Paylaş"
        // The messages area's bar colour: white text needs the deep shade of the primary colour
        // in the dark theme.
        backgroundColor: Theme.dark ? Theme.primaryContainer : Theme.primary
        foregroundColor: "white"
        ToolButton {
            objectName: "searchButton"
            contentItem: MaterialIcon { name: "search"; color: appBar.foregroundColor }
            onClicked: pickerState.search()
        }
    }

    ProgressIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        visible: pickerState.isLoading
    }

    // A short window scrolls the body rather than squeezing the map to a strip.
    Flickable {
        id: bodyFlick
        objectName: "pickerBodyFlick"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: !pickerState.isLoading
        clip: true
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        // In the right margin, beside the cards rather than over them.
        ScrollBar.vertical: ScrollBar {
            objectName: "pickerBodyScrollBar"
            parent: screen
            anchors.top: bodyFlick.top
            anchors.bottom: bodyFlick.bottom
            anchors.left: bodyFlick.right
            anchors.leftMargin: 2
            width: 12
            visible: bodyFlick.visible && bodyFlick.contentHeight > bodyFlick.height
            policy: ScrollBar.AlwaysOn
        }

        ColumnLayout {
            id: body
            objectName: "pickerBody"
            // Through the parents (the flickable's content item, then the flickable): while the
            // page is torn down the flickable's id may already be gone.
            width: parent?.width ?? 0
            height: Math.max(parent?.parent?.height ?? 0, implicitHeight)
            spacing: 12

            // 1. Current-location card
            SheetRow {
                objectName: "currentLocationCard"
                focusPolicy: Qt.StrongFocus
                Layout.fillWidth: true
                implicitHeight: Math.max(72, implicitContentHeight + topPadding + bottomPadding)
                padding: 12
                background: Rectangle {
                    radius: 12
                    color: Theme.surfaceVariant
                    border.width: 1
                    border.color: Theme.outlineVariant
                }
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        implicitWidth: 44
                        implicitHeight: 44
                        radius: 10
                        color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.15)
                        MaterialIcon { anchors.centerIn: parent; name: "my_location"; color: Theme.greenInk }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        // In a narrow window the title wraps rather than running into the arrow.
                        Label {
                            objectName: "currentLocationTitle"
                            Layout.fillWidth: true
                            text: "Mevcut konumunu paylaş"
                            wrapMode: Text.WordWrap
                            font.pixelSize: 16
                            font.bold: true
                            color: Theme.onSurface
                        }
                        Label { objectName: "currentLocationSubtitle"; Layout.fillWidth: true; text: "Anlık konumunuz"; wrapMode: Text.WordWrap; font.pixelSize: 13; color: Theme.secondaryText }
                    }
                    MaterialIcon { objectName: "currentLocationArrow"; name: "arrow_forward_ios"; size: 18; color: Theme.greyInk }
                }
                onClicked: pickerState.shareCurrentLocation()
            }

            // 2. The map. This build has no interactive map: the component shows its notice.
            Rectangle {
                id: mapArea
                objectName: "mapArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // Never squeezed below a usable map.
                Layout.minimumHeight: 200
                radius: 12
                color: Theme.dark ? "#2A2A2A" : "#F5F5F5"
                border.width: 1
                border.color: Theme.dark ? "#555555" : "#E0E0E0"
                clip: true
                ColumnLayout {
                    anchors.centerIn: parent
                    width: parent.width - 32
                    spacing: 8
                    MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "map"; size: 40; color: Theme.greyInk }
                    Label {
                        objectName: "mapNotice"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "Etkileşimli harita bu platformda desteklenmiyor"
                        color: Theme.readableShade(Theme.grey, mapArea.color)
                    }
                }
            }

            // 3. Nearby places
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: "Yakınlardaki yerler"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.onSurface
                }
                ListView {
                    objectName: "nearbyPlaces"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(contentHeight, 200 - 32)
                    clip: true
                    spacing: 6
                    model: pickerState.nearbyPlaces
                    ScrollBar.vertical: ScrollBar { id: placesScrollBar; objectName: "nearbyScrollBar" }
                    delegate: SheetRow {
                        id: place
                        focusPolicy: Qt.StrongFocus
                        required property var modelData
                        required property int index
                        objectName: "nearbyPlace" + index
                        // The scroll bar has a lane of its own beside the cards.
                        width: ListView.view.width - placesScrollBar.width - 4
                        implicitHeight: 60
                        padding: 8
                        background: Rectangle {
                            radius: 10
                            color: Theme.surfaceVariant
                        }
                        contentItem: RowLayout {
                            spacing: 12
                            Rectangle {
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: 10
                                color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.15)
                                MaterialIcon { anchors.centerIn: parent; name: place.modelData.icon; color: Theme.blueInk }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label { Layout.fillWidth: true; text: ShownText.line(place.modelData.name); font.pixelSize: 15; color: Theme.onSurface }
                                Label { objectName: "placeAddress"; Layout.fillWidth: true; text: ShownText.line(place.modelData.address); font.pixelSize: 12; color: Theme.secondaryText }
                            }
                        }
                        onClicked: pickerState.selectNearbyPlace(place.index)
                    }
                }
            }

            // 4. Selected point and "Gönder"
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 56
                    radius: 12
                    color: Theme.surfaceVariant
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 10
                        MaterialIcon { name: "location_on"; color: Theme.redInk }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label { objectName: "selectedLocationTitle"; Layout.fillWidth: true; text: "Seçilen Konum"; font.pixelSize: 12; color: Theme.secondaryText }
                            Label {
                                objectName: "selectedLocationText"
                                Layout.fillWidth: true
                                text: pickerState.selectedLocationText
                                font.pixelSize: 15
                                font.bold: true
                                color: Theme.onSurface
                            }
                        }
                    }
                }
                AbstractButton {
                    id: sendButton
                    objectName: "sendLocationButton"
                    implicitHeight: 48
                    implicitWidth: implicitContentWidth + 40
                    background: Rectangle {
                        radius: height / 2
                        color: sendButton.pressed ? Qt.darker(Theme.primary, 1.2) : Theme.primary
                    }
                    // As wide as its row, measured without an id so that the content stays deferred.
                    contentItem: Item {
                        implicitWidth: children[0].implicitWidth
                        RowLayout {
                            anchors.centerIn: parent
                            spacing: 8
                            MaterialIcon { name: "send"; size: 20; color: Theme.onPrimary }
                            Label { text: "Gönder"; color: Theme.onPrimary; font.pixelSize: 15; font.bold: true }
                        }
                    }
                    onClicked: pickerState.send()
                }
            }
        }
    }
}
