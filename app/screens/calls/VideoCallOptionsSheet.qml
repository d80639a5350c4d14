import QtQuick
import QtQuick.Layouts
import Tolvix

// More options of a video call. Answers "message", "speaker", "share" or "flip"; the share and
// camera entries are only offered for a video call.
Item {
    id: sheet
    objectName: "videoCallOptionsSheet"
    property bool isSpeakerOn: false
    property bool isVideoCall: false
    property bool isScreenSharing: false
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
            objectName: "messageOption"
            sheet: sheet
            glyph: "chat_bubble"
            text: "Mesaj Gönder"
            answer: "message"
        }
        CallOptionEntry {
            objectName: "speakerOption"
            sheet: sheet
            glyph: "record_voice_over"
            text: sheet.isSpeakerOn ? "Hoparlörü Kapat" : "Hoparlörü Aç"
            answer: "speaker"
        }
        CallOptionEntry {
            objectName: "shareOption"
            visible: sheet.isVideoCall
            sheet: sheet
            glyph: sheet.isScreenSharing ? "stop_screen_share" : "screen_share"
            text: sheet.isScreenSharing ? "Ekran Paylaşımını Durdur" : "Ekran Paylaş"
            answer: "share"
        }
        CallOptionEntry {
            objectName: "flipOption"
            visible: sheet.isVideoCall
            sheet: sheet
            glyph: "flip_camera_ios"
            text: "Kamerayı Çevir"
            answer: "flip"
        }
    }
}
