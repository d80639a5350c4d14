import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The microphone test: follows the settings page's level, threshold and microphone flags while it
// is open. Closing it leaves the monitoring running.
Item {
    id: dialog
    objectName: "microphoneTestDialog"
    property CommunityAudioSettingsScreenState page
    readonly property bool real: page ? page.hasRealMicrophone : false
    readonly property real level: page ? page.currentVoiceLevel : 0
    readonly property real threshold: page ? page.settings.voiceThreshold : 0
    readonly property bool above: level > threshold
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14
        RowLayout {
            Layout.fillWidth: true
            Label { Layout.fillWidth: true; text: "Mikrofon Testi"; font.pixelSize: 22; color: Theme.onSurface }
            Rectangle {
                objectName: "modeBadge"
                implicitWidth: badgeRow.implicitWidth + 14
                implicitHeight: 22
                radius: 11
                color: dialog.real ? Theme.green : Theme.orange
                RowLayout {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 4
                    MaterialIcon { name: dialog.real ? "verified" : "warning"; size: 12; color: "white" }
                    Label {
                        objectName: "modeBadgeText"
                        text: dialog.real ? "GERÇEK" : "SİMÜLASYON"
                        color: "white"
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
        }
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: dialog.above ? "mic" : "mic_none"
            size: 48
            color: dialog.above ? Theme.green : Theme.grey
        }
        Rectangle {
            id: infoBox
            Layout.fillWidth: true
            implicitHeight: infoRow.implicitHeight + 20
            radius: 8
            readonly property color tint: dialog.real ? Theme.green : Theme.orange
            color: Qt.rgba(tint.r, tint.g, tint.b, 0.1)
            border.width: 1
            border.color: tint
            RowLayout {
                id: infoRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                MaterialIcon { name: dialog.real ? "check_circle" : "info"; color: infoBox.tint; size: 20 }
                Label {
                    objectName: "infoText"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: dialog.real ? "Gerçek mikrofon algılaması aktif\nSes seviyeniz gerçek zamanlı ölçülüyor"
                                      : "Simülasyon modu - Gerçek mikrofon\nerişimi sağlanamadı"
                    color: dialog.real ? "#388E3C" : "#F57C00"
                }
            }
        }
        Label { Layout.alignment: Qt.AlignHCenter; text: "Mikrofonunuza konuşun..."; color: Theme.onSurface }
        Label {
            objectName: "levelText"
            Layout.alignment: Qt.AlignHCenter
            text: "Ses Seviyesi: " + dialog.level.toFixed(1)
            color: Theme.onSurface
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Eşik: " + dialog.threshold.toFixed(1)
            color: Theme.onSurfaceVariant
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 6
            radius: 3
            color: "#E0E0E0"
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, dialog.level / 100))
                height: parent.height
                radius: 3
                color: dialog.above ? Theme.green : Theme.blue
            }
        }
        Label {
            objectName: "detectionText"
            Layout.alignment: Qt.AlignHCenter
            text: dialog.above ? "SES ALGILANDI!" : "Sessizlik"
            font.bold: true
            color: dialog.above ? Theme.green : Theme.grey
        }
        TextButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: "Kapat"
            onClicked: OverlayHost.finish(dialog, undefined)
        }
    }
}
