import QtQuick
import Tolvix

// A text longer than a bubble shows: its start, and a control that opens the whole text.
TextMessage {
    id: row
    required property int index
    signal wholeTextRequested(int row)
    contentWidth: Math.max(body.width, wholeTextLink.implicitWidth)
    contentHeight: body.height + 4 + wholeTextLink.height

    Text {
        id: wholeTextLink
        objectName: "wholeTextLink"
        y: row.body.height + 4
        text: "Tamamını göster"
        color: row.contentColor
        font.pixelSize: 13
        font.bold: true
        font.underline: true
        TapHandler { onTapped: row.wholeTextRequested(row.index) }
    }
}
