import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// First name, last name, user name and an optional photo after the SMS-code sign-in.
Page {
    id: root
    objectName: "mandatoryProfileScreen"
    required property string phoneNumber

    background: Rectangle { color: Theme.surface }

    MandatoryProfileScreenState {
        id: screenState
        phoneNumber: root.phoneNumber
    }

    header: AppBar {
        title: "Profil Bilgileri"
        showBack: false
        centerTitle: true
        backgroundColor: "transparent"
        Material.elevation: 0
    }

    component FieldLabel: Label {
        Layout.fillWidth: true
        font.pixelSize: 16
        font.weight: Font.Medium
        color: Theme.onSurface
    }
    component FieldError: Label {
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.error
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: flick ? flick.width - 48 : 0
            spacing: 8

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: infoText.implicitHeight + 32
                radius: 12
                color: Theme.primaryContainer
                Label {
                    id: infoText
                    anchors.fill: parent
                    anchors.margins: 16
                    text: "Devam etmek için ad, soyad, kullanıcı adı ve profil fotoğrafı bilgilerinizi girmeniz gerekiyor. Kullanıcı adınız toplulukta görünecektir."
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.onPrimaryContainer
                }
            }

            Item {
                objectName: "photoCircle"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                Layout.bottomMargin: 16
                implicitWidth: 120
                implicitHeight: 120

                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: Theme.surfaceVariant
                }
                CircleImage {
                    anchors.fill: parent
                    visible: screenState.hasProfileImage
                    source: screenState.profileImageUrl
                }
                Column {
                    anchors.centerIn: parent
                    visible: !screenState.hasProfileImage
                    spacing: 4
                    ProfileGlyph {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "camera"
                        width: 40
                        height: 40
                        color: Theme.primary
                    }
                    Label {
                        text: "Profil Fotoğrafı"
                        font.pixelSize: 12
                        color: Theme.primary
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.primary
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: screenState.pickImage()
                }
            }

            FieldLabel { text: "Ad *" }
            TextField {
                objectName: "firstNameField"
                Layout.fillWidth: true
                placeholderText: "Adınızı girin"
                text: screenState.firstName
                onTextEdited: screenState.firstName = text
            }
            FieldError { objectName: "firstNameError"; text: screenState.firstNameError }

            FieldLabel { text: "Soyad *"; Layout.topMargin: 8 }
            TextField {
                objectName: "lastNameField"
                Layout.fillWidth: true
                placeholderText: "Soyadınızı girin"
                text: screenState.lastName
                onTextEdited: screenState.lastName = text
            }
            FieldError { objectName: "lastNameError"; text: screenState.lastNameError }

            FieldLabel { text: "Kullanıcı Adı *"; Layout.topMargin: 8 }
            Label {
                text: "Toplulukta görünecek kullanıcı adınız"
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: "@"
                    font.pixelSize: 16
                    color: Theme.onSurfaceVariant
                }
                TextField {
                    id: usernameField
                    objectName: "usernameField"
                    Layout.fillWidth: true
                    placeholderText: "kullaniciadi"
                    // Only the characters a user name may hold, in lower case, as typed.
                    FieldRule.rewrite: name => screenState.formatUsername(name)
                    onTextChanged: screenState.editUsername(text)
                }
                ProgressIndicator {
                    visible: screenState.isCheckingUsername
                    size: 20
                }
            }
            FieldError { objectName: "usernameError"; text: screenState.usernameError }

            FilledButton {
                objectName: "completeProfileButton"
                Layout.fillWidth: true
                Layout.topMargin: 24
                implicitHeight: 52
                enabled: !screenState.isLoading
                text: screenState.isLoading ? "" : "Profili Tamamla"
                onClicked: screenState.completeProfile()
                ProgressIndicator {
                    anchors.centerIn: parent
                    visible: screenState.isLoading
                    size: 20
                    color: parent.contentColor
                }
            }

            TextButton {
                objectName: "continueWithoutPhotoButton"
                Layout.alignment: Qt.AlignHCenter
                enabled: !screenState.isLoading
                text: "Fotoğrafsız Devam Et"
                font.underline: true
                onClicked: screenState.continueWithoutPhoto()
            }
        }
    }
}
