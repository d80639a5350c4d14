pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The community menu of the channel column; answers "settings", "members" or "leave".
Item {
    id: sheet
    objectName: "serverMenuSheet"
    property var screenState: null
    implicitHeight: column.implicitHeight + 24
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0
        Repeater {
            model: [{ value: "settings", icon: "settings", title: "Topluluk Ayarları" },
                    { value: "members", icon: "people", title: "Üyeleri Yönet" },
                    { value: "leave", icon: "exit_to_app", title: "Topluluktan Ayrıl" }]
            delegate: SheetRow {
                id: entry
                required property var modelData
                objectName: "menu_" + modelData.value
                Layout.fillWidth: true
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon { name: entry.modelData.icon; color: entry.modelData.value === "leave" ? Theme.redInk : Theme.onSurface }
                    Label { Layout.fillWidth: true; text: entry.modelData.title; color: entry.modelData.value === "leave" ? Theme.redInk : Theme.onSurface }
                }
                onClicked: OverlayHost.finish(sheet, modelData.value)
            }
        }
    }
}
