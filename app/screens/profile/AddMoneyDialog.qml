pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// "Bakiye Yükle": the account to transfer to, the amount and description, and the request.
Item {
    id: dialog
    DialogScope.defaultButton: requestApprovalButton
    objectName: "addMoneyDialog"
    property var form
    implicitWidth: 480
    implicitHeight: Math.min(640, content.implicitHeight + buttons.implicitHeight + 120)

    // The information panels: pale tints with deep text in the light theme; in the dark one the
    // tint over the dialog's surface with light text, so the panels sit in the dark dialog.
    readonly property color accountFill: Theme.dark ? Qt.rgba(0.13, 0.59, 0.95, 0.16) : "#E3F2FD"
    readonly property color accountText: Theme.dark ? "#90CAF9" : "#0D47A1"
    readonly property color accountLabel: Theme.dark ? "#CFD8DC" : "#37474F"
    readonly property color warningFill: Theme.dark ? Qt.rgba(1.0, 0.6, 0.0, 0.18) : "#FFE0B2"
    readonly property color warningText: Theme.dark ? "#FFCC80" : "#A33B00"
    readonly property color howFill: Theme.dark ? Qt.rgba(0.30, 0.69, 0.31, 0.16) : "#E8F5E9"
    readonly property color howTitle: Theme.dark ? "#A5D6A7" : "#1B5E20"
    readonly property color howText: Theme.dark ? "#C8E6C9" : "#2E7D32"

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
            color: dialog.accountLabel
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
            color: dialog.accountText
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
            // The scroll bar has a strip of its own in the dialog's margin: it is never drawn over
            // a field's end, and the fields keep their width (the IBAN its one line).
            readonly property real barStrip: ScrollBar.vertical.width + 4
            Layout.rightMargin: -barStrip
            rightPadding: barStrip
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
                    color: dialog.accountFill
                    Column {
                        id: accountColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 6
                        Label { text: "Hesap Bilgileri"; font.bold: true; color: dialog.accountText }
                        AccountRow { label: "Alıcı Adı Soyadı"; value: dialog.form ? dialog.form.payeeName : "" }
                        AccountRow { label: "Banka"; value: dialog.form ? dialog.form.payeeBank : "" }
                        AccountRow { label: "IBAN"; value: dialog.form ? dialog.form.payeeIban : "" }
                        Rectangle {
                            width: parent.width
                            height: Math.max(warnIcon.height, warnText.implicitHeight) + 12
                            radius: 6
                            objectName: "warningCard"
                            color: dialog.warningFill
                            MaterialIcon { id: warnIcon; x: 6; y: 6; name: "warning"; size: 18; color: dialog.warningText }
                            Label {
                                id: warnText
                                x: warnIcon.x + warnIcon.width + 6
                                y: 6
                                width: parent.width - x - 6
                                text: "Açıklama alanına telefon numaranızı yazmayı unutmayın!"
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: dialog.warningText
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
                // Two lines that grow with a longer text and then scroll, keeping the cursor in sight.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: descriptionArea.implicitHeight
                    GrowingTextArea {
                        id: descriptionArea
                        anchors.fill: parent
                        area.objectName: "descriptionField"
                        area.leftPadding: 44
                        minimumLines: 2
                        maximumLines: 4
                        placeholderText: dialog.form ? dialog.form.descriptionHint : ""
                        onTextChanged: if (dialog.form) dialog.form.description = text
                    }
                    MaterialIcon { name: "phone"; color: Theme.primary; x: 12; y: 14 }
                }
                Rectangle {
                    objectName: "howCard"
                    Layout.fillWidth: true
                    implicitHeight: howColumn.implicitHeight + 24
                    radius: 8
                    color: dialog.howFill
                    ColumnLayout {
                        id: howColumn
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 4
                        Label { text: "Nasıl çalışır?"; font.bold: true; color: dialog.howTitle }
                        Repeater {
                            model: ["1. Yukarıdaki hesap bilgilerini kullanarak para gönderin",
                                    "2. Gönderilen tutarı ve telefon numaranızı aşağıya yazın",
                                    "3. \"Onay İste\" butonuna tıklayın",
                                    "4. Admin onayladığında bakiyeniz yüklenecek"]
                            Label { required property string modelData; text: modelData; wrapMode: Text.Wrap; Layout.fillWidth: true; font.pixelSize: 12; color: dialog.howText }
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
                id: requestApprovalButton
                objectName: "requestApprovalButton"
                enabled: !!dialog.form && !dialog.form.isSubmitting
                text: dialog.form && dialog.form.isSubmitting ? "" : "Onay İste"
                implicitWidth: 120
                onClicked: dialog.form.submit()
                ProgressIndicator {
                    anchors.centerIn: parent
                    visible: !!dialog.form && dialog.form.isSubmitting
                    size: 20
                }
            }
        }
    }
}
