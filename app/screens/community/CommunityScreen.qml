import QtQuick
import QtQuick.Controls

// The community workspace's page in the shell; it keeps no state across area switches.
Page {
    Label {
        anchors.centerIn: parent
        text: "Topluluklar"
        font.pixelSize: 24
        font.bold: true
    }
}
