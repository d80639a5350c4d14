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
    property int elevation: Theme.appBarElevation
    property int titleSize: 22
    default property alias actions: actionRow.data
    signal backClicked()

    implicitHeight: 56
    Material.elevation: elevation
    Material.background: backgroundColor
    // The bar's own colour in both themes (Material's dark tool bar colour ignores it), with the
    // shadow only where the bar is raised.
    background: Item {
        implicitHeight: 48
        Rectangle {
            anchors.fill: parent
            color: bar.backgroundColor
        }
        // A fading strip under the bar: every renderer draws it, where Material's elevation
        // shadow needs shaders.
        Rectangle {
            objectName: "appBarShadow"
            visible: bar.elevation > 0
            anchors.top: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 2 + 2 * bar.elevation
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.22) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
    Material.foreground: foregroundColor
    onBackClicked: Navigator.maybePop()

    ToolButton {
        id: backButton
        objectName: "appBarBack"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        contentItem: MaterialIcon { name: "arrow_back"; color: bar.foregroundColor }
        onClicked: bar.backClicked()
    }

    // A centred title needs the same room on both sides; where the actions leave too little for
    // it even shrunk, it stands at the start, as in the dark theme.
    readonly property real centredTitleRoom: bar.width - 2 * Math.max(actionRow.width, backButton.width) - 32
    readonly property bool titleCentred: bar.centerTitle
        && titleMetrics.advanceWidth * titleLabel.minimumPixelSize / bar.titleSize <= centredTitleRoom
    TextMetrics { id: titleMetrics; font: titleLabel.font; text: bar.title }

    Label {
        id: titleLabel
        objectName: "appBarTitle"
        text: bar.title
        textFormat: Text.PlainText
        // One line: a long title in a narrow window shrinks before it is cut.
        elide: Text.ElideRight
        font.pixelSize: bar.titleSize
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.min(14, bar.titleSize)
        color: bar.foregroundColor
        // The bar's whole height, the text centred in it: a title shrunk to fit is drawn in the
        // middle, level with the icons, not at the top of the box its full size would take.
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        verticalAlignment: Text.AlignVCenter
        readonly property real startX: backButton.visible ? backButton.width + 8 : 16
        x: bar.titleCentred ? (bar.width - width) / 2 : startX
        // A title at the start may use all the room before the actions.
        width: Math.min(implicitWidth, bar.titleCentred ? bar.centredTitleRoom : bar.width - startX - actionRow.width - 12)
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
