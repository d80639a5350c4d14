pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A new group: a name, a description and at least two members among the samples.
Rectangle {
    id: sheet
    objectName: "newGroupSheet"
    color: Theme.surface
    radius: 20

    GroupSheetState { id: group }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            title: "Yeni Grup Oluştur"
            actionText: "Oluştur"
            actionName: "createGroupButton"
            actionEnabled: group.canCreate
            onCloseClicked: OverlayHost.finish(sheet, undefined)
            onActionClicked: group.create()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 16
            RoundButton {
                Layout.alignment: Qt.AlignTop
                width: 56; height: 56
                contentItem: MaterialIcon { name: "photo_camera"; color: Theme.onSurfaceVariant }
            }
            ColumnLayout {
                Layout.fillWidth: true
                EmojiLineField {
                    objectName: "groupNameField"
                    Layout.fillWidth: true
                    placeholderText: "Grup adı (zorunlu)"
                    // The style's hint colour is too faint to read on the sheet.
                    placeholderTextColor: Theme.secondaryText
                    onLineChanged: group.groupName = line
                }
                OutlinedTextArea {
                    objectName: "groupDescriptionField"
                    Layout.fillWidth: true
                    Layout.maximumHeight: 72
                    placeholderText: "Grup açıklaması (isteğe bağlı)"
                    placeholderTextColor: Theme.secondaryText
                    wrapMode: TextEdit.Wrap
                    onTextChanged: group.description = text
                }
            }
        }

        // Its place is kept while nobody is chosen: the rows below must not move under the
        // pointer when the first person is picked or the last one removed.
        RecipientChips {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.preferredHeight: 76
            model: group.selected
            onRemoveClicked: name => group.remove(name)
        }

        RowLayout {
            Layout.leftMargin: 16
            Layout.bottomMargin: 8
            Label {
                objectName: "memberCount"
                text: "Katılımcılar: " + group.selected.length
                font.bold: true
                color: Theme.onSurface
            }
            Label {
                visible: group.selected.length < 2
                objectName: "memberMinimumHint"
                text: " (En az 2 kişi seçin)"
                font.pixelSize: 12
                color: Theme.orangeInk
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }

        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: group.members
            delegate: SheetRow {
                id: row
                required property var modelData
                objectName: "memberRow"
                width: list.width
                implicitHeight: 64
                onClicked: group.toggle(row.modelData.name)
                contentItem: RowLayout {
                    spacing: 16
                    Item {
                        width: 44; height: 44
                        Rectangle {
                            anchors.fill: parent
                            radius: 22
                            color: row.modelData.selected ? Theme.primary : "#E0E0E0"
                            Label {
                                objectName: "memberAvatarText"
                                anchors.centerIn: parent
                                text: row.modelData.avatar
                                font.bold: true
                                color: row.modelData.selected ? Theme.onPrimary : "#616161"
                            }
                        }
                        Rectangle {
                            visible: row.modelData.isOnline && !row.modelData.selected
                            width: 14; height: 14; radius: 7
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            color: Theme.green
                            border.color: "white"
                            border.width: 2
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { Layout.fillWidth: true; text: ShownText.line(row.modelData.name); color: row.modelData.selected ? Theme.primary : Theme.onSurface }
                        Label {
                            objectName: "memberPresence"
                            text: row.modelData.isOnline ? "Çevrimiçi" : "Son görülme: 2 saat önce"
                            font.pixelSize: 12
                            color: row.modelData.isOnline ? Theme.greenInk : Theme.secondaryText
                        }
                    }
                    MaterialIcon {
                        name: row.modelData.selected ? "check_circle" : "radio_button_unchecked"
                        color: row.modelData.selected ? Theme.primary : Theme.greyInk
                    }
                }
            }
        }
    }
}
