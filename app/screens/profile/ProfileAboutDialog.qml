import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// About Tolvix: name, version, legal notice and a description; "Lisansları Görüntüle" shows the
// licences of the components the application is built on.
Item {
    id: dialog
    DialogScope.defaultButton: closeAboutButton
    objectName: "profileAboutDialog"
    property bool showsLicences: false
    implicitWidth: 440
    implicitHeight: showsLicences ? 520 : aboutColumn.implicitHeight + 48

    readonly property var licences: [
        { name: "Qt 6", text: "GNU Lesser General Public License v3 (LGPL-3.0)" },
        { name: "QCoro", text: "MIT License" },
        { name: "JSON for Modern C++ (nlohmann-json)", text: "MIT License" },
        { name: "SQLite", text: "Public Domain" },
        { name: "GStreamer", text: "GNU Lesser General Public License v2.1 (LGPL-2.1)" },
        { name: "libnice", text: "Mozilla Public License 1.1 / LGPL-2.1" },
        { name: "ZXing-C++", text: "Apache License 2.0" },
        { name: "QR Code generator library", text: "MIT License" },
        { name: "Material Design Icons", text: "Apache License 2.0" },
        { name: "DejaVu Fonts", text: "Bitstream Vera Fonts License" },
        { name: "Noto Color Emoji", text: "SIL Open Font License 1.1" }
    ]

    ColumnLayout {
        id: aboutColumn
        visible: !dialog.showsLicences
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 12
        // As wide as the dialog's margins allow: in a narrow window the notice wraps inside them.
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            AppLogo { Layout.preferredWidth: 56; Layout.preferredHeight: 56 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: "Tolvix"; font.pixelSize: 22; color: Theme.onSurface }
                Label { text: "1.0.0"; color: Theme.onSurfaceVariant }
                Label {
                    Layout.fillWidth: true
                    text: "© 2025 Tolvix. Tüm hakları saklıdır."
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 8
            wrapMode: Text.Wrap
            text: "Tolvix; mesajlaşma, topluluklar, sesli kanallar ve aramaları tek bir uygulamada buluşturan bir iletişim platformudur."
            color: Theme.onSurface
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { objectName: "showLicencesButton"; text: "Lisansları Görüntüle"; onClicked: dialog.showsLicences = true }
            TextButton { id: closeAboutButton; objectName: "closeAboutButton"; text: "Kapat"; onClicked: OverlayHost.finish(dialog, null) }
        }
    }

    ColumnLayout {
        visible: dialog.showsLicences
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8
        Label { text: "Lisanslar"; font.pixelSize: 22; color: Theme.onSurface }
        Label { text: "Tolvix 1.0.0"; color: Theme.onSurfaceVariant }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.licences
            spacing: 8
            delegate: ColumnLayout {
                id: licence
                required property var modelData
                width: ListView.view.width
                spacing: 0
                Label { text: licence.modelData.name; font.bold: true; color: Theme.onSurface }
                Label { text: licence.modelData.text; color: Theme.onSurfaceVariant; wrapMode: Text.Wrap; Layout.fillWidth: true }
            }
            ScrollBar.vertical: ScrollBar {}
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            TextButton { text: "Geri"; onClicked: dialog.showsLicences = false }
            TextButton { text: "Kapat"; onClicked: OverlayHost.finish(dialog, null) }
        }
    }
}
