import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The payment request list's header: the two counters, then the loading or the empty view. It
// reads the list it heads (set once the list has made it).
ColumnLayout {
    id: requestsHeader
    readonly property WalletRequestList list: ListView.view as WalletRequestList
    readonly property WalletAdminScreenState wallet: list ? list.walletState : null
    width: list ? list.width : 0
    spacing: 12

    // A statistic on a two-colour gradient: icon, value, title, all white. The gradient runs
    // from a deeper shade to the hue's fill, so that white reads anywhere on it.
    component GradientStat: Item {
        id: stat
        property string title
        property string value
        property string iconName
        property color from
        property color to
        property string valueName
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 112
        // A plain rectangle's gradient: both scene graph renderers draw it (no shader effect).
        Rectangle {
            anchors.fill: parent
            radius: 14
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: stat.from }
                GradientStop { position: 1; color: stat.to }
            }
        }
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 14
            spacing: 2
            MaterialIcon { name: stat.iconName; size: 24; color: "white" }
            Item { Layout.fillHeight: true }
            Label {
                objectName: stat.valueName
                Layout.fillWidth: true
                text: stat.value
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
            }
            Label {
                Layout.fillWidth: true
                text: stat.title
                color: "white"
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 16
        Layout.bottomMargin: 0
        spacing: 12
        GradientStat {
            title: "Bekleyen İstekler"
            value: requestsHeader.wallet ? requestsHeader.wallet.pendingRequestsText : ""
            iconName: "pending_actions"
            from: Qt.darker(Theme.orangeFill, 1.2); to: Theme.orangeFill
            valueName: "pendingRequestsValue"
        }
        GradientStat {
            title: "Günlük Hacim"
            value: requestsHeader.wallet ? requestsHeader.wallet.dailyVolumeText : ""
            iconName: "trending_up"
            from: Qt.darker(Theme.greenFill, 1.2); to: Theme.greenFill
            valueName: "dailyVolumeValue"
        }
    }
    ColumnLayout {
        visible: requestsHeader.wallet ? requestsHeader.wallet.isLoadingRequests : false
        Layout.fillWidth: true
        Layout.topMargin: 32
        spacing: 12
        ProgressIndicator { Layout.alignment: Qt.AlignHCenter }
        Label { Layout.alignment: Qt.AlignHCenter; text: "Ödeme istekleri yükleniyor..."; color: Theme.secondaryText }
    }
    ColumnLayout {
        visible: requestsHeader.wallet ? !requestsHeader.wallet.isLoadingRequests && requestsHeader.wallet.paymentRequests.count === 0 : false
        Layout.fillWidth: true
        Layout.topMargin: 32
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 8
        MaterialIcon { Layout.alignment: Qt.AlignHCenter; name: "payment"; size: 64; color: Theme.secondaryText }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Bekleyen ödeme isteği bulunmuyor"
            font.pixelSize: 17
            font.bold: true
            color: Theme.onBackground
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Yeni istekler geldiğinde burada görünecek"
            color: Theme.secondaryText
        }
    }
    Item { implicitHeight: 0 }
}
