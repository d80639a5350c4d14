import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// "Topluluğu Askıya Al": the community, a reason and a duration in hours (empty for a permanent
// suspension). Answers {reason, duration} as typed; "Askıya Al" waits while a call for the same
// community still runs.
Item {
    id: dialog
    objectName: "communitySuspendDialog"
    property var frame: null
    property string entryId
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
        Label { objectName: "dialogTitle"; text: "Topluluğu Askıya Al"; font.pixelSize: 22; color: Theme.onSurface; Layout.fillWidth: true; wrapMode: Text.Wrap }
        Label {
            Layout.fillWidth: true
            text: "Bu topluluğu askıya almak istediğinizden emin misiniz?"
            wrapMode: Text.Wrap
            font.bold: true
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
                    Layout.fillWidth: true
                    text: "Topluluk: " + ShownText.line(dialog.communityName)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    font.bold: true
                    color: Theme.onSurface
                }
                Label {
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
            placeholderText: "Askıya Alma Nedeni"
        }
        FieldNameLabel { objectName: "durationFieldName"; name: duration.placeholderText; typed: duration.text.length > 0 }
        TextField {
            id: duration
            objectName: "durationField"
            Layout.fillWidth: true
            placeholderText: "Süre (saat, boş bırakın kalıcı için)"
            inputMethodHints: Qt.ImhDigitsOnly
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton {
                objectName: "confirmButton"
                text: "Askıya Al"
                textColor: Theme.orangeInk
                enabled: !dialog.busy
                onClicked: OverlayHost.finish(dialog, { reason: reason.text, duration: duration.text })
            }
        }
    }
}
