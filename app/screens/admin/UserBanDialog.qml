import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A ban's reason and length. "Banla" waits for the ban's answer: the screen closes the dialog when
// it succeeds and leaves it open (with a snack bar) when it fails.
Item {
    id: dialog
    objectName: "userBanDialog"
    property var screenState: null
    property string title
    readonly property bool running: !!screenState && screenState.actionRunning

    implicitWidth: 440
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 22
            color: Theme.onSurface
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label { text: "Ban Sebebi"; font.pixelSize: 12; color: Theme.secondaryText }
            // Three lines that grow with a longer reason and then scroll, keeping the cursor in sight.
            GrowingTextArea {
                id: reason
                area.objectName: "banReasonField"
                Layout.fillWidth: true
                minimumLines: 3
                maximumLines: 5
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Label { text: "Ban Süresi"; font.pixelSize: 12; color: Theme.secondaryText }
            ComboBox {
                id: duration
                objectName: "banDurationBox"
                Layout.fillWidth: true
                textRole: "text"
                valueRole: "days"
                model: [{ text: "1 Gün", days: 1 }, { text: "7 Gün", days: 7 },
                        { text: "30 Gün", days: 30 }, { text: "Süresiz", days: 0 }]
                currentIndex: 1
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton {
                objectName: "cancelButton"
                text: "İptal"
                onClicked: OverlayHost.finish(dialog, null)
            }
            FilledButton {
                objectName: "banConfirmButton"
                text: "Banla"
                fillColor: Theme.redFill
                textColor: "white"
                enabled: !!dialog.screenState && !dialog.running
                onClicked: dialog.screenState.confirmBan(duration.currentValue, reason.text)
            }
        }
    }
}
