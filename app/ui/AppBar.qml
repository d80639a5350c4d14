import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

// A page's top bar: in the light theme flat with a centred title, in the dark theme the default
// look (title at the start). A back arrow shows while the page can go back; actions go at the end:
//
//   AppBar { title: "Ayarlar"; TextButton { text: "Kaydet" } }
ToolBar {
    id: bar
    objectName: "appBar"
    property string title
    property bool showBack: Navigator.canPop
    property color backgroundColor: Theme.surface
    property color foregroundColor: Theme.onSurface
    property bool centerTitle: Theme.appBarCenterTitle
    default property alias actions: actionRow.data
    signal backClicked()

    implicitHeight: 56
    Material.elevation: Theme.appBarElevation
    Material.background: backgroundColor
    Material.foreground: foregroundColor
    onBackClicked: Navigator.maybePop()

    ToolButton {
        id: backButton
        objectName: "appBarBack"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2190"
        font.pixelSize: 22
        font.capitalization: Font.MixedCase
        onClicked: bar.backClicked()
    }

    Label {
        objectName: "appBarTitle"
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 22
        color: bar.foregroundColor
        anchors.verticalCenter: parent.verticalCenter
        x: bar.centerTitle ? (bar.width - width) / 2
                           : (backButton.visible ? backButton.width + 8 : 16)
        width: Math.min(implicitWidth, bar.width - 2 * Math.max(actionRow.width, backButton.width) - 32)
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
