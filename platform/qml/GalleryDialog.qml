import QtQuick
import QtQuick.Dialogs

// The gallery: the system's file dialog for one picture. Answers, by the signal done, with the
// chosen file's URL, or null when cancelled.
FileDialog {
    signal done(var result)
    objectName: "galleryDialog"
    title: "Fotoğraf Seç"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Resimler (*.jpg *.jpeg *.png *.bmp *.gif *.webp)"]
    onAccepted: done(selectedFile)
    onRejected: done(null)
}
