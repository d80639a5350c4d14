import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Asks whether the scanned desktop login may go ahead: true for "Onayla", false for "Reddet".
Item {
    id: dialog
    objectName: "qrApprovalDialog"
    property string sessionIdPreview
    property string timeText

    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48

    // A click beside the dialog does not close it, but Escape does, as a back button would; the
    // dialog takes the key before the window's back shortcut, and counts it as "Reddet".
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
    Keys.onEscapePressed: OverlayHost.finish(dialog, false)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label {
            text: "QR Giriş Onayı"
            font.pixelSize: 24
            color: Theme.onSurface
        }
        Label {
            text: "Web/Desktop cihazında giriş yapmak istiyor musunuz?"
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.onSurfaceVariant
            Layout.fillWidth: true
        }
        Rectangle {
            color: Theme.surfaceVariant
            radius: 8
            Layout.fillWidth: true
            implicitHeight: details.implicitHeight + 24
            ColumnLayout {
                id: details
                anchors.fill: parent
                anchors.margins: 12
                spacing: 4
                Label { text: "Oturum ID:"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                Label {
                    objectName: "sessionIdText"
                    text: dialog.sessionIdPreview
                    textFormat: Text.PlainText
                    font.family: "DejaVu Sans Mono"
                    color: Theme.onSurface
                }
                Label {
                    text: "Zaman:"
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    Layout.topMargin: 8
                }
                Label { objectName: "timeText"; text: dialog.timeText; color: Theme.onSurface }
            }
        }
        Label {
            text: "⚠️ Sadece güvendiğiniz cihazlarda onaylayın"
            font.pixelSize: 12
            color: Theme.error
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton {
                objectName: "rejectButton"
                text: "Reddet"
                onClicked: OverlayHost.finish(dialog, false)
            }
            FilledButton {
                objectName: "approveButton"
                text: "Onayla"
                onClicked: OverlayHost.finish(dialog, true)
            }
        }
    }
}
