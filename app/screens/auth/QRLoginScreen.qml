import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The desktop's QR login: a login request shown as a QR code with its countdown, the status of
// the request, the steps on the phone and the action to make a new code.
Rectangle {
    id: screen
    objectName: "qrLoginScreen"
    color: Theme.surface

    QRLoginScreenState { id: qrState }
    Component.onCompleted: qrState.checkPlatform()

    AppBar {
        id: appBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Web/Desktop Girişi"
        centerTitle: true
        // The back arrow goes to the login screen, not to the page below.
        showBack: false
        backgroundColor: "transparent"
        elevation: 0
    }
    ToolButton {
        objectName: "qrLoginBack"
        anchors.left: appBar.left
        anchors.verticalCenter: appBar.verticalCenter
        z: 1
        contentItem: MaterialIcon { name: "arrow_back"; color: Theme.onSurface }
        onClicked: qrState.goBack()
    }

    Flickable {
        id: flickable
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            // While the page is torn down (replaced by the main screen) its ids already read null.
            width: flickable ? Math.min(flickable.width - 48, 440) : 0
            x: flickable ? (flickable.width - width) / 2 : 0
            y: 24
            spacing: 20

            // 1. Notice band
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: notice.implicitHeight + 24
                radius: 12
                color: Theme.primaryContainer
                RowLayout {
                    id: notice
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    MaterialIcon { name: "computer"; color: Theme.onPrimaryContainer }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: "Masaüstü uygulamasından giriş yapıyorsunuz"
                        color: Theme.onPrimaryContainer
                    }
                }
            }

            // 2. Logo, with a QR icon where the image is missing
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 80
                implicitHeight: 80
                Image {
                    id: logoImage
                    anchors.fill: parent
                    source: Assets.url(Screen.devicePixelRatio <= 1 ? "images/logo-100.png" : "images/logo.png")
                    // The decode AppLogo made for the splash and the login page.
                    sourceSize.width: 100
                    sourceSize.height: 100
                    fillMode: Image.PreserveAspectFit
                }
                MaterialIcon {
                    anchors.fill: parent
                    visible: logoImage.status === Image.Error || logoImage.status === Image.Null
                    name: "qr_code"
                    size: 80
                    color: Theme.primary
                }
            }

            // 3. Heading
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Mobil Uygulamadan Giriş"
                font.pixelSize: 24
                font.bold: true
                color: Theme.onSurface
            }

            // 4. QR section
            Rectangle {
                objectName: "qrCard"
                Layout.fillWidth: true
                implicitHeight: qrSection.implicitHeight + 48
                radius: 16
                color: "white"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 0.06)

                ColumnLayout {
                    id: qrSection
                    anchors.centerIn: parent
                    spacing: 16

                    Item {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 200
                        implicitHeight: 200

                        ProgressIndicator {
                            anchors.centerIn: parent
                            visible: qrState.isLoading
                        }
                        Rectangle {
                            objectName: "qrPlaceholder"
                            anchors.fill: parent
                            visible: !qrState.isLoading && (!qrState.hasCode || qrState.isExpired)
                            radius: 12
                            color: "#EEEEEE"
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: qrState.isExpired ? "refresh" : "qr_code"
                                size: 80
                                color: Theme.readableShade(Theme.grey, "#EEEEEE")
                            }
                        }
                        QrCode {
                            objectName: "qrCode"
                            anchors.fill: parent
                            visible: !qrState.isLoading && qrState.hasCode && !qrState.isExpired
                            text: qrState.qrData
                            quietMargin: 10
                        }
                    }
                    Label {
                        objectName: "qrCaption"
                        Layout.alignment: Qt.AlignHCenter
                        text: qrState.isLoading ? "QR kod oluşturuluyor..."
                            : (!qrState.hasCode || qrState.isExpired)
                              ? (qrState.isExpired ? "QR kod süresi doldu" : "QR kod hazırlanıyor...")
                              : "QR kodu telefonunuzla tarayın"
                        font.pixelSize: 14
                        color: qrState.isLoading ? "#424242" : Theme.readableShade(Theme.grey, "white")
                    }
                }
            }

            // 5. Status section
            Rectangle {
                objectName: "statusBox"
                Layout.fillWidth: true
                implicitHeight: statusColumn.implicitHeight + 32
                radius: 12
                color: qrState.isExpired ? Theme.errorContainer : Theme.surfaceVariant

                ColumnLayout {
                    id: statusColumn
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 8
                        MaterialIcon {
                            name: qrState.isExpired ? "timer_off" : "timer"
                            color: qrState.isExpired ? Theme.error : Theme.primary
                        }
                        Label {
                            objectName: "remainingTime"
                            text: qrState.isExpired ? "Süresi Doldu" : "Süre: " + qrState.timeRemaining
                            font.bold: true
                            font.pixelSize: 16
                            color: qrState.isExpired ? Theme.error : Theme.primary
                        }
                    }
                    Label {
                        objectName: "statusMessage"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        textFormat: Text.PlainText
                        text: qrState.statusMessage
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            // 6. Instructions
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: instructions.implicitHeight + 32
                radius: 12
                color: Theme.surface
                border.width: 1
                border.color: Theme.outlineVariant

                ColumnLayout {
                    id: instructions
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    Label {
                        text: "Nasıl Giriş Yapılır?"
                        font.bold: true
                        font.pixelSize: 16
                        color: Theme.onSurface
                    }
                    Repeater {
                        model: [
                            { number: "1", text: "Telefonunuzda Tolvix uygulamasını açın" },
                            { number: "2", text: "Telefon numaranız ile giriş yapın" },
                            { number: "3", text: "\"QR Kod Tarayıcı\" butonuna basın" },
                            { number: "4", text: "Bu QR kodu telefonunuzla tarayın" },
                            { number: "5", text: "Giriş isteğini onaylayın" }
                        ]
                        // Plain positioning: a word-wrapped label inside a RowLayout reports its
                        // height for the wrong width until the next relayout.
                        delegate: Item {
                            id: step
                            required property var modelData
                            Layout.fillWidth: true
                            implicitHeight: Math.max(24, stepText.implicitHeight)
                            Rectangle {
                                id: disc
                                anchors.verticalCenter: parent.verticalCenter
                                width: 24
                                height: 24
                                radius: 12
                                color: Theme.primary
                                Label {
                                    anchors.centerIn: parent
                                    objectName: "stepNumber"
                                    text: step.modelData.number
                                    color: Theme.onPrimary
                                    font.bold: true
                                    font.pixelSize: 12
                                }
                            }
                            Label {
                                id: stepText
                                objectName: "stepText"
                                anchors.left: disc.right
                                anchors.leftMargin: 12
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                wrapMode: Text.WordWrap
                                text: step.modelData.text
                                textFormat: Text.PlainText
                                color: Theme.onSurface
                            }
                        }
                    }
                }
            }

            // 7. Actions
            FilledButton {
                objectName: "refreshButton"
                Layout.fillWidth: true
                enabled: !qrState.isLoading
                text: qrState.isExpired ? "Yeni QR Kod Oluştur" : "QR Kodu Yenile"
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    MaterialIcon {
                        name: qrState.isExpired ? "refresh" : "qr_code"
                        size: 20
                        color: Theme.onPrimary
                    }
                    Label {
                        text: qrState.isExpired ? "Yeni QR Kod Oluştur" : "QR Kodu Yenile"
                        color: Theme.onPrimary
                        font.pixelSize: 14
                    }
                    Item { Layout.fillWidth: true }
                }
                onClicked: qrState.generateNewQR()
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: hint.implicitHeight + 24
                radius: 12
                color: Theme.secondaryContainer
                RowLayout {
                    id: hint
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    MaterialIcon { name: "info"; size: 20; color: Theme.onSecondaryContainer }
                    Label {
                        objectName: "webAddressHint"
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        textFormat: Text.PlainText
                        text: "Mobil cihazınız yoksa telefonunuzdan " + qrState.serviceWebAddress + "'u ziyaret edin"
                        color: Theme.onSecondaryContainer
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
