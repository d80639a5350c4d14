import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// A calendar for one day between firstDate and lastDate, opened with OverlayHost.showDialog.
// Dates go in and out as "yyyy-MM-dd" text (no time of day, so no time zone can shift them); the
// result is the chosen day, or null when dismissed. The month/year title opens a year list, so
// that a day decades back is a few clicks away. With the keyboard: the arrow keys on the days move
// the chosen day (Up and Down a week, Page Up and Page Down a month) and Enter takes it.
Item {
    id: picker
    objectName: "datePickerDialog"
    DialogScope.defaultButton: okButton
    property string initialDate
    property string firstDate
    property string lastDate
    property string helpText: "Tarih seçin"

    readonly property date first: parseDay(firstDate)
    readonly property date last: parseDay(lastDate)
    property date selected: clampDay(parseDay(initialDate))
    property int shownYear: selected.getFullYear()
    property int shownMonth: selected.getMonth()
    property bool choosingYear: false
    readonly property var trLocale: Qt.locale("tr_TR")

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 32

    function parseDay(text) {
        const parts = String(text).split("-")
        return new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]))
    }
    function dayText(day) { return Qt.formatDate(day, "yyyy-MM-dd") }
    function clampDay(day) { return day < first ? first : (day > last ? last : day) }
    function selectable(day) { return day >= first && day <= last }
    function monthIndex(year, month) { return year * 12 + month }
    function canShow(year, month) {
        const index = monthIndex(year, month)
        return index >= monthIndex(first.getFullYear(), first.getMonth())
            && index <= monthIndex(last.getFullYear(), last.getMonth())
    }
    function canMove(step) {
        const index = monthIndex(shownYear, shownMonth) + step
        return canShow(Math.floor(index / 12), index % 12)
    }
    function moveMonth(step) {
        if (!canMove(step))
            return
        const index = monthIndex(shownYear, shownMonth) + step
        shownYear = Math.floor(index / 12)
        shownMonth = index % 12
    }
    function chooseYear(year) {
        shownYear = year
        if (!canShow(year, shownMonth))
            shownMonth = year === first.getFullYear() ? first.getMonth() : last.getMonth()
        choosingYear = false
    }
    function choose(day) {
        if (selectable(day))
            selected = day
    }
    // Moves the chosen day by days or months, to the first or last day at most, and shows its month.
    function moveSelection(days, months) {
        const wanted = new Date(selected.getFullYear(), selected.getMonth() + months, 1)
        const lastOfMonth = new Date(wanted.getFullYear(), wanted.getMonth() + 1, 0).getDate()
        wanted.setDate(Math.min(selected.getDate(), lastOfMonth) + days)
        selected = clampDay(wanted)
        shownYear = selected.getFullYear()
        shownMonth = selected.getMonth()
    }
    function accept() { OverlayHost.finish(picker, dayText(selected)) }
    function cancel() { OverlayHost.finish(picker, null) }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            text: picker.helpText
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
        }
        Label {
            objectName: "selectedDayText"
            text: picker.selected.toLocaleDateString(picker.trLocale, "d MMMM yyyy")
            font.pixelSize: 28
            color: Theme.onSurface
        }

        RowLayout {
            Layout.fillWidth: true
            TextButton {
                objectName: "monthYearButton"
                text: new Date(picker.shownYear, picker.shownMonth, 1).toLocaleDateString(picker.trLocale, "MMMM yyyy")
                      + (picker.choosingYear ? "  \u25B4" : "  \u25BE")
                textColor: Theme.onSurfaceVariant
                onClicked: picker.choosingYear = !picker.choosingYear
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "previousMonthButton"
                visible: !picker.choosingYear
                text: "\u2039"
                font.pixelSize: 22
                enabled: picker.canMove(-1)
                onClicked: picker.moveMonth(-1)
            }
            ToolButton {
                objectName: "nextMonthButton"
                visible: !picker.choosingYear
                text: "\u203A"
                font.pixelSize: 22
                enabled: picker.canMove(1)
                onClicked: picker.moveMonth(1)
            }
        }

        GridView {
            id: years
            objectName: "yearList"
            visible: picker.choosingYear
            Layout.fillWidth: true
            Layout.preferredHeight: 280
            // In a low window the list gives up height, so that the buttons stay on the card.
            Layout.fillHeight: true
            Layout.minimumHeight: 144
            clip: true
            cellWidth: width / 3
            cellHeight: 48
            model: picker.last.getFullYear() - picker.first.getFullYear() + 1
            // It opens on the shown year, not at its top (the last year), once laid out.
            function revealShownYear() {
                if (!visible || width <= 0 || height <= 0)
                    return
                forceLayout()
                positionViewAtIndex(picker.last.getFullYear() - picker.shownYear, GridView.Center)
            }
            onVisibleChanged: revealShownYear()
            onWidthChanged: revealShownYear()
            onHeightChanged: revealShownYear()
            // This file leaves its components unbound: Qt 6.4's MonthGrid sets context properties on
            // each day it makes, which a bound delegate refuses ("Cannot set property on internal
            // context"). The delegates reach the picker through their context, as they always did.
            delegate: TextButton {
                required property int index
                // qmllint disable unqualified
                readonly property int year: picker.last.getFullYear() - index
                width: years.cellWidth
                height: years.cellHeight
                text: String(year)
                textColor: year === picker.shownYear ? Theme.primary : Theme.onSurface
                font.bold: year === picker.shownYear
                onClicked: picker.chooseYear(year)
                // qmllint enable unqualified
            }
        }

        DayOfWeekRow {
            visible: !picker.choosingYear
            Layout.fillWidth: true
            // Qt 6.4's type descriptions leave out QLocale, so the linter cannot type this binding.
            // qmllint disable type
            locale: picker.trLocale
            // qmllint enable type
            delegate: Label {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
        }

        MonthGrid {
            id: grid
            objectName: "monthGrid"
            visible: !picker.choosingYear
            Layout.fillWidth: true
            Layout.preferredHeight: 240
            // In a low window its six rows close up, so that the buttons stay on the card.
            Layout.fillHeight: true
            Layout.minimumHeight: 168
            // Qt 6.4's type descriptions leave out QLocale, so the linter cannot type this binding.
            // qmllint disable type
            locale: picker.trLocale
            // qmllint enable type
            year: picker.shownYear
            month: picker.shownMonth
            Keys.onLeftPressed: picker.moveSelection(-1, 0)
            Keys.onRightPressed: picker.moveSelection(1, 0)
            Keys.onUpPressed: picker.moveSelection(-7, 0)
            Keys.onDownPressed: picker.moveSelection(7, 0)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                    picker.moveSelection(0, event.key === Qt.Key_PageUp ? -1 : 1)
                    event.accepted = true
                }
            }
            delegate: Item {
                id: cell
                required property int day
                required property int month
                required property int year
                readonly property date cellDay: new Date(year, month, day)
                // Unbound, as the year list's delegate says.
                // qmllint disable unqualified
                readonly property bool inMonth: month === grid.month
                readonly property bool enabledDay: inMonth && picker.selectable(cellDay)
                readonly property bool isSelected: inMonth && picker.dayText(cellDay) === picker.dayText(picker.selected)
                objectName: inMonth ? "day-" + picker.dayText(cellDay) : ""
                // qmllint enable unqualified
                implicitWidth: 40
                implicitHeight: 36

                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    radius: 18
                    color: cell.isSelected ? Theme.primary : "transparent"
                }
                Label {
                    anchors.centerIn: parent
                    visible: cell.inMonth
                    text: cell.day
                    font.pixelSize: 14
                    color: cell.isSelected ? Theme.onPrimary : Theme.onSurface
                    opacity: cell.enabledDay ? 1 : 0.38
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: cell.enabledDay
                    // qmllint disable unqualified
                    onClicked: picker.choose(cell.cellDay)
                    // qmllint enable unqualified
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            TextButton {
                objectName: "cancelButton"
                text: "İptal"
                onClicked: picker.cancel()
            }
            TextButton {
                id: okButton
                objectName: "okButton"
                text: "Tamam"
                onClicked: picker.accept()
            }
        }
    }
}
