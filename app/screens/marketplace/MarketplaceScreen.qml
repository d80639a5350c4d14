import QtQuick
import QtQuick.Controls

// The marketplace area: a placeholder page until the shop exists.
Page {
    objectName: "marketplaceScreen"
    // Nothing here takes the keyboard, so the page holds it while it is shown: it stays in the
    // signed-in frame, not on the page stack where the area shown before left it.
    focus: true
    Component.onCompleted: forceActiveFocus()

    Label {
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Pazaryeri - E-ticaret ürünleri burada listelenecek"
    }
}
