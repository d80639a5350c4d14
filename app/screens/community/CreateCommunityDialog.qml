import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A new community's name, description and privacy; answers {name, description, isPrivate}.
Item {
    id: dialog
    objectName: "createCommunityDialog"
    // Enter, with no button of its own focused, answers as this button does.
    DialogScope.defaultButton: createButton
    property var screenState: null
    implicitWidth: 460
    implicitHeight: column.implicitHeight + 40

    // A choice with its subtitle; the radio sits at the right, beside the texts, not over them.
    // Tab reaches it (a delegate takes no focus of its own) and Space chooses it.
    component PrivacyChoice: RadioDelegate {
        id: choice
        property string subtitle
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        FocusMark {}
        contentItem: ColumnLayout {
            spacing: 2
            Label {
                Layout.fillWidth: true
                Layout.rightMargin: choice.indicator.width + choice.spacing
                text: choice.text
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: choice.objectName + "Subtitle"
                Layout.fillWidth: true
                Layout.rightMargin: choice.indicator.width + choice.spacing
                text: choice.subtitle
                font.pixelSize: 11
                color: Theme.secondaryText
                wrapMode: Text.WordWrap
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        Label { text: "Yeni Topluluk Oluştur"; font.pixelSize: 20; font.bold: true; color: Theme.onSurface }
        Label { text: "Topluluk Adı"; font.pixelSize: 12; color: Theme.secondaryText }
        TextField {
            id: nameField
            objectName: "communityNameField"
            Layout.fillWidth: true
            placeholderText: "Topluluğunuzun adını girin"
            // Words start with a capital as they are typed.
            FieldRule.rewrite: name => name.replace(/(^|\s)(\S)/g, (m, s, c) => s + TurkishText.upper(c))
        }
        Label { text: "Açıklama (Opsiyonel)"; font.pixelSize: 12; color: Theme.secondaryText }
        GrowingTextArea {
            id: descriptionField
            area.objectName: "communityDescriptionField"
            Layout.fillWidth: true
            placeholderText: "Topluluğunuz hakkında kısa bir açıklama"
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: privacy.implicitHeight + 16
            radius: 8
            color: Theme.surfaceVariant
            ColumnLayout {
                id: privacy
                anchors.fill: parent
                anchors.margins: 8
                spacing: 0
                Label { text: "Gizlilik Ayarları"; font.bold: true; color: Theme.onSurface }
                PrivacyChoice {
                    id: openChoice
                    objectName: "openChoice"
                    text: "Açık Topluluk"
                    subtitle: "Herkes katılabilir, arama sonuçlarında görünür"
                    checked: true
                }
                PrivacyChoice {
                    id: secretChoice
                    objectName: "secretChoice"
                    text: "Gizli Topluluk"
                    subtitle: "Sadece davet kodu ile katılım"
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "cancelButton"; text: "İptal"; onClicked: OverlayHost.finish(dialog, null) }
            TextButton {
                id: createButton
                objectName: "createButton"
                text: "Oluştur"
                enabled: nameField.text.trim().length > 0
                // Material's disabled grey is too faint on the dialog's surface.
                contentItem: Text {
                    text: createButton.text
                    font: createButton.font
                    color: createButton.enabled ? Theme.primary : Theme.onSurfaceVariant
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    if (nameField.text.trim().length === 0)
                        return
                    OverlayHost.finish(dialog, { name: nameField.text.trim(), description: descriptionField.text.trim(), isPrivate: secretChoice.checked })
                }
            }
        }
    }
}
