pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// "Filtreler": a type drop-down and id fields. Every change goes straight into the list's filters;
// "İptal" closes without undoing them, "Uygula" closes and loads the first page.
Item {
    id: dialog
    objectName: "moderationFilterDialog"
    property var frame: null
    property string typeLabel
    property var typeOptions: []
    property string typeValue
    property var textFields: []
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48

    function indexOfType(value) {
        if (value.length === 0)
            return -1 // no type filter: nothing is shown as chosen
        for (let i = 0; i < typeOptions.length; ++i)
            if (typeOptions[i].value === value)
                return i
        return -1
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label { text: "Filtreler"; font.pixelSize: 22; color: Theme.onSurface }
        Label { text: dialog.typeLabel; font.pixelSize: 12; color: Theme.secondaryText }
        ComboBox {
            id: typeBox
            objectName: "typeFilterBox"
            Layout.fillWidth: true
            model: dialog.typeOptions
            textRole: "label"
            valueRole: "value"
            displayText: currentIndex < 0 ? "" : currentText
            Component.onCompleted: currentIndex = dialog.indexOfType(dialog.typeValue)
            onActivated: index => dialog.frame.setFilter("type", index < 0 ? "" : dialog.typeOptions[index].value)
        }
        Repeater {
            model: dialog.textFields
            delegate: TextField {
                required property var modelData
                objectName: "filterField_" + modelData.key
                Layout.fillWidth: true
                placeholderText: modelData.label
                onTextEdited: dialog.frame.setFilter(modelData.key, text)
                // Enter applies the filters, as "Uygula" does.
                onAccepted: OverlayHost.finish(dialog, "apply")
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton { objectName: "applyButton"; text: "Uygula"; onClicked: OverlayHost.finish(dialog, "apply") }
        }
    }
}
