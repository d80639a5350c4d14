import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The speaker test: a notice only; no sound is played.
Item {
    id: dialog
    objectName: "speakerTestDialog"
    implicitWidth: 340
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label { text: "Hoparlör Testi"; font.pixelSize: 22; color: Theme.onSurface }
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "volume_up"; size: 48; color: Theme.blueInk }
        Label { Layout.alignment: Qt.AlignHCenter; text: "Test sesi çalınıyor..."; color: Theme.onSurface }
        TextButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: "Kapat"
            onClicked: OverlayHost.finish(dialog, undefined)
        }
    }
}
