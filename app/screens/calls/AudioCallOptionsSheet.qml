import QtQuick
import QtQuick.Layouts
import Tolvix

// More options of an audio call: the speaker, the switch to video and the microphone. Answers
// "speaker", "video" or "mute"; the screen acts once the sheet has closed.
Item {
    id: sheet
    objectName: "audioCallOptionsSheet"
    property bool isSpeakerOn: false
    property bool isAudioMuted: false
    implicitHeight: column.implicitHeight + 24

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.bottomMargin: 6
            width: 40; height: 4; radius: 2
            color: Theme.onSurfaceVariant
            opacity: 0.4
        }
        CallOptionEntry {
            objectName: "speakerOption"
            sheet: sheet
            glyph: sheet.isSpeakerOn ? "volume_mute" : "volume_up"
            text: sheet.isSpeakerOn ? "Hoparlörü Kapat" : "Hoparlörü Aç"
            answer: "speaker"
        }
        CallOptionEntry {
            objectName: "videoOption"
            sheet: sheet
            glyph: "videocam"
            text: "Video Aramaya Geç"
            answer: "video"
        }
        CallOptionEntry {
            objectName: "muteOption"
            sheet: sheet
            glyph: "record_voice_over"
            text: sheet.isAudioMuted ? "Sesi Aç" : "Sesi Kapat"
            answer: "mute"
        }
    }
}
