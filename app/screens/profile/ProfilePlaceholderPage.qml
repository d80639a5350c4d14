import QtQuick
import QtQuick.Controls
import Tolvix

// A page that is not there yet: its title and one centred line.
Page {
    id: page
    objectName: "profilePlaceholderPage"
    property string title
    property string text
    background: Rectangle { color: Theme.background }
    header: AppBar { title: page.title }
    Label {
        anchors.centerIn: parent
        text: page.text
        color: Theme.onSurface
        font.pixelSize: 16
    }
}
