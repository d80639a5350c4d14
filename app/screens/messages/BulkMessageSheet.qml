import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// One text sent to several people, each as a conversation of its own.
Rectangle {
    id: sheet
    objectName: "bulkMessageSheet"
    color: Theme.surface
    radius: 20

    BulkMessageSheetState { id: bulk }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            color: Theme.purpleFill
            title: "Toplu Mesaj Gönder"
            actionText: "Gönder"
            actionName: "sendBulkButton"
            actionEnabled: bulk.canSend
            onCloseClicked: OverlayHost.finish(sheet, undefined)
            onActionClicked: bulk.send()
        }
        // Below the header the sheet scrolls where the window is too low for all of it.
        Flickable {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: content.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Shown while there is more below, and only then: a person sees that the sheet goes on.
            // (A policy that turns from always on back to as needed would leave the style's bar
            // in sight, full length, over a sheet that has nothing more.)
            ScrollBar.vertical: ScrollBar {
                objectName: "sheetScrollBar"
                visible: body.contentHeight > body.height + 1
                policy: ScrollBar.AlwaysOn
            }

            ColumnLayout {
                id: content
                width: body.width
                height: Math.max(body.height, implicitHeight)
                spacing: 12
                NoteBox {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    tint: Theme.purple
                    title: "Toplu Mesaj Hakkında"
                    text: "Aynı mesajı seçtiğiniz kişilere bireysel olarak gönderir. Her kişi mesajı sadece sizden almış gibi görür, grup oluşturulmaz."
                }
                OutlinedTextArea {
                    objectName: "bulkMessageField"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.maximumHeight: 96
                    placeholderText: "Göndermek istediğiniz mesajı yazın..."
                    wrapMode: TextEdit.Wrap
                    leftPadding: 44
                    Material.accent: Theme.purpleInk
                    focusColor: Theme.purpleInk
                    onTextChanged: bulk.message = text
                    // At a narrow width the hint wraps onto a second line rather than being cut.
                    Component.onCompleted: {
                        for (let i = 0; i < children.length; ++i) {
                            const child = children[i]
                            if (child["elide"] !== undefined && child["text"] === placeholderText)
                                child["wrapMode"] = Text.Wrap
                        }
                    }
                    MaterialIcon {
                        x: 12
                        y: 14
                        name: "message"
                        color: Theme.purpleInk
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 12
                    // Two halves of the row, whatever their labels' widths.
                    OutlinedButton {
                        objectName: "attachFileButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "Dosya Ekle"
                        iconName: "attach_file"
                        textColor: Theme.purpleInk
                        onClicked: bulk.attachFile()
                    }
                    OutlinedButton {
                        objectName: "attachPhotoButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "Fotoğraf"
                        iconName: "photo"
                        textColor: Theme.purpleInk
                        onClicked: bulk.attachPhoto()
                    }
                }
                RecipientChips {
                    visible: bulk.recipients.length > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.preferredHeight: 76
                    chipColor: Theme.purpleFill
                    letterColor: "white"
                    model: bulk.recipients
                    onRemoveClicked: name => bulk.remove(name)
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Label { text: "Seçilen kişiler: " + bulk.recipients.length; font.bold: true; color: Theme.onSurface }
                    // Wraps where the row is too narrow for it beside the button.
                    Label {
                        visible: bulk.recipients.length === 0
                        Layout.fillWidth: true
                        text: " (En az 1 kişi seçin)"
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Theme.purpleInk
                    }
                    Item { Layout.fillWidth: true }
                    // Never enabled: grey, yet readable, with its select-all icon before the label.
                    Button {
                        id: noContactsButton
                        objectName: "noContactsButton"
                        enabled: false
                        flat: true
                        text: "Kişi Yok"
                        font.capitalization: Font.MixedCase
                        font.pixelSize: 12
                        contentItem: Row {
                            spacing: 4
                            MaterialIcon {
                                objectName: "noContactsIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                name: "select_all"
                                size: 16
                                color: Theme.secondaryText
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: noContactsButton.text
                                font: noContactsButton.font
                                color: Theme.secondaryText
                            }
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Never lower than the empty state: the sheet scrolls instead.
                    Layout.minimumHeight: emptyPeople.implicitHeight + 24
                    EmptyPeople {
                        id: emptyPeople
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 400)
                        glyph: "send_to_mobile"
                        tint: Theme.purpleInk
                        title: "Toplu mesaj için kişi bulunamadı."
                        hint: "Toplu mesaj göndermek için önce rehberinize kişi ekleyin."
                    }
                }
            }
        }
    }
}
