pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The public directory: the main area while no community is selected.
Item {
    id: directory
    objectName: "publicDirectory"
    required property var screenState

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MaterialIcon { name: "public"; size: 32; color: Theme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { objectName: "directoryHeading"; Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Herkese Açık Topluluklar"; font.pixelSize: 22; font.bold: true; color: Theme.onSurface }
                Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "İlgi alanınıza uygun topluluklara katılın"; color: Theme.secondaryText }
            }
        }
        TextField {
            objectName: "directorySearch"
            Layout.fillWidth: true
            Layout.maximumWidth: 600
            placeholderText: "Topluluk ara..."
            leftPadding: 40
            MaterialIcon { anchors.left: parent.left; anchors.leftMargin: 10; anchors.verticalCenter: parent.verticalCenter; name: "search"; color: Theme.secondaryText }
        }
        GridView {
            id: grid
            objectName: "directoryGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            readonly property int columns: directory.screenState.rail.directoryColumnCount(directory.width)
            readonly property real aspect: directory.screenState.rail.directoryCardAspect(directory.width)
            cellWidth: width / columns
            // Never lower than a card's lines need: in a narrow window the ratio alone would leave
            // the description no room at all.
            cellHeight: Math.max((cellWidth - 12) / aspect + 12, cardLinesHeight)
            readonly property real cardLinesHeight: 24 + 12 + 3 * 4 + avatarLine.lineSpacing + nameLine.lineSpacing
                                                    + 2 * descriptionLine.lineSpacing + 20 + 8
            FontMetrics { id: avatarLine; font.pixelSize: 28 }
            FontMetrics { id: nameLine; font.bold: true }
            FontMetrics { id: descriptionLine; font.pixelSize: 12 }
            model: directory.screenState.rail.publicCommunities
            // Every card of the short directory is made, also those scrolled out of sight, so that
            // Tab reaches each one (and scrolls it into sight).
            cacheBuffer: 4000
            delegate: Item {
                id: entry
                required property var modelData
                width: grid.cellWidth
                height: grid.cellHeight
                // Clicked, or reached with Tab and chosen with Enter (Space is the push-to-talk key
                // of the Communities screen).
                AbstractButton {
                    objectName: "communityCard_" + entry.modelData.id
                    anchors.fill: parent
                    anchors.rightMargin: 12
                    anchors.bottomMargin: 12
                    focusPolicy: Qt.StrongFocus
                    padding: 12
                    onClicked: directory.screenState.rail.joinPublicCommunity(entry.modelData.id)
                    background: Rectangle {
                        radius: 12
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.outlineVariant
                    }
                    FocusMark { radius: 10 }
                    contentItem: ColumnLayout {
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            Label { text: entry.modelData.avatar; textFormat: Text.PlainText; font.pixelSize: parent.width > 176 ? 28 : 22 }
                            Item { Layout.fillWidth: true }
                            MaterialIcon { visible: entry.modelData.isVerified; name: "verified"; size: 20; color: Theme.primary }
                        }
                        Label { Layout.fillWidth: true; text: entry.modelData.name; textFormat: Text.PlainText; font.bold: true; elide: Text.ElideRight; maximumLineCount: 1; color: Theme.onSurface }
                        Label { Layout.fillWidth: true; Layout.fillHeight: true; text: entry.modelData.description; textFormat: Text.PlainText; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight; font.pixelSize: 12; color: Theme.secondaryText }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            MaterialIcon { name: "people"; size: 16; color: Theme.secondaryText }
                            Label { Layout.fillWidth: true; text: directory.screenState.rail.memberCountText(entry.modelData.memberCount) + " üye"; font.pixelSize: 12; color: Theme.secondaryText; elide: Text.ElideRight }
                            Label {
                                leftPadding: 6
                                rightPadding: 6
                                Layout.preferredHeight: 20
                                verticalAlignment: Text.AlignVCenter
                                text: entry.modelData.category
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: Theme.onPrimaryContainer
                                background: Rectangle { radius: 10; color: Theme.primaryContainer }
                            }
                        }
                    }
                }
            }
        }
    }
}
