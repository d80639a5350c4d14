import QtQuick
import Tolvix

// The application's logo image; where it cannot be loaded, a message bubble in the theme's
// primary colour of the same size.
Item {
    id: logo
    property int size: 80
    // One decode serves every logo up to the largest that start-up shows (the login page's), the
    // QR login screen's included: the image cache shares it. Qt applies the screen's pixel ratio.
    readonly property int decodedSize: Math.max(size, 100)
    // Up to 100 device pixels that decode is logo-100.png: the logo already read at that size.
    readonly property bool decodedSmall: decodedSize * Screen.devicePixelRatio <= 100
    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        objectName: "logoImage"
        anchors.fill: parent
        source: Assets.url(logo.decodedSmall ? "images/logo-100.png" : "images/logo.png")
        sourceSize.width: logo.decodedSize
        sourceSize.height: logo.decodedSize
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
