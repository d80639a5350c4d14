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

    // The line with the cursor stays inside the field's paddings, where its text is drawn (the
    // style's own scrolling lets it sink into the bottom padding, where a new line goes undrawn),
    // also when the text grows a line after the cursor moved.
    function keepCursorInSight() {
        const flick = view.contentItem as Flickable
        if (!flick || !field.activeFocus)
            return
        const cursor = field.cursorRectangle
        const top = cursor.y - field.topPadding
        const bottom = cursor.y + cursor.height + field.bottomPadding
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.max(0, Math.min(bottom, flick.contentHeight) - flick.height)
    }
    Connections {
        target: field
        function onCursorRectangleChanged() { view.keepCursorInSight() }
        function onImplicitHeightChanged() { view.keepCursorInSight() }
    }
    // Grown by a line typed, it stays in sight of the page or dialog that scrolls it.
    onHeightChanged: {
        keepCursorInSight()
        if (field.activeFocus)
            KeyboardFocus.reveal(view)
    }
    onContentHeightChanged: keepCursorInSight()

    FontMetrics { id: metrics; font: field.font }
    OutlinedTextArea {
        id: field
        wrapMode: TextEdit.Wrap
    }
}
