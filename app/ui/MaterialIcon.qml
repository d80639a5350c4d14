import QtQuick
import QtQuick.Layouts

// A Material Design icon by its ligature name ("qr_code", "timer_off", "call_end", ...), from the
// system's Material Icons font. In a layout it keeps its size: a row too narrow for its texts
// shrinks those, never the icon (shrunk icons would start the rows' texts at different x).
Text {
    property string name
    property int size: 24
    text: name
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: size
    width: size
    height: size
    Layout.minimumWidth: size
    Layout.minimumHeight: size
    Layout.preferredWidth: size
    Layout.preferredHeight: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
