pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// "Dil Seçin": one radio row per language; choosing one answers it.
Item {
    id: dialog
    objectName: "profileLanguageDialog"
    property string selected
    // Enter keeps the language chosen.
    DialogScope.defaultButton: languages.checkedButton
    ButtonGroup { id: languages }
    implicitWidth: 360
    implicitHeight: column.implicitHeight + 48
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 4
        Label { text: "Dil Seçin"; font.pixelSize: 22; color: Theme.onSurface; Layout.bottomMargin: 8 }
        Repeater {
            model: ["Türkçe", "English", "Deutsch", "Français"]
            RadioButton {
                required property string modelData
                text: modelData
                checked: modelData === dialog.selected
                ButtonGroup.group: languages
                onClicked: OverlayHost.finish(dialog, modelData)
            }
        }
    }
}
