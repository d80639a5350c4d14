import QtQuick
import QtQuick.Controls
import Tolvix

// A row of a sheet or a menu: reached with Tab, marked while it has the keyboard focus, chosen
// with Enter as with Space or a click.
ItemDelegate {
    id: row
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    FocusMark {}
}
