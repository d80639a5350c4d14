import QtQuick
import QtQuick.Controls
import Tolvix

// A text longer than a bubble shows: its start, and a control that opens the whole text. The
// control is a Tab stop (a click leaves the keyboard where it was) and Space opens the text.
TextMessage {
    id: row
    required property int index
    signal wholeTextRequested(int row)
    contentWidth: Math.max(body.width, wholeTextLink.implicitWidth)
    contentHeight: body.height + 4 + wholeTextLink.height

    AbstractButton {
        id: wholeTextLink
        objectName: "wholeTextLink"
        y: row.body.height + 4
        focusPolicy: Qt.TabFocus
        padding: 2
        leftPadding: 0
        text: "Tamamını göster"
        contentItem: Text {
            text: wholeTextLink.text
            color: row.contentColor
            font.pixelSize: 13
            font.bold: true
            font.underline: true
        }
        // In the bubble's own text colour: the primary colour would not show on a sent bubble.
        FocusMark { anchors.margins: -2; border.color: row.contentColor }
        onClicked: row.wholeTextRequested(row.index)
    }
}
