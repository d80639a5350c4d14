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

    // A label and its value side by side; both wrap, and the row is as tall as the taller one
    // (a plain row, not a layout: a layout would keep the unwrapped height and let the next
    // row or field be drawn over a wrapped text).
    component AccountRow: Item {
        id: row
        property string label
        property string value
        width: parent ? parent.width : 0
        implicitHeight: Math.max(rowLabel.implicitHeight, rowValue.implicitHeight)
        Label {
            id: rowLabel
            width: 124
            text: row.label + ":"
            wrapMode: Text.Wrap
            color: "#37474F"
            font.pixelSize: 13
        }
        Label {
            id: rowValue
            x: rowLabel.width + 6
            width: row.width - x
            text: row.value
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.bold: true
            color: "#0D47A1"
            font.pixelSize: 13
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label { text: "Bakiye Yükle"; font.pixelSize: 22; color: Theme.onSurface }
        ScrollView {
            id: scroll
            objectName: "addMoneyScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                id: content
                width: scroll.availableWidth
                spacing: 12
                Rectangle {
                    objectName: "accountCard"
                    Layout.fillWidth: true
                    implicitHeight: accountColumn.height + 24
                    radius: 8
                    color: "#E3F2FD"
                    Column {
                        id: accountColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 6
                        Label { text: "Hesap Bilgileri"; font.bold: true; color: "#0D47A1" }
                        AccountRow { label: "Alıcı Adı Soyadı"; value: dialog.form ? dialog.form.payeeName : "" }
                        AccountRow { label: "Banka"; value: dialog.form ? dialog.form.payeeBank : "" }
                        AccountRow { label: "IBAN"; value: dialog.form ? dialog.form.payeeIban : "" }
                        Rectangle {
                            width: parent.width
                            height: Math.max(warnIcon.height, warnText.implicitHeight) + 12
                            radius: 6
                            color: "#FFE0B2"
                            MaterialIcon { id: warnIcon; x: 6; y: 6; name: "warning"; size: 18; color: Theme.orange }
                            Label {
                                id: warnText
                                x: warnIcon.x + warnIcon.width + 6
                                y: 6
                                width: parent.width - x - 6
                                text: "Açıklama alanına telefon numaranızı yazmayı unutmayın!"
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: "#E65100"
                            }
                        }
                    }
                }
                // The hint goes once a sum is typed: the field's name then stands above it, in a
                // place kept for it so that nothing moves.
                Label {
                    objectName: "amountFieldLabel"
                    Layout.leftMargin: 44
                    text: amountField.placeholderText
                    opacity: amountField.text.length > 0 ? 1 : 0
                    font.pixelSize: 12
                    color: Theme.primary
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
