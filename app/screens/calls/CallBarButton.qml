import QtQuick
import QtQuick.Controls
import Tolvix

// A button of a call screen's top bar (its content a white icon): reached with Tab and then marked
// by a white ring, as the primary colour does not read on the call's dark backgrounds; Space or
// Enter presses it.
ToolButton {
    id: button
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    FocusMark { border.color: "white" }
}
