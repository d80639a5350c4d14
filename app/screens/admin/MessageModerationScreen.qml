import QtQuick
import Tolvix

// The message activity log with its counters, filters, paging and the delete action.
ModerationListFrame {
    objectName: "messageModerationScreen"
    title: "Mesaj Moderasyonu"
    emptyText: "Mesaj kaydı bulunamadı"
    countUnit: "mesaj"
    frame: MessageModerationScreenState { objectName: "messageState" }
}
