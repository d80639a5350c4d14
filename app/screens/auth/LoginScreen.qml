import QtQuick
import QtQuick.Controls
import Tolvix

// The login page: the logo and a note while the QR login screen takes its place.
Rectangle {
    id: screen
    objectName: "loginScreen"
    color: Theme.surface

    LoginScreenState { id: loginState }
    Component.onCompleted: loginState.onBuilt(screen)

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)

        Column {
            id: column
            width: Math.min(parent.width - 48, 480)
            anchors.centerIn: parent
            spacing: 16

            AppLogo {
                size: 100
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Tolvix"
                font.pixelSize: 32
                font.bold: true
                color: Theme.primary
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: "Sohbet et, paylaş, bağlantıda kal"
                font.pixelSize: 16
                color: Theme.secondaryText
            }
            Item { width: 1; height: 16 }
            ProgressIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Label {
                objectName: "redirectText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "QR Kod login sayfasına yönlendiriliyor..."
                font.pixelSize: 14
                color: Theme.onSurface
            }
        }
    }
}
