import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The main area of the Communities screen: the public directory, the welcome view, the shown voice
// channel or the shown channel's chat, made anew when another is shown.
//
// Its own file, without ComponentBehavior: Bound: Qt 6.4's Loader cannot make a component bound
// to its file ("Cannot instantiate bound component outside its creation context"), while the
// screen's delegates need the binding.
Loader {
    id: area
    required property CommunityScreenState screenState
    sourceComponent: area.screenState.mainView === "directory" ? directoryView
                   : area.screenState.mainView === "welcome" ? welcomeView
                   : area.screenState.mainView === "voice" ? voiceView : chatView

    Component {
        id: welcomeView
        Item {
            objectName: "welcomeView"
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, 520)
                spacing: 12
                MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "groups"; size: 80; color: Theme.primary }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Tolvix Topluluklarına Hoş Geldiniz!"
                    font.pixelSize: 24
                    color: Theme.onSurface
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Soldan bir sunucu seçin ve topluluklarla etkileşime geçin."
                    color: Theme.secondaryText
                }
            }
        }
    }

    // Only this Loader makes these components, in this file's context, where its id is found; the
    // linter cannot know that of a component that is not bound.
    // qmllint disable unqualified
    Component {
        id: directoryView
        CommunityDirectoryView { screenState: area.screenState }
    }

    Component {
        id: voiceView
        VoiceChannelView { screenState: area.screenState }
    }

    Component {
        id: chatView
        ChannelChatScreen {
            // A map: its keys are read through a var.
            readonly property var shown: area.screenState.channels.shownChannel
            embedded: true
            channelName: shown.name !== undefined ? shown.name : ""
        }
    }
    // qmllint enable unqualified
}
