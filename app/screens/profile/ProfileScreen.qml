import QtQuick
import QtQuick.Controls

// The profile page in the shell.
Page {
    Label {
        anchors.centerIn: parent
        text: "Profil"
        font.pixelSize: 24
        font.bold: true
    }
}
