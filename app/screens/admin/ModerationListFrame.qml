pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The page of a paged moderation list: app bar with filters, clear and refresh, the counter row,
// then the error view, the spinner, the empty view or the cards with the paging row.
Page {
    id: root
    property string emptyText
    property string countUnit
    // The list's state object (a ModerationListState).
    property var frame: null
    background: Rectangle { color: Theme.background }

    Component.onCompleted: if (frame) frame.start()

    // A colour name as the hue itself (for tinted badges) and as the shade of it that reads as
    // text or an icon on the theme's surfaces and on those tints.
    function colourOf(key) {
        switch (key) {
        case "blue": return Theme.blue
        case "green": return Theme.green
        case "orange": return Theme.orange
        case "purple": return Theme.purple
        case "red": return Theme.red
        }
        return Theme.grey
    }
    function inkOf(key) {
        switch (key) {
        case "blue": return Theme.blueInk
        case "green": return Theme.greenInk
        case "orange": return Theme.orangeInk
        case "purple": return Theme.purpleInk
        case "red": return Theme.redInk
        }
        return Theme.greyInk
    }
    function tint(colour, alpha) { return Qt.rgba(colour.r, colour.g, colour.b, alpha) }

    // Below this width the title moves to the start, smaller, beside compact actions.
    readonly property bool narrow: width < 600

    header: AppBar {
        title: root.title
        centerTitle: Theme.appBarCenterTitle && !root.narrow
        titleSize: root.narrow ? 16 : 22
        ToolButton {
            objectName: "filtersButton"
            implicitWidth: root.narrow ? 40 : 48
            contentItem: MaterialIcon { name: "filter_list"; color: Theme.onSurface }
            onClicked: root.frame.showFilterDialog()
        }
        ToolButton {
            objectName: "clearFiltersButton"
            implicitWidth: root.narrow ? 40 : 48
            contentItem: MaterialIcon { name: "clear"; color: Theme.onSurface }
            onClicked: root.frame.clearFilters()
        }
        ToolButton {
            objectName: "refreshButton"
            implicitWidth: root.narrow ? 40 : 48
            contentItem: MaterialIcon { name: "refresh"; color: Theme.onSurface }
            onClicked: root.frame.refresh()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- counters
        RowLayout {
            objectName: "statsRow"
            Layout.fillWidth: true
            // Its own height: the cards fill the row, the row does not fill the page.
            Layout.fillHeight: false
            Layout.margins: root.narrow ? 8 : 16
            spacing: root.narrow ? 6 : 12
            Repeater {
                model: root.frame ? root.frame.statCards : []
                delegate: Rectangle {
                    id: statCard
                    required property var modelData
                    readonly property color accent: root.inkOf(modelData.colour)
                    readonly property bool narrow: root.narrow
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    // One height for the row: a title that wraps makes every card as tall as its own.
                    Layout.fillHeight: true
                    implicitHeight: statColumn.implicitHeight + (narrow ? 16 : 24)
                    radius: 12
                    color: Theme.surface
                    border.color: Theme.outlineVariant
                    ColumnLayout {
                        id: statColumn
                        x: parent.narrow ? 8 : 12
                        y: parent.narrow ? 8 : 12
                        width: parent.width - 2 * x
                        spacing: 4
                        MaterialIcon { name: statCard.modelData.icon; size: statCard.narrow ? 20 : 26; color: statCard.accent }
                        Label {
                            objectName: "statTitle"
                            Layout.fillWidth: true
                            text: statCard.modelData.title
                            wrapMode: Text.Wrap
                            font.pixelSize: statCard.narrow ? 11 : 13
                            color: Theme.secondaryText
                        }
                        Label {
                            objectName: "statValue"
                            Layout.fillWidth: true
                            text: statCard.modelData.value
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: statCard.narrow ? 18 : 24
                            font.bold: true
                            color: statCard.accent
                        }
                    }
                }
            }
        }

        // ---- content
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Error view
            ColumnLayout {
                objectName: "errorView"
                visible: root.frame && root.frame.hasError
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 560)
                spacing: 12
                MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "error_outline"; size: 64; color: Theme.redInk }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Hata Oluştu"
                    font.pixelSize: 20
                    font.bold: true
                    color: Theme.onBackground
                }
                Label {
                    objectName: "errorMessage"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: root.frame ? root.frame.errorMessage : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 8
                    elide: Text.ElideRight
                    color: Theme.secondaryText
                }
                FilledButton {
                    objectName: "retryButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Tekrar Dene"
                    onClicked: root.frame.retry()
                }
            }

            ProgressIndicator {
                anchors.centerIn: parent
                visible: root.frame && !root.frame.hasError && root.frame.isLoading
            }

            // Empty view
            ColumnLayout {
                objectName: "emptyView"
                visible: root.frame && !root.frame.hasError && !root.frame.isLoading && root.frame.cards.count === 0
                anchors.centerIn: parent
                spacing: 12
                MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "inbox"; size: 64; color: Theme.greyInk }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.emptyText
                    font.pixelSize: 16
                    color: Theme.greyInk
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                visible: root.frame && !root.frame.hasError && !root.frame.isLoading && root.frame.cards.count > 0

                ListView {
                    id: list
                    objectName: "logList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 8
                    Layout.leftMargin: root.narrow ? 8 : 16
                    Layout.rightMargin: root.narrow ? 8 : 16
                    topMargin: 4
                    bottomMargin: 16
                    model: root.frame ? root.frame.cards : []
                    ScrollBar.vertical: ScrollBar {}
                    delegate: ModerationLogCard {
                        required property var record
                        required property int index
                        width: list.width
                        card: record
                        page: root
                        onMenuChosen: key => root.frame.triggerMenu(index, key)
                    }
                }

                Rectangle {
                    visible: root.frame && root.frame.totalPages > 1
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.divider
                }
                // Paging row
                RowLayout {
                    objectName: "pagingRow"
                    visible: root.frame && root.frame.totalPages > 1
                    Layout.fillWidth: true
                    Layout.margins: 8
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    ToolButton {
                        objectName: "previousPageButton"
                        enabled: root.frame && root.frame.currentPage > 1
                        contentItem: MaterialIcon { name: "chevron_left"; color: parent.enabled ? Theme.onSurface : Theme.outline }
                        onClicked: root.frame.previousPage()
                    }
                    Label {
                        objectName: "pageLabel"
                        text: root.frame ? root.frame.currentPage + " / " + root.frame.totalPages : ""
                        color: Theme.onBackground
                    }
                    ToolButton {
                        objectName: "nextPageButton"
                        enabled: root.frame && root.frame.currentPage < root.frame.totalPages
                        contentItem: MaterialIcon { name: "chevron_right"; color: parent.enabled ? Theme.onSurface : Theme.outline }
                        onClicked: root.frame.nextPage()
                    }
                    Label {
                        objectName: "totalLabel"
                        Layout.leftMargin: 8
                        text: root.frame ? "Toplam: " + root.frame.totalCount + " " + root.countUnit : ""
                        color: Theme.secondaryText
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }
}
