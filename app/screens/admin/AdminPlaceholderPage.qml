import QtQuick
import QtQuick.Controls
import Tolvix

// The shape of the administration screens still being built: a titled page saying so.
Page {
    id: page
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title }

    Label {
        objectName: "placeholderText"
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        text: page.title + "\n(Geliştiriliyor)"
        font.pixelSize: 24
        color: Theme.onBackground
    }
}
