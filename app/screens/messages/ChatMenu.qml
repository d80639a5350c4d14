pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Tolvix

// The chat's menu under the app bar's last button.
Menu {
    id: menu
    objectName: "chatMenu"
    // The chat screen's width: the menu stays inside it.
    property real screenWidth
    signal entryChosen(string value)
    // A click beside the open menu only closes it: it starts no call and sends no quick
    // reply. The barrier that takes that click is clear, the chat beneath is not dimmed.
    modal: true
    dim: true
    T.Overlay.modal: Rectangle { color: "transparent" }
    // Kept inside the window, also where it is narrower than the menu's items.
    margins: 8
    width: Math.min(320, screenWidth - 16)
    Repeater {
        model: [
            { value: "view_contact", icon: "person", label: "Kişi bilgisi" },
            { value: "media", icon: "photo_library", label: "Medya, bağlantılar ve dökümanlar" },
            { value: "search", icon: "search", label: "Ara" },
            { value: "mute", icon: "notifications_off", label: "Sessiz" },
            { value: "wallpaper", icon: "wallpaper", label: "Duvar kağıdı" },
            { value: "clear_chat", icon: "delete_sweep", label: "Sohbeti temizle", red: true }
        ]
        MenuItem {
            id: menuEntry
            required property var modelData
            objectName: "menu_" + modelData.value
            width: parent ? parent.width : implicitWidth
            contentItem: RowLayout {
                spacing: 12
                MaterialIcon {
                    name: menuEntry.modelData.icon
                    size: 20
                    color: menuEntry.modelData.red ? Theme.redInk : Theme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    text: menuEntry.modelData.label
                    wrapMode: Text.Wrap
                    color: menuEntry.modelData.red ? Theme.redInk : Theme.onSurface
                }
            }
            onTriggered: menu.entryChosen(menuEntry.modelData.value)
        }
    }
}
