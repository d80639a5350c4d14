import QtQuick
import Tolvix

// The application's logo image; where it cannot be loaded, a message bubble in the theme's
// primary colour of the same size.
Item {
    id: logo
    property int size: 80
    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        objectName: "logoImage"
        anchors.fill: parent
        source: Assets.url("images/logo.png")
        sourceSize.width: logo.size * 2
        sourceSize.height: logo.size * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    MessageIcon {
        objectName: "logoFallback"
        anchors.fill: parent
        visible: image.status === Image.Error || image.status === Image.Null
        color: Theme.primary
    }
}
