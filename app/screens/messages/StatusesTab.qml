pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// "ANLIK": the own-status row, then the empty state or the recent statuses of other people.
Item {
    id: tab
    objectName: "statusesTab"
    property StatusStrip statuses

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The own row, reached with Tab, marked and chosen with Enter or Space, and at its right end,
        // beside it (a control in a control is no Tab stop of its own), the camera button.
        Item {
            Layout.fillWidth: true
            implicitHeight: 80
            SheetRow {
                id: ownRow
                objectName: "ownStatusRow"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: cameraButton.left
                onClicked: tab.statuses.ownStatusRowTapped()
                contentItem: RowLayout {
                    spacing: 16
                    Item {
                        width: 60; height: 60
                        Rectangle {
                            anchors.fill: parent
                            radius: 30
                            color: "transparent"
                            border.color: Theme.blue
                            border.width: 2
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 4
                                radius: width / 2
                                color: Theme.primaryContainer
                                Label {
                                    anchors.centerIn: parent
                                    text: "B"
                                    font.bold: true
                                    font.pixelSize: 22
                                    color: Theme.onPrimaryContainer
                                }
                            }
                        }
                        Rectangle {
                            width: 20; height: 20; radius: 10
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            color: Theme.blueFill
                            border.color: Theme.surface
                            border.width: 2
                            MaterialIcon { anchors.centerIn: parent; name: "add"; size: 14; color: "white" }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { Layout.fillWidth: true; text: "Anlığım"; font.bold: true; font.pixelSize: 16; color: Theme.onSurface }
                        Label {
                            objectName: "ownStatusSubtitle"
                            Layout.fillWidth: true
                            text: tab.statuses.hasOwnStatus ? "Dokunarak görüntüle" : "Dokunarak ekle"
                            color: Theme.secondaryText
                        }
                    }
                }
            }
            ToolButton {
                id: cameraButton
                objectName: "statusCameraButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                contentItem: MaterialIcon { name: "photo_camera"; color: Theme.primary }
                onClicked: tab.statuses._showAddStatusDialog()
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }

        // Empty state
        Item {
            objectName: "statusEmptyState"
            visible: tab.statuses.statusesEmpty
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 120; height: 120; radius: 60
                    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.1)
                    MaterialIcon { anchors.centerIn: parent; name: "auto_awesome"; size: 60; color: Theme.primary }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Anlık Paylaşımlar"
                    font.pixelSize: 22
                    font.bold: true
                    color: Theme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Arkadaşlarınızla fotoğraf, video ve metin paylaşın.\n24 saat sonra otomatik olarak silinir."
                    color: Theme.secondaryText
                }
                FilledButton {
                    objectName: "firstStatusButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "İlk Anlığını Paylaş"
                    iconName: "add_circle"
                    onClicked: tab.statuses._showAddStatusDialog()
                }
            }
        }

        // Recent statuses
        Rectangle {
            visible: !tab.statuses.statusesEmpty
            Layout.fillWidth: true
            implicitHeight: 36
            color: Theme.surfaceVariant
            Label {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                text: "Son Güncellemeler"
                font.bold: true
                color: Theme.onSurfaceVariant
            }
        }
        ListView {
            id: recent
            objectName: "recentStatuses"
            visible: !tab.statuses.statusesEmpty
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: tab.statuses.recentStatuses
            delegate: SheetRow {
                id: statusTile
                required property var record
                readonly property color bg: record.backgroundColor !== undefined ? record.backgroundColor : Theme.primaryContainer
                width: recent.width
                implicitHeight: 84
                onClicked: tab.statuses._showStatusViewer(statusTile.record.token)
                contentItem: RowLayout {
                    spacing: 16
                    Item {
                        width: 60; height: 60
                        Rectangle {
                            anchors.fill: parent
                            radius: 30
                            color: "transparent"
                            border.width: 2
                            border.color: statusTile.record.hasNewStatus === true ? Theme.green : Theme.grey
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: 3
                                radius: width / 2
                                color: statusTile.bg
                                Label {
                                    anchors.centerIn: parent
                                    text: statusTile.record.avatar || ""
                                    textFormat: Text.PlainText
                                    font.bold: true
                                    color: statusTile.record.textColor !== undefined ? statusTile.record.textColor : Theme.onPrimaryContainer
                                }
                            }
                        }
                        Rectangle {
                            width: 20; height: 20; radius: 10
                            anchors.right: parent.right
                            anchors.top: parent.top
                            color: statusTile.record.contentType === "image" ? Theme.greenFill
                                   : statusTile.record.contentType === "video" ? Theme.redFill : Theme.blueFill
                            MaterialIcon {
                                anchors.centerIn: parent
                                size: 12
                                color: "white"
                                name: statusTile.record.contentType === "image" ? "image"
                                      : statusTile.record.contentType === "video" ? "videocam" : "text_fields"
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: ShownText.line(statusTile.record.name || "")
                            textFormat: Text.PlainText
                            font.bold: true
                            color: Theme.onSurface
                        }
                        Label {
                            visible: statusTile.record.content !== undefined && statusTile.record.content !== null
                            Layout.fillWidth: true
                            text: ShownText.line(statusTile.record.content || "")
                            textFormat: Text.PlainText
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            color: Theme.onSurfaceVariant
                        }
                        RowLayout {
                            spacing: 4
                            MaterialIcon { name: "schedule"; size: 14; color: Theme.secondaryText }
                            Label { Layout.fillWidth: true; text: statusTile.record.time || ""; textFormat: Text.PlainText; color: Theme.secondaryText }
                        }
                    }
                    Rectangle {
                        visible: statusTile.record.contentType !== "text"
                        width: 50; height: 50; radius: 8
                        color: statusTile.record.backgroundColor !== undefined
                               ? Qt.rgba(statusTile.bg.r, statusTile.bg.g, statusTile.bg.b, 0.3) : "#E0E0E0"
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: statusTile.record.contentType === "image" ? "image" : "play_arrow"
                            color: statusTile.record.backgroundColor !== undefined ? statusTile.bg : Theme.primary
                        }
                    }
                }
            }
        }
    }
}
