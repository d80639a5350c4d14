pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The five-page registration wizard ("/register").
Page {
    id: root
    objectName: "userRegistrationScreen"

    background: Rectangle { color: Theme.surface }

    UserRegistrationScreenState { id: screenState }

    // Qt 6.4's qmllint takes Qt.callLater for a QJSValue property; it is Qt's own method.
    // qmllint disable type
    Component.onCompleted: Qt.callLater(() => screenState.applyRouteArguments(root))
    // qmllint enable type
    Connections {
        target: Navigator
        function onPagesChanged() { screenState.applyRouteArguments(root) }
    }
    Connections {
        target: screenState
        function onAnimateToPage(index) { pager.currentIndex = index }
    }

    header: ToolBar {
        implicitHeight: 56
        Material.background: Theme.surface
        Material.foreground: Theme.onSurface
        Material.elevation: Theme.appBarElevation

        ToolButton {
            objectName: "wizardBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: screenState.currentPage > 0 || Navigator.canPop
            text: "\u2190"
            font.pixelSize: 22
            onClicked: screenState.currentPage > 0 ? screenState._previousPage() : Navigator.maybePop()
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            AppLogo {
                size: 24
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: "Profil Oluştur"
                font.pixelSize: 22
                color: Theme.onSurface
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    component PageHeading: ColumnLayout {
        property string heading
        property string explanation
        Layout.fillWidth: true
        spacing: 8
        Label {
            Layout.fillWidth: true
            text: parent.heading
            font.pixelSize: 24
            font.bold: true
            color: Theme.onSurface
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            text: parent.explanation
            font.pixelSize: 14
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
    component FieldLabel: Label {
        Layout.fillWidth: true
        Layout.bottomMargin: -8
        font.pixelSize: 12
        color: Theme.onSurfaceVariant
    }
    component FieldError: Label {
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.error
    }
    component WizardPage: Flickable {
        default property alias fields: pageColumn.data
        // Only the page shown takes the keyboard: Tab never goes to a page off to the side.
        enabled: SwipeView.isCurrentItem
        contentWidth: width
        contentHeight: pageColumn.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: pageColumn
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12
        }
    }
    component Choice: ColumnLayout {
        id: choice
        property string label
        property var options: []
        property string value
        signal chosen(string value)
        Layout.fillWidth: true
        spacing: 4
        Label {
            text: choice.label
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
        ComboBox {
            Layout.fillWidth: true
            model: choice.options
            currentIndex: choice.options.indexOf(choice.value)
            displayText: currentIndex < 0 ? "Seçiniz" : currentText
            onActivated: index => choice.chosen(choice.options[index])
        }
    }
    component Chip: Rectangle {
        id: chip
        property string text
        property bool selected
        signal toggled()
        implicitWidth: chipLabel.implicitWidth + 28
        implicitHeight: 36
        radius: 8
        color: selected ? Theme.secondaryContainer : "transparent"
        border.width: selected ? 0 : 1
        border.color: Theme.outline
        Label {
            id: chipLabel
            anchors.centerIn: parent
            text: (chip.selected ? "\u2713 " : "") + chip.text
            font.pixelSize: 14
            color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.toggled()
        }
    }
    component SwitchRow: RowLayout {
        id: row
        property string title
        property string subtitle
        property bool checked
        signal switched(bool on)
        Layout.fillWidth: true
        Layout.margins: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: row.title; font.pixelSize: 16; color: Theme.onSurface }
            Label {
                Layout.fillWidth: true
                text: row.subtitle
                font.pixelSize: 13
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        Switch {
            checked: row.checked
            onToggled: row.switched(checked)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ProgressBar {
            objectName: "wizardProgress"
            Layout.fillWidth: true
            value: screenState.progress
        }

        SwipeView {
            id: pager
            objectName: "wizardPager"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // The pages change with the buttons below; Tab goes to the fields of the page shown.
            activeFocusOnTab: false
            onCurrentIndexChanged: screenState.pageShown(currentIndex)
            Component.onCompleted: contentItem.highlightMoveDuration = 300

            // Page 1: basic information.
            WizardPage {
                PageHeading {
                    heading: "Temel Bilgiler"
                    explanation: "Profilinizi oluşturmak için temel bilgilerinizi girin."
                }
                Item {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 16
                    implicitWidth: 120
                    implicitHeight: 120
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: Theme.surfaceVariant
                    }
                    CircleImage {
                        id: avatarImage
                        objectName: "wizardAvatarImage"
                        anchors.fill: parent
                        source: screenState.profileImageUrl
                        visible: loaded
                    }
                    ProfileGlyph {
                        anchors.centerIn: parent
                        visible: !avatarImage.loaded
                        name: "person"
                        width: 56
                        height: 56
                        color: Theme.onSurfaceVariant
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 36
                        height: 36
                        radius: 18
                        color: Theme.primary
                        ProfileGlyph {
                            anchors.centerIn: parent
                            name: "camera"
                            width: 20
                            height: 20
                            color: Theme.onPrimary
                        }
                    }
                }
                FieldLabel { text: "Ad *" }
                TextField {
                    objectName: "firstNameField"
                    Layout.fillWidth: true
                    text: screenState.firstName
                    onTextEdited: screenState.firstName = text
                }
                FieldError { objectName: "firstNameError"; text: screenState.firstNameError }
                FieldLabel { text: "Soyad *" }
                TextField {
                    objectName: "lastNameField"
                    Layout.fillWidth: true
                    text: screenState.lastName
                    onTextEdited: screenState.lastName = text
                }
                FieldError { objectName: "lastNameError"; text: screenState.lastNameError }
                FieldLabel { text: "Kullanıcı Adı *" }
                RowLayout {
                    Layout.fillWidth: true
                    // The fixed "@" shows before a typed name; the hint carries its own.
                    Label {
                        visible: usernameField.text.length > 0
                        text: "@"
                        font.pixelSize: 16
                        color: Theme.onSurfaceVariant
                    }
                    TextField {
                        id: usernameField
                        objectName: "usernameField"
                        Layout.fillWidth: true
                        placeholderText: "@kullaniciadi"
                        text: screenState.username
                        onTextEdited: screenState.username = text
                    }
                }
                FieldError { objectName: "usernameError"; text: screenState.usernameError }
                FieldLabel { text: "Hakkımda" }
                OutlinedTextArea {
                    id: bioField
                    objectName: "bioField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 96
                    placeholderText: "Kendinizi kısaca tanıtın..."
                    wrapMode: TextEdit.Wrap
                    text: screenState.bio
                    FieldRule.maximumLength: screenState.bioMaxLength
                    // Only a text within the limit reaches the screen: the field's rule cuts it
                    // where it was typed, the screen would cut its end and rewrite the field.
                    onTextChanged: if (length <= screenState.bioMaxLength) screenState.bio = text
                }
                Label {
                    objectName: "bioCounter"
                    Layout.alignment: Qt.AlignRight
                    text: screenState.bio.length + "/150"
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }

            // Page 2: personal information.
            WizardPage {
                PageHeading {
                    heading: "Kişisel Bilgiler"
                    explanation: "Bu bilgiler profilinizde görüntülenecektir."
                }
                Choice {
                    objectName: "countryChoice"
                    label: "Ülke *"
                    options: screenState.countries
                    value: screenState.selectedCountry
                    onChosen: value => screenState.selectedCountry = value
                }
                FieldError { objectName: "countryError"; text: screenState.countryError }
                Choice {
                    objectName: "genderChoice"
                    label: "Cinsiyet"
                    options: screenState.genders
                    value: screenState.selectedGender
                    onChosen: value => screenState.selectedGender = value
                }
                Rectangle {
                    objectName: "birthDateRow"
                    Layout.fillWidth: true
                    implicitHeight: 56
                    radius: 4
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.outline
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        spacing: 12
                        ProfileGlyph { name: "calendar"; color: Theme.onSurfaceVariant }
                        Label {
                            objectName: "birthDateText"
                            Layout.fillWidth: true
                            text: screenState.birthDateText || "Doğum Tarihi"
                            font.pixelSize: 16
                            color: screenState.birthDateText ? Theme.onSurface : Theme.secondaryText
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: screenState.openBirthDatePicker()
                    }
                }
                Choice {
                    objectName: "relationshipChoice"
                    label: "İlişki Durumu"
                    options: screenState.relationshipStatuses
                    value: screenState.selectedRelationshipStatus
                    onChosen: value => screenState.selectedRelationshipStatus = value
                }
            }

            // Page 3: location and education.
            WizardPage {
                PageHeading {
                    heading: "Konum ve Eğitim"
                    explanation: "İsteğe bağlı bilgiler - dilediğiniz zaman değiştirebilirsiniz."
                }
                FieldLabel { text: "Şehir" }
                TextField {
                    objectName: "cityField"
                    Layout.fillWidth: true
                    text: screenState.city
                    onTextEdited: screenState.city = text
                }
                Choice {
                    objectName: "educationChoice"
                    label: "Eğitim Durumu"
                    options: screenState.educationLevels
                    value: screenState.selectedEducation
                    onChosen: value => screenState.selectedEducation = value
                }
                FieldLabel { text: "Meslek" }
                TextField {
                    objectName: "professionField"
                    Layout.fillWidth: true
                    text: screenState.profession
                    onTextEdited: screenState.profession = text
                }
                Label {
                    Layout.topMargin: 8
                    text: "Konuştuğunuz Diller"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.onSurface
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: screenState.languageOptions
                        Chip {
                            required property string modelData
                            objectName: "language-" + modelData
                            text: modelData
                            // A string list is a JS array here; Qt 6.4's qmllint knows no methods on it.
                            // qmllint disable type
                            selected: screenState.selectedLanguages.indexOf(modelData) >= 0
                            // qmllint enable type
                            onToggled: screenState.toggleLanguage(modelData)
                        }
                    }
                }
            }

            // Page 4: interests.
            WizardPage {
                PageHeading {
                    heading: "İlgi Alanları"
                    explanation: "İlgi alanlarınızı seçin. Bu bilgiler size uygun içerik ve kişiler önermemize yardımcı olur."
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: screenState.interestOptions
                        Chip {
                            required property string modelData
                            objectName: "interest-" + modelData
                            text: modelData
                            // A string list is a JS array here; Qt 6.4's qmllint knows no methods on it.
                            // qmllint disable type
                            selected: screenState.selectedInterests.indexOf(modelData) >= 0
                            // qmllint enable type
                            onToggled: screenState.toggleInterest(modelData)
                        }
                    }
                }
            }

            // Page 5: privacy settings.
            WizardPage {
                PageHeading {
                    heading: "Gizlilik Ayarları"
                    explanation: "Profilinizin görünürlüğünü ve gizlilik ayarlarınızı belirleyin."
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: switches.implicitHeight + 16
                    radius: 12
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.outlineVariant
                    ColumnLayout {
                        id: switches
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 0
                        SwitchRow {
                            objectName: "publicProfileSwitch"
                            title: "Herkese Açık Profil"
                            subtitle: "Profiliniz herkese görünür olsun"
                            checked: screenState.isPublicProfile
                            onSwitched: on => screenState.isPublicProfile = on
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
                        SwitchRow {
                            objectName: "friendRequestsSwitch"
                            title: "Arkadaşlık İstekleri"
                            subtitle: "Başkaları size arkadaşlık isteği gönderebilsin"
                            checked: screenState.allowFriendRequests
                            onSwitched: on => screenState.allowFriendRequests = on
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
                        SwitchRow {
                            objectName: "onlineStatusSwitch"
                            title: "Çevrimiçi Durumu"
                            subtitle: "Çevrimiçi olduğunuzda görünsün"
                            checked: screenState.showOnlineStatus
                            onSwitched: on => screenState.showOnlineStatus = on
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    implicitHeight: info.implicitHeight + 32
                    radius: 12
                    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
                    ColumnLayout {
                        id: info
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 8
                        RowLayout {
                            spacing: 8
                            ProfileGlyph { name: "info"; color: Theme.primary }
                            Label {
                                text: "Gizlilik Bilgisi"
                                font.pixelSize: 16
                                font.bold: true
                                color: Theme.primary
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Bu ayarları istediğiniz zaman profil ayarlarından değiştirebilirsiniz. Kişisel bilgileriniz güvenli bir şekilde saklanır."
                            wrapMode: Text.Wrap
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            Button {
                objectName: "wizardPreviousButton"
                visible: screenState.currentPage > 0
                text: "Geri"
                flat: true
                font.capitalization: Font.MixedCase
                implicitHeight: 48
                Material.foreground: Theme.primary
                background: Rectangle {
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.outline
                }
                onClicked: screenState._previousPage()
            }
            FilledButton {
                objectName: "wizardMainButton"
                Layout.fillWidth: true
                implicitHeight: 48
                enabled: !screenState.isSaving
                text: screenState.isSaving ? "" : (screenState.isLastPage ? "Tamamla" : "İleri")
                onClicked: screenState.mainAction()
                ProgressIndicator {
                    anchors.centerIn: parent
                    visible: screenState.isSaving
                    size: 20
                    color: parent.contentColor
                }
            }
        }
    }
}
