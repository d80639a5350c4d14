import QtQuick
import QtQuick.Controls
import Tolvix

// A page that is not there yet: its title (the page's own) and one centred line.
Page {
    id: page
    objectName: "profilePlaceholderPage"
    property string text
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title }
    Label {
        objectName: "placeholderText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        text: page.text
        color: Theme.onSurface
        font.pixelSize: 16
    }
}
