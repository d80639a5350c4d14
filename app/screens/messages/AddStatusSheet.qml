pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// What kind of status to share; answers "text", "image" or "video".
Rectangle {
    id: sheet
    objectName: "addStatusSheet"
    color: Theme.surface
    radius: 20

    component OptionCard: SheetRow {
        id: card
        property string glyph
        property string subtitle
        // The card is tinted with accent; its disc (under a white icon) and its chevron take the
        // shades of it that read.
        property color accent
        property color accentFill
        property color accentInk
        property string answer
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: 76
        onClicked: OverlayHost.finish(sheet, card.answer)
        background: Rectangle {
            radius: 12
            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, card.down ? 0.2 : 0.08)
            border.color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.4)
        }
        contentItem: RowLayout {
            spacing: 16
            Rectangle {
                width: 48; height: 48; radius: 24
                color: card.accentFill
                MaterialIcon { anchors.centerIn: parent; name: card.glyph; color: "white" }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { Layout.fillWidth: true; text: card.text; font.bold: true; font.pixelSize: 16; color: Theme.onSurface }
                Label { Layout.fillWidth: true; text: card.subtitle; color: Theme.secondaryText }
            }
            MaterialIcon { name: "chevron_right"; color: card.accentInk }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        SheetHeader {
            Layout.fillWidth: true
            title: "Yeni Anlık Paylaş"
            onCloseClicked: OverlayHost.finish(sheet, undefined)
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
                Label {
                    Layout.leftMargin: 16
                    Layout.topMargin: 20
                    text: "Ne paylaşmak istiyorsun?"
                    font.pixelSize: 18
                    font.bold: true
                    color: Theme.onSurface
                }
                OptionCard {
                    objectName: "textStatusCard"
                    text: "Metin Anlığı"; subtitle: "Düşüncelerini paylaş"; glyph: "text_fields"; answer: "text"
                    accent: Theme.blue; accentFill: Theme.blueFill; accentInk: Theme.blueInk
                }
                OptionCard {
                    objectName: "imageStatusCard"
                    text: "Fotoğraf Anlığı"; subtitle: "Kamera veya galeriden seç"; glyph: "image"; answer: "image"
                    accent: Theme.green; accentFill: Theme.greenFill; accentInk: Theme.greenInk
                }
                OptionCard {
                    objectName: "videoStatusCard"
                    text: "Video Anlığı"; subtitle: "Kamera veya galeriden seç"; glyph: "videocam"; answer: "video"
                    accent: Theme.red; accentFill: Theme.redFill; accentInk: Theme.redInk
                }
                Item { Layout.fillHeight: true }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    implicitHeight: info.implicitHeight + 24
                    radius: 12
                    color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.1)
                    RowLayout {
                        id: info
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8
                        MaterialIcon { name: "info"; color: Theme.blueInk }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: "Anlık paylaşımların 24 saat sonra otomatik olarak silinir"
                            color: Theme.blueInk
                        }
                    }
                }
            }
        }
    }
}
