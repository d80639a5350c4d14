import QtQuick
import QtQuick.Controls
import Tolvix

// The waiting view: logo, name, progress and "Yükleniyor...".
Rectangle {
    id: splash
    objectName: "splash"
    property string message: "Yükleniyor..."
    color: Theme.background

    Column {
        anchors.centerIn: parent
        spacing: 16
        AppLogo {
            size: 80
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Label {
            objectName: "splashTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tolvix"
            font.pixelSize: 32
            font.bold: true
            color: Theme.primary
        }
        ProgressIndicator {
            objectName: "splashProgress"
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Label {
            objectName: "splashMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            text: splash.message
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Theme.secondaryText
        }
    }
}
