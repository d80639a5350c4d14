import QtQuick
import Tolvix

// Route "/": the splash while the first-screen decision runs, then the main shell or the login
// screen. The shell's page cannot be popped.
Item {
    id: wrapper
    objectName: "authWrapper"

    AuthWrapperState { id: state }

    PopScope.canPop: state.isLoading || !state.isAuthenticated
    PopScope.onPopRefused: state.onPopRefused()

    SplashView {
        anchors.fill: parent
        visible: state.isLoading
    }

    Loader {
        objectName: "authWrapperContent"
        anchors.fill: parent
        active: !state.isLoading
        source: state.isAuthenticated ? "../home/MainScreen.qml" : "LoginScreen.qml"
    }
}
