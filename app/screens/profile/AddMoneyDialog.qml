import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// "Bakiye Yükle": the account to transfer to, the amount and description, and the request.
Item {
    id: dialog
    objectName: "addMoneyDialog"
    property var form
    implicitWidth: 480
    implicitHeight: Math.min(640, content.implicitHeight + buttons.implicitHeight + 120)

    component AccountRow: RowLayout {
        property string label
        property string value
        Layout.fillWidth: true
        Label { text: parent.label + ":"; Layout.preferredWidth: 100; color: "#37474F"; font.pixelSize: 13 }
        Label { text: parent.value; textFormat: Text.PlainText; Layout.fillWidth: true; wrapMode: Text.WrapAnywhere; font.bold: true; color: "#0D47A1"; font.pixelSize: 13 }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label { text: "Bakiye Yükle"; font.pixelSize: 22; color: Theme.onSurface }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                id: content
                width: scroll.availableWidth
                spacing: 12
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: accountColumn.implicitHeight + 24
                    radius: 8
                    color: "#E3F2FD"
                    ColumnLayout {
                        id: accountColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 6
                        Label { text: "Hesap Bilgileri"; font.bold: true; color: "#0D47A1" }
                        AccountRow { label: "Alıcı Adı Soyadı"; value: dialog.form ? dialog.form.payeeName : "" }
                        AccountRow { label: "Banka"; value: dialog.form ? dialog.form.payeeBank : "" }
                        AccountRow { label: "IBAN"; value: dialog.form ? dialog.form.payeeIban : "" }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: warnRow.implicitHeight + 12
                            radius: 6
                            color: "#FFE0B2"
                            RowLayout {
                                id: warnRow
                                anchors.fill: parent
                                anchors.margins: 6
                                MaterialIcon { name: "warning"; size: 18; color: Theme.orange }
                                Label {
                                    text: "Açıklama alanına telefon numaranızı yazmayı unutmayın!"
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 12
                                    color: "#E65100"
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
                TextField {
                    id: amountField
                    objectName: "amountField"
                    Layout.fillWidth: true
                    placeholderText: "Gönderilen Tutar (₺)"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    leftPadding: 44
                    onTextEdited: dialog.form.amount = text
                    MaterialIcon { name: "payments"; color: Theme.primary; x: 12; anchors.verticalCenter: parent.verticalCenter }
                }
                Label { text: "Açıklama (Telefon numaranızı yazın)"; font.pixelSize: 12; color: Theme.onSurfaceVariant }
                TextArea {
                    objectName: "descriptionField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 72
                    placeholderText: dialog.form ? dialog.form.descriptionHint : ""
                    wrapMode: TextEdit.Wrap
                    leftPadding: 44
                    onTextChanged: if (dialog.form) dialog.form.description = text
                    MaterialIcon { name: "phone"; color: Theme.primary; x: 12; y: 14 }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: howColumn.implicitHeight + 24
                    radius: 8
                    color: "#E8F5E9"
                    ColumnLayout {
                        id: howColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 4
                        Label { text: "Nasıl çalışır?"; font.bold: true; color: "#1B5E20" }
                        Repeater {
                            model: ["1. Yukarıdaki hesap bilgilerini kullanarak para gönderin",
                                    "2. Gönderilen tutarı ve telefon numaranızı aşağıya yazın",
                                    "3. \"Onay İste\" butonuna tıklayın",
                                    "4. Admin onayladığında bakiyeniz yüklenecek"]
                            Label { required property string modelData; text: modelData; wrapMode: Text.Wrap; Layout.fillWidth: true; font.pixelSize: 12; color: "#2E7D32" }
                        }
                    }
                }
            }
        }
        RowLayout {
            id: buttons
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton { objectName: "addMoneyCancelButton"; text: "İptal"; onClicked: dialog.form.cancel() }
            FilledButton {
                objectName: "requestApprovalButton"
                enabled: dialog.form && !dialog.form.isSubmitting
                text: dialog.form && dialog.form.isSubmitting ? "" : "Onay İste"
                implicitWidth: 120
                onClicked: dialog.form.submit()
                ProgressIndicator {
                    anchors.centerIn: parent
                    visible: dialog.form && dialog.form.isSubmitting
                    size: 20
                }
            }
        }
    }
}
