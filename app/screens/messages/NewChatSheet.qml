pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// Whom to talk to: the contact service's people, searchable; users of the system open a chat,
// the others are invited. Two entries lead on to the group and broadcast list sheets.
Rectangle {
    id: sheet
    objectName: "newChatSheet"
    color: Theme.surface
    radius: 20

    NewChatSheetState { id: chooser }
    Component.onCompleted: chooser.load()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            title: "Yeni Sohbet Başlat"
            onCloseClicked: OverlayHost.finish(sheet, undefined)
        }

        TextField {
            id: search
            objectName: "contactSearchField"
            Layout.fillWidth: true
            Layout.margins: 16
            placeholderText: "Kişi ara..."
            leftPadding: 44
            onTextChanged: chooser.query = text
            background: Rectangle { radius: height / 2; color: Theme.surfaceVariant }
            MaterialIcon {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                color: Theme.onSurfaceVariant
            }
        }

        component FixedEntry: SheetRow {
            id: fixed
            property string glyph
            property string subtitle
            property color badge: Theme.primary
            property color glyphColor: Theme.onPrimary
            Layout.fillWidth: true
            implicitHeight: 64
            contentItem: RowLayout {
                spacing: 16
                Rectangle {
                    width: 44; height: 44; radius: 22
                    color: fixed.badge
                    MaterialIcon { objectName: "fixedEntryGlyph"; anchors.centerIn: parent; name: fixed.glyph; color: fixed.glyphColor }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { Layout.fillWidth: true; text: fixed.text; font.bold: true; color: Theme.onSurface }
                    Label { Layout.fillWidth: true; text: fixed.subtitle; font.pixelSize: 12; color: Theme.secondaryText }
                }
            }
        }
        FixedEntry {
            objectName: "newGroupEntry"
            text: "Yeni Grup Oluştur"
            subtitle: "Birden fazla kişiyle grup sohbeti başlat"
            glyph: "group"
            onClicked: chooser.newGroup()
        }
        FixedEntry {
            objectName: "newBroadcastEntry"
            text: "Yeni Yayın Listesi"
            subtitle: "Birden fazla kişiye aynı anda mesaj gönder"
            glyph: "campaign"
            badge: Theme.orangeFill
            glyphColor: "white"
            onClicked: chooser.newBroadcast()
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "contactsLoading"
                visible: chooser.loading
                anchors.centerIn: parent
                spacing: 12
                ProgressIndicator { Layout.alignment: Qt.AlignHCenter }
                Label { Layout.fillWidth: true; text: "Kişiler yükleniyor..."; color: Theme.secondaryText }
            }

            ListView {
                id: list
                objectName: "contactList"
                visible: !chooser.loading && chooser.rows.length > 0
                anchors.fill: parent
                clip: true
                model: chooser.rows
                delegate: SheetRow {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "contactRow"
                    // The row of someone not using the system does nothing: Tab goes to its
                    // "Davet Et" button alone.
                    focusPolicy: row.modelData.hasApp ? Qt.StrongFocus : Qt.NoFocus
                    width: list.width
                    implicitHeight: 64
                    onClicked: chooser.rowTapped(row.index)
                    contentItem: RowLayout {
                        spacing: 16
                        Rectangle {
                            width: 44; height: 44; radius: 22
                            color: row.modelData.hasApp ? Theme.primary : Theme.greyFill
                            Label {
                                anchors.centerIn: parent
                                text: row.modelData.avatar
                                textFormat: Text.PlainText
                                color: "white"
                                font.bold: true
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: ShownText.line(row.modelData.name)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.onSurface
                            }
                            Label {
                                objectName: "contactSubtitle"
                                text: row.modelData.hasApp ? row.modelData.lastSeen : "Uygulamada değil"
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: row.modelData.hasApp && row.modelData.isOnline ? Theme.greenInk : Theme.secondaryText
                            }
                        }
                        MaterialIcon { visible: row.modelData.hasApp; name: "message"; color: Theme.greenInk }
                        FilledButton {
                            objectName: "inviteButton"
                            visible: !row.modelData.hasApp
                            text: "Davet Et"
                            fillColor: Theme.orangeFill
                            textColor: "white"
                            onClicked: chooser.invite(row.index)
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "contactsEmpty"
                visible: !chooser.loading && chooser.rows.length === 0
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 400)
                spacing: 12
                MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "contacts"; size: 72; color: Theme.greyInk }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Henüz rehberinizde kişi bulunmuyor."
                    font.pixelSize: 16
                    color: Theme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Kişi eklemek için telefon numarası ile arama yapın."
                    font.pixelSize: 13
                    color: Theme.secondaryText
                }
                FilledButton {
                    objectName: "addByPhoneButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Telefon Numarası ile Ekle"
                    onClicked: chooser.addByPhone()
                }
            }
        }
    }
}
