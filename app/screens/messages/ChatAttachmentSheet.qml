pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Tolvix

// The chat's "Ekle" sheet: six options; the chosen option's key is the sheet's result.
Item {
    id: sheet
    objectName: "attachmentSheet"
    implicitWidth: 480
    // 16 above the card, 24 below it: the card never touches the window's bottom edge.
    implicitHeight: Math.min(card.implicitHeight + 40, (Window.window ? Window.window.height : 800) * 0.8)

    Flickable {
        anchors.fill: parent
        contentHeight: card.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Rectangle {
            id: card
            objectName: "attachmentCard"
            x: 16
            y: 16
            width: parent.width - 32
            implicitHeight: cardColumn.implicitHeight + 40
            radius: 20
            color: Theme.surface

            ColumnLayout {
                id: cardColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 20
                spacing: 16
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 40
                    implicitHeight: 4
                    radius: 2
                    color: Theme.grey
                }
                Label {
                    text: "Ekle"
                    font.pixelSize: 18
                    font.bold: true
                    color: Theme.onSurface
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 3
                    rowSpacing: 16
                    columnSpacing: 16
                    Repeater {
                        model: [
                            // Each disc in the shade of its hue under which the white icon reads.
                            { key: "camera", label: "Kamera", icon: "camera_alt", color: "#E91E63" },
                            { key: "gallery", label: "Galeri", icon: "photo_library", color: Theme.purpleFill },
                            { key: "file", label: "Dosya", icon: "description", color: Theme.blueFill },
                            { key: "location", label: "Konum", icon: "location_on", color: Theme.greenFill },
                            { key: "contact", label: "Kişi", icon: "contacts", color: Theme.orangeFill },
                            { key: "poll", label: "Anket", icon: "poll", color: Theme.tealFill }
                        ]
                        // Reached with Tab and marked then; Space or Enter chooses it, as a click does.
                        AbstractButton {
                            id: option
                            required property var modelData
                            objectName: "attach_" + modelData.key
                            Layout.fillWidth: true
                            // The icon, its label and a little air: the rows do not grow with the width.
                            implicitHeight: 92
                            focusPolicy: Qt.StrongFocus
                            Keys.onReturnPressed: option.clicked()
                            Keys.onEnterPressed: option.clicked()
                            onClicked: OverlayHost.finish(sheet, option.modelData.key)
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            FocusMark { radius: 12 }
                            Column {
                                anchors.centerIn: parent
                                spacing: 8
                                Rectangle {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 56
                                    height: 56
                                    radius: 28
                                    color: option.modelData.color
                                    MaterialIcon {
                                        anchors.centerIn: parent
                                        name: option.modelData.icon
                                        color: "white"
                                    }
                                }
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: option.modelData.label
                                    color: Theme.onSurface
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
