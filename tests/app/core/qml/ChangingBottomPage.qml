import QtQuick
import QtQuick.Controls

// A page for the snack bar's measure: something animating all the time (as a spinner or a
// speaking ring does) and controls that come to the bottom edge later: one shown, one built by
// a loader, one sliding up from below the window.
Rectangle {
    id: page
    objectName: "changingPage"
    color: "white"
    property bool buttonShown: false
    property bool fieldLoaded: false
    property bool panelRaised: false

    Rectangle {
        objectName: "spinner"
        x: 20
        y: 20
        width: 40
        height: 40
        RotationAnimation on rotation { from: 0; to: 360; duration: 800; loops: Animation.Infinite }
        SequentialAnimation on color {
            loops: Animation.Infinite
            ColorAnimation { to: "steelblue"; duration: 300 }
            ColorAnimation { to: "orange"; duration: 300 }
        }
    }
    Button {
        objectName: "shownButton"
        visible: page.buttonShown
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        text: "Gönder"
    }
    Loader {
        active: page.fieldLoaded
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: 200
        sourceComponent: TextField { objectName: "loadedField" }
    }
    Button {
        objectName: "raisedButton"
        x: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.panelRaised ? 112 : -68
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 250 } }
        text: "Katıl"
    }
}
