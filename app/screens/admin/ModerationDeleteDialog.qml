import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The delete question for a log entry: what goes (a community's name and id, or a message's text)
// and an optional reason. Answers the reason as typed; "Sil" waits while a call for the same entry
// still runs.
Item {
    id: dialog
    objectName: "moderationDeleteDialog"
    property var frame: null
    property string entryId
    property string title
    property string question
    property bool boldQuestion: true
    // Either the community box or the message content box.
    property bool showContent: false
    property string content
    property string communityName
    property string communityId
    readonly property bool busy: frame !== null && frame.runningIds.indexOf(entryId) >= 0
    implicitWidth: 440
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label { objectName: "dialogTitle"; text: dialog.title; font.pixelSize: 22; color: Theme.onSurface }
        Label {
            Layout.fillWidth: true
            text: dialog.question
            wrapMode: Text.Wrap
            font.bold: dialog.boldQuestion
            color: Theme.onSurface
        }
        Rectangle {
            objectName: "entryBox"
            Layout.fillWidth: true
            implicitHeight: boxColumn.implicitHeight + 20
            radius: 8
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
            ColumnLayout {
                id: boxColumn
                x: 10; y: 10
                width: parent.width - 20
                spacing: 4
                Label {
                    visible: dialog.showContent
                    Layout.fillWidth: true
                    text: ShownText.block(dialog.content)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.onSurface
                }
                Label {
                    visible: !dialog.showContent
                    Layout.fillWidth: true
                    text: "Topluluk: " + ShownText.line(dialog.communityName)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    font.bold: true
                    color: Theme.onSurface
                }
                Label {
                    visible: !dialog.showContent
                    Layout.fillWidth: true
                    text: "ID: " + ShownText.line(dialog.communityId)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }
        }
        FieldNameLabel { objectName: "reasonFieldName"; name: reason.placeholderText; typed: reason.text.length > 0 }
        // Two lines that grow with a longer reason and then scroll: the buttons stay on the dialog.
        GrowingTextArea {
            id: reason
            area.objectName: "reasonField"
            Layout.fillWidth: true
            minimumLines: 2
            maximumLines: 4
            placeholderText: "Silme Nedeni (İsteğe bağlı)"
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton {
                objectName: "confirmButton"
                text: "Sil"
                textColor: Theme.redInk
                enabled: !dialog.busy
                onClicked: OverlayHost.finish(dialog, reason.text)
            }
        }
    }
}
