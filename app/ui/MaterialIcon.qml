import QtQuick

// A Material Design icon by its ligature name ("qr_code", "timer_off", "call_end", ...), from the
// system's Material Icons font.
Text {
    property string name
    property int size: 24
    text: name
    textFormat: Text.PlainText
    font.family: "Material Icons"
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
