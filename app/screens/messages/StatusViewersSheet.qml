pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Who has seen a status: one row per view.
Rectangle {
    id: sheet
    objectName: "statusViewersSheet"
    property int viewCount: 0
    color: Theme.surface
    radius: 20

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        SheetHeader {
            Layout.fillWidth: true
            title: "Görüntüleyenler (" + sheet.viewCount + ")"
            onCloseClicked: OverlayHost.finish(sheet, undefined)
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Label {
                visible: sheet.viewCount <= 0
                anchors.centerIn: parent
                text: "Henüz görüntüleyici yok"
                color: Theme.secondaryText
            }
            ListView {
                id: list
                visible: sheet.viewCount > 0
                anchors.fill: parent
                clip: true
                model: Math.max(0, sheet.viewCount)
                delegate: ItemDelegate {
                    id: viewer
                    required property int index
                    width: list.width
                    implicitHeight: 60
                    contentItem: RowLayout {
                        spacing: 16
                        Rectangle {
                            width: 40; height: 40; radius: 20
                            color: "#BDBDBD"
                            Label { anchors.centerIn: parent; text: viewer.index + 1; color: "white"; font.bold: true }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label { Layout.fillWidth: true; text: "Görüntüleyici " + (viewer.index + 1); color: Theme.onSurface }
                            Label { Layout.fillWidth: true; text: (viewer.index + 1) + " dakika önce"; font.pixelSize: 12; color: Theme.secondaryText }
                        }
                        MaterialIcon { name: "visibility"; color: Theme.greyInk }
                    }
                }
            }
        }
    }
}
