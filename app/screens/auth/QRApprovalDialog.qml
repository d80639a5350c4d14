import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// Asks whether the scanned desktop login may go ahead: true for "Onayla", false for "Reddet".
Pane {
    id: dialog
    objectName: "qrApprovalDialog"
    property string sessionIdPreview
    property string timeText

    width: 400
    padding: 24
    Material.elevation: 24
    Material.background: Theme.surface
    background: Rectangle { color: Theme.surface; radius: 28 }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        Label {
            text: "QR Giriş Onayı"
            font.pixelSize: 24
            color: Theme.onSurface
        }
        Label {
            text: "Web/Desktop cihazında giriş yapmak istiyor musunuz?"
            wrapMode: Text.WordWrap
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
                anchors { fill: parent; margins: 12 }
                spacing: 4
                Label { text: "Oturum ID:"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                Label {
                    objectName: "sessionIdText"
                    text: dialog.sessionIdPreview
                    textFormat: Text.PlainText
                    font.family: "DejaVu Sans Mono"
                    color: Theme.onSurface
                }
                Item { implicitHeight: 4 }
                Label { text: "Zaman:"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                Label { objectName: "timeText"; text: dialog.timeText; color: Theme.onSurface }
            }
        }
        Label {
            text: "⚠️ Sadece güvendiğiniz cihazlarda onaylayın"
            font.pixelSize: 12
            color: Theme.error
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "rejectButton"
                text: "Reddet"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: OverlayHost.finish(dialog, false)
            }
            Button {
                objectName: "approveButton"
                text: "Onayla"
                highlighted: true
                font.capitalization: Font.MixedCase
                onClicked: OverlayHost.finish(dialog, true)
            }
        }
    }
}
