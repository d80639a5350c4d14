import QtQuick
import QtQuick.Controls
import Tolvix

// A multi-line field that grows with its text from minimumLines to maximumLines and then scrolls,
// keeping the cursor in sight. Its frame stays around the shown lines (a TextArea inside a
// scrolling view draws its background on the view, not on the text).
ScrollView {
    id: view
    property alias area: field
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property int minimumLines: 2
    property int maximumLines: 5
    readonly property real fieldPadding: field.topPadding + field.bottomPadding
    readonly property real lineHeight: metrics.lineSpacing
    implicitHeight: Math.min(Math.max(field.implicitHeight, minimumLines * lineHeight + fieldPadding),
                             maximumLines * lineHeight + fieldPadding)
    // Its width comes from where it is placed; a long line never widens it.
    implicitWidth: 120
    // The field wraps at the view's width and scrolls only up and down.
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    // The keyboard given to the view goes on to its field.
    onActiveFocusChanged: if (activeFocus) field.forceActiveFocus()

    // While its text fits, a wheel turned over it scrolls the page or dialog that holds it.
    wheelEnabled: contentHeight > availableHeight + 0.5

    FontMetrics { id: metrics; font: field.font }
    OutlinedTextArea {
        id: field
        wrapMode: TextEdit.Wrap
    }
}
