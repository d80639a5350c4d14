import QtQuick
import Tolvix

// A page for the navigator tests: shows its label, can refuse pops and counts the refusals.
Rectangle {
    id: page
    property string label: "Sayfa"
    property bool refuse: false
    property int refusals: 0
    color: "white"

    PopScope.canPop: !page.refuse
    PopScope.onPopRefused: page.refusals++

    Text {
        objectName: "pageLabel"
        anchors.centerIn: parent
        text: page.label
        textFormat: Text.PlainText
    }
}
