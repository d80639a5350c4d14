import QtQuick
import QtQuick.Controls

// The marketplace area: a placeholder page until the shop exists.
Page {
    Label {
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "Pazaryeri - E-ticaret ürünleri burada listelenecek"
    }
}
