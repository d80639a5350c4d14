pragma ComponentBehavior: Bound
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
    // The label column: 100 wide, wider when a label would not fit on one line there (a label
    // broken in two reads as two fields), at most a third of the dialog.
    readonly property real labelWidth: {
        let widest = 0
        for (const row of rows)
            widest = Math.max(widest, labelMetrics.advanceWidth(row.label))
        return Math.min(Math.max(100, Math.ceil(widest) + 2), Math.max(100, (width - 48) / 3))
    }

    Label { id: labelProbe; visible: false; font.bold: true }
    FontMetrics { id: labelMetrics; font: labelProbe.font }

    implicitWidth: 440
    DialogScope.defaultButton: closeButton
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
                    id: detailRow
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "detailLabel"
                        // Fixed: a long value (an unbroken UID) would otherwise take some of the
                        // column and start left of the other values.
                        Layout.minimumWidth: dialog.labelWidth
                        Layout.preferredWidth: dialog.labelWidth
                        Layout.maximumWidth: dialog.labelWidth
                        Layout.alignment: Qt.AlignTop
                        text: detailRow.modelData.label
                        font.bold: true
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                    }
                    Label {
                        objectName: "detailValue"
                        Layout.fillWidth: true
                        text: ShownText.block(detailRow.modelData.value)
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
