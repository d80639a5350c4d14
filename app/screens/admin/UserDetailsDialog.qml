import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// One user's stored fields, a label column beside the values; the content scrolls.
Item {
    id: dialog
    objectName: "userDetailsDialog"
    property string title
    property var rows: []   // [{label, value}]

    implicitWidth: 440
    implicitHeight: titleLabel.implicitHeight + rowsColumn.implicitHeight + closeButton.implicitHeight + 72

    Label {
        id: titleLabel
        objectName: "dialogTitle"
        x: 24; y: 24
        width: parent.width - 48
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 22
        color: Theme.onSurface
    }

    Flickable {
        id: scroller
        anchors.top: titleLabel.bottom
        anchors.topMargin: 16
        anchors.bottom: closeButton.top
        anchors.bottomMargin: 8
        x: 24
        width: parent.width - 48
        clip: true
        contentWidth: width
        contentHeight: rowsColumn.implicitHeight
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: rowsColumn
            width: scroller.width
            spacing: 8
            Repeater {
                model: dialog.rows
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        Layout.preferredWidth: 100
                        Layout.alignment: Qt.AlignTop
                        text: modelData.label
                        font.bold: true
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                    }
                    Label {
                        objectName: "detailValue"
                        Layout.fillWidth: true
                        text: ShownText.block(modelData.value)
                        clip: true
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }

    TextButton {
        id: closeButton
        objectName: "closeButton"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        text: "Kapat"
        onClicked: OverlayHost.finish(dialog, null)
    }
}
