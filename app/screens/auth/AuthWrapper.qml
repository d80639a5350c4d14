import QtQuick
import Tolvix

// Route "/": the splash while the first-screen decision runs, then the main shell or the login
// screen. The shell's page cannot be popped.
Item {
    id: wrapper
    objectName: "authWrapper"

    AuthWrapperState { id: wrapperState }

    PopScope.canPop: wrapperState.isLoading || !wrapperState.isAuthenticated
    PopScope.onPopRefused: wrapperState.onPopRefused()

    SplashView {
        anchors.fill: parent
        visible: wrapperState.isLoading
    }

    // One binding decides what is built: with two (active and source) the login screen would be
    // built for a moment on the way to the shell.
    Loader {
        objectName: "authWrapperContent"
        anchors.fill: parent
        source: wrapperState.isLoading ? ""
              : wrapperState.isAuthenticated ? "../home/MainScreen.qml" : "LoginScreen.qml"
    }
}
