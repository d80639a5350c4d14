import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The preview of a long text being typed, above the input row.
Rectangle {
    id: panel
    objectName: "textPreview"
    property bool shown: false
    property string previewText
    // Shown from its first frame on: the scale grows from 0 on the first showing too.
    property bool built: false
    Component.onCompleted: built = true
    implicitHeight: previewColumn.implicitHeight + 16
    radius: 12
    color: Theme.primaryContainer
    scale: built && shown ? 1 : 0
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    ColumnLayout {
        id: previewColumn
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4
        RowLayout {
            spacing: 6
            MaterialIcon { name: "preview"; size: 16; color: Theme.onPrimaryContainer }
            Label {
                text: "Mesaj Önizlemesi"
                font.pixelSize: 12
                font.bold: true
                color: Theme.onPrimaryContainer
            }
        }
        Label {
            objectName: "previewText"
            Layout.fillWidth: true
            text: panel.previewText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.onPrimaryContainer
        }
    }
}
