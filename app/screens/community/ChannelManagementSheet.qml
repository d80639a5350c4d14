pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Reorder and delete the selected community's channels. The rows follow the community's live list.
Item {
    id: sheet
    objectName: "channelManagementSheet"
    property var screenState: null
    readonly property var channels: screenState ? screenState.channels : null
    readonly property var rows: channels ? channels.managementChannels : null
    readonly property int rowHeight: 60
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            MaterialIcon { name: "reorder"; color: Theme.primary }
            Label { Layout.fillWidth: true; text: "Kanal Yönetimi"; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
            ToolButton { objectName: "closeSheet"; onClicked: OverlayHost.finish(sheet, null)
                contentItem: MaterialIcon { name: "close"; color: Theme.onSurface } }
        }
        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            interactive: false
            // No current row: the list would hand the keyboard to it whenever the rows move.
            currentIndex: -1
            model: sheet.rows
            delegate: Item {
                id: row
                required property var record
                required property int index
                width: ListView.view.width
                height: sheet.rowHeight
                z: drag.active ? 2 : 1
                Rectangle {
                    objectName: "manageRow_" + row.record.id
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: 8
                    color: drag.active ? Theme.primaryContainer : Theme.surfaceVariant
                    transform: Translate { y: drag.active ? drag.translation.y : 0 }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        spacing: 12
                        MaterialIcon { name: row.record.icon; color: Theme.secondaryText }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label { text: row.record.name; textFormat: Text.PlainText; color: Theme.onSurface; elide: Text.ElideRight; Layout.fillWidth: true }
                            Label { text: row.record.subtitle; font.pixelSize: 12; color: Theme.secondaryText }
                        }
                        // Dragged with the pointer, or reached with Tab and moved a place up or
                        // down with the arrow keys.
                        Control {
                            objectName: "dragHandle_" + row.record.id
                            focusPolicy: Qt.StrongFocus
                            padding: 6
                            contentItem: MaterialIcon { name: "drag_handle"; color: Theme.secondaryText }
                            Keys.onUpPressed: {
                                if (row.index > 0)
                                    sheet.channels.moveChannel(row.index, row.index - 1)
                            }
                            Keys.onDownPressed: {
                                if (row.index < sheet.rows.count - 1)
                                    sheet.channels.moveChannel(row.index, row.index + 2)
                            }
                            DragHandler {
                                id: drag
                                target: null
                                xAxis.enabled: false
                                onActiveChanged: {
                                    if (active)
                                        return
                                    const slots = Math.round(translation.y / sheet.rowHeight)
                                    const last = sheet.rows.count - 1
                                    const finalPosition = Math.max(0, Math.min(last, row.index + slots))
                                    if (finalPosition !== row.index)
                                        sheet.channels.moveChannel(row.index, finalPosition > row.index ? finalPosition + 1 : finalPosition)
                                }
                            }
                        }
                        ToolButton {
                            objectName: "deleteChannel_" + row.record.id
                            contentItem: MaterialIcon { name: "delete"; color: Theme.redInk }
                            onClicked: sheet.channels.deleteChannel(row.record.id)
                        }
                    }
                }
            }
        }
    }
}
