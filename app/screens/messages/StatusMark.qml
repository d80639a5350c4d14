import QtQuick
import Tolvix

// An own message's delivery mark after its time: sent, delivered, read in blue, failed in red with
// the failure on hovering it. Only own rows make one (the list gives it them); the partner's rows
// have the avatar instead.
// A plain Text in the icon font rather than a MaterialIcon: the mark is never in a layout, and
// MaterialIcon's layout sizes would give every own row a layout attached object and four bindings.
Text {
    id: mark
    required property MessageBubble row
    // The row's delivery status (a Conversations.DeliveryStatus), handed over by the list from the
    // row itself: the bindings below that read it through row would be left to the interpreter
    // (a property of a component's type may be shadowed by a type derived from it).
    required property int status
    // The icon's ligature name in the Material Icons font.
    readonly property string name: status === Conversations.Sent ? "done"
        : status === Conversations.Delivered || status === Conversations.Read ? "done_all"
        : status === Conversations.Failed ? "error_outline" : "schedule"
    objectName: "statusMark"
    parent: row.timeArea
    x: Math.round(row.timeWidth + 4)
    y: Math.round((parent.height - height) / 2)
    font.pixelSize: row.markSize
    width: font.pixelSize
    height: font.pixelSize
    text: name
    textFormat: Text.PlainText
    font.family: "Material Icons"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    // Drawn on the bubble's own colour: read in blue, failed in red, otherwise the content colour
    // a little muted; each in the shade of it that reads there.
    color: Theme.readableShade(status === Conversations.Read ? Theme.blue
        : status === Conversations.Failed ? Theme.red
        : Qt.tint(row.bubbleColor, Qt.rgba(row.contentColor.r, row.contentColor.g, row.contentColor.b, 0.7)),
        row.bubbleColor)
    // Only a failed message gets the hover and the tooltip with the failure.
    Loader {
        active: mark.status === Conversations.Failed
        anchors.fill: parent
        source: "FailureTip.qml"
        onLoaded: (item as FailureTip).failure = Qt.binding(() => mark.row.failure)
    }
}
