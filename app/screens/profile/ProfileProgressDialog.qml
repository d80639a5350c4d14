import QtQuick
import Tolvix

// Only a centred progress indicator, while the sign-out runs.
Item {
    objectName: "profileProgressDialog"
    implicitWidth: 96
    implicitHeight: 96
    ProgressIndicator { anchors.centerIn: parent }
}
