pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// "Profili Düzenle": the working values of an EditProfileForm; the profile state saves them.
Item {
    id: dialog
    DialogScope.defaultButton: editSaveButton
    objectName: "editProfileDialog"
    property var form
    implicitWidth: 520
    implicitHeight: 680

    // Stores a field's value under its key. A plain function on purpose: Qt 6.4's compiled
    // handlers lose a write to a property named at run time (form[key] = value).
    function store(key, value) { form[key] = value }

    component SectionTitle: Label {
        Layout.fillWidth: true
        Layout.topMargin: 12
        font.bold: true
        font.pixelSize: 16
        color: Theme.primary
    }
    component FormField: TextField {
        id: field
        property string label
        property string icon
        property string key
        Layout.fillWidth: true
        placeholderText: label
        text: dialog.form ? dialog.form[key] : ""
        onTextEdited: dialog.store(key, text)
        leftPadding: 44
        topPadding: 18
        MaterialIcon { name: field.icon; color: Theme.primary; x: 12; anchors.verticalCenter: parent.verticalCenter }
        // The label stays readable once the field has text.
        Label { visible: field.text.length > 0; text: field.label; x: 44; y: 0; font.pixelSize: 11; color: Theme.primary }
    }
    // A few lines that grow with the text and then scroll, keeping the cursor in sight; the icon
    // and the name stay at the frame's top while the text scrolls under them.
    component FormArea: Item {
        id: areaBox
        property string label
        property string key
        property string fieldName
        Layout.fillWidth: true
        implicitHeight: growing.implicitHeight
        GrowingTextArea {
            id: growing
            anchors.fill: parent
            area.objectName: areaBox.fieldName
            area.leftPadding: 44
            // Even paddings: the field keeps the cursor in sight with its bottom padding as if it
            // were its top one.
            area.topPadding: 20
            area.bottomPadding: 20
            minimumLines: 3
            maximumLines: 6
            placeholderText: areaBox.label
            text: dialog.form ? dialog.form[areaBox.key] : ""
            onTextChanged: if (dialog.form && dialog.form[areaBox.key] !== text) dialog.store(areaBox.key, text)
        }
        MaterialIcon { name: "info"; color: Theme.primary; x: 12; y: 18 }
        Rectangle {
            visible: growing.text.length > 0
            x: 42; y: 2
            width: areaName.implicitWidth + 4
            height: areaName.implicitHeight
            color: Theme.surface
            Label { id: areaName; x: 2; text: areaBox.label; font.pixelSize: 11; color: Theme.primary }
        }
    }
    component ChoiceBox: ComboBox {
        id: box
        property string key
        property var options: []
        Layout.fillWidth: true
        model: options
        // A stored value outside the options selects nothing and is saved back unchanged.
        currentIndex: dialog.form ? options.indexOf(dialog.form[key]) : -1
        displayText: currentIndex >= 0 ? currentText : ""
        onActivated: (index) => dialog.store(key, options[index])
        FocusMark {}
    }
    component ChipEditor: ColumnLayout {
        id: editor
        property var items: []
        property string buttonLabel
        signal removeItem(string item)
        signal addClicked()
        Layout.fillWidth: true
        Flow {
            Layout.fillWidth: true
            spacing: 8
            visible: editor.items.length > 0
            Repeater {
                model: editor.items
                Rectangle {
                    id: chip
                    required property string modelData
                    implicitWidth: chipRow.implicitWidth + 20
                    implicitHeight: 32
                    radius: 16
                    color: Theme.secondaryContainer
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 4
                        Label { text: chip.modelData; textFormat: Text.PlainText; color: Theme.onSecondaryContainer; anchors.verticalCenter: parent.verticalCenter }
                        // Reached with Tab too; Space or Enter removes the item.
                        AbstractButton {
                            objectName: "removeChip_" + chip.modelData
                            focusPolicy: Qt.StrongFocus
                            implicitWidth: 20
                            implicitHeight: 20
                            anchors.verticalCenter: parent.verticalCenter
                            contentItem: MaterialIcon { name: "close"; size: 16; color: Theme.onSecondaryContainer }
                            onClicked: editor.removeItem(chip.modelData)
                            FocusMark { anchors.margins: -2; radius: 10 }
                        }
                    }
                }
            }
        }
        TextButton {
            text: "+ " + editor.buttonLabel
            onClicked: editor.addClicked()
        }
    }

    // The control that gets the keyboard (Tab, Shift+Tab) is scrolled into the form's view.
    function revealFocused(item) {
        const flick = scroll.contentItem
        let inside = item
        while (inside && inside !== flick)
            inside = inside.parent
        if (!inside || !flick.contentItem)
            return
        const box = item.mapToItem(flick.contentItem, 0, 0, item.width, item.height)
        const margin = 8
        if (box.y - margin < flick.contentY)
            flick.contentY = Math.max(0, box.y - margin)
        else if (box.y + box.height + margin > flick.contentY + flick.height)
            flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height,
                                                  box.y + box.height + margin - flick.height))
    }
    Connections {
        target: dialog.Window.window
        function onActiveFocusItemChanged() { dialog.revealFocused(dialog.Window.activeFocusItem) }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8
        RowLayout {
            spacing: 12
            MaterialIcon { name: "edit"; color: Theme.primary }
            Label { text: "Profili Düzenle"; font.pixelSize: 22; color: Theme.onSurface }
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // The fields end before the scroll bar: it is never drawn over a drop-down's arrow.
            rightPadding: ScrollBar.vertical.width + 4
            contentWidth: availableWidth
            ColumnLayout {
                width: scroll.availableWidth
                spacing: 8
                // Clicked, or reached with Tab and pressed with Space or Enter: the photo sheet.
                AbstractButton {
                    id: editAvatar
                    objectName: "editAvatar"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    implicitWidth: 100
                    implicitHeight: 100
                    focusPolicy: Qt.StrongFocus
                    onClicked: dialog.form.pickPhoto()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    FocusMark { anchors.margins: -4; radius: 54 }
                    Rectangle {
                        anchors.fill: parent
                        radius: 50
                        // As on the profile: in the dark scheme the primary is pale, so the white
                        // initials sit on the container tones.
                        gradient: Gradient {
                            GradientStop { position: 0; color: Theme.dark ? Theme.primaryContainer : Theme.primary }
                            GradientStop { position: 1; color: Theme.dark ? Theme.secondaryContainer : Theme.secondary }
                        }
                    }
                    CircleImage {
                        anchors.fill: parent
                        visible: dialog.form && dialog.form.photoUrl.toString().length > 0
                        source: dialog.form ? dialog.form.photoUrl : ""
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: !dialog.form || dialog.form.photoUrl.toString().length === 0
                        text: dialog.form ? dialog.form.initials : ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.bold: true
                        font.pixelSize: 24
                    }
                    Rectangle { anchors.fill: parent; radius: 50; color: "transparent"; border.color: Theme.primary; border.width: 2 }
                    Rectangle {
                        width: 30; height: 30; radius: 15
                        color: Theme.primary
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        MaterialIcon { anchors.centerIn: parent; name: "camera_alt"; size: 16; color: Theme.onPrimary }
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Profil fotoğrafını değiştirmek için tıklayın"
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }

                SectionTitle { text: "Temel Bilgiler" }
                FormField { objectName: "firstNameField"; label: "Ad"; icon: "person"; key: "firstName" }
                FormField { objectName: "lastNameField"; label: "Soyad"; icon: "person"; key: "lastName" }
                FormArea { fieldName: "bioField"; label: "Biyografi"; key: "bio" }
                FormField { objectName: "emailField"; label: "E-posta"; icon: "email"; key: "email"; inputMethodHints: Qt.ImhEmailCharactersOnly }

                SectionTitle { text: "Doğum Tarihi" }
                AbstractButton {
                    id: birthDateBox
                    objectName: "birthDateBox"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    leftPadding: 12
                    focusPolicy: Qt.StrongFocus
                    // Its frame marks the keyboard focus as a field's frame does.
                    background: Rectangle {
                        objectName: "birthDateFrame"
                        radius: 8
                        color: "transparent"
                        border.width: birthDateBox.visualFocus ? 2 : 1
                        border.color: birthDateBox.visualFocus ? Theme.primary : Theme.outline
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        MaterialIcon { name: "calendar_today"; color: Theme.primary }
                        Label {
                            Layout.fillWidth: true
                            text: dialog.form && dialog.form.birthDateText.length > 0 ? dialog.form.birthDateText : "Doğum tarihi seçin"
                            color: dialog.form && dialog.form.birthDateText.length > 0 ? Theme.onSurface : Theme.secondaryText
                        }
                    }
                    Keys.onReturnPressed: birthDateBox.clicked()
                    Keys.onEnterPressed: birthDateBox.clicked()
                    onClicked: dialog.form.selectBirthDate()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }

                SectionTitle { text: "Cinsiyet" }
                ChoiceBox { objectName: "genderBox"; key: "gender"; options: dialog.form ? dialog.form.genderOptions : [] }

                SectionTitle { text: "Profesyonel Bilgiler" }
                FormField { objectName: "educationField"; label: "Eğitim"; icon: "school"; key: "education" }
                FormField { objectName: "professionField"; label: "Meslek"; icon: "work"; key: "profession" }

                SectionTitle { text: "Konum" }
                FormField { objectName: "countryField"; label: "Ülke"; icon: "flag"; key: "country" }
                FormField { objectName: "cityField"; label: "Şehir"; icon: "location_city"; key: "city" }

                SectionTitle { text: "İlişki Durumu" }
                ChoiceBox { objectName: "relationshipBox"; key: "relationshipStatus"; options: dialog.form ? dialog.form.relationshipOptions : [] }

                SectionTitle { text: "Diller" }
                ChipEditor {
                    items: dialog.form ? dialog.form.languages : []
                    buttonLabel: "Dil ekle"
                    onRemoveItem: (item) => dialog.form.removeLanguage(item)
                    onAddClicked: dialog.form.addLanguages()
                }
                SectionTitle { text: "İlgi Alanları" }
                ChipEditor {
                    items: dialog.form ? dialog.form.interests : []
                    buttonLabel: "İlgi alanı ekle"
                    onRemoveItem: (item) => dialog.form.removeInterest(item)
                    onAddClicked: dialog.form.addInterests()
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton { objectName: "editCancelButton"; text: "İptal"; onClicked: dialog.form.cancel() }
            FilledButton {
                id: editSaveButton
                objectName: "editSaveButton"
                text: "Kaydet"
                enabled: dialog.form && !dialog.form.isSaving
                onClicked: dialog.form.save()
            }
        }
    }
}
