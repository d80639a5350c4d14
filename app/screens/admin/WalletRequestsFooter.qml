import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolvix

// The payment request list's paging row, as the moderation lists page theirs. It reads the list
// it closes (set once the list has made it).
RowLayout {
    id: pagingRow
    readonly property WalletRequestList list: ListView.view as WalletRequestList
    readonly property WalletAdminScreenState wallet: list ? list.walletState : null
    objectName: "requestPagingRow"
    visible: pagingRow.wallet ? !pagingRow.wallet.isLoadingRequests && pagingRow.wallet.requestPageCount > 1 : false
    width: list ? list.width : 0
    height: visible ? implicitHeight + 16 : 0
    spacing: 8
    Item { Layout.fillWidth: true }
    ToolButton {
        objectName: "previousRequestPageButton"
        focusPolicy: pagingRow.list && pagingRow.list.keysReach ? Qt.StrongFocus : Qt.ClickFocus
        enabled: pagingRow.wallet ? pagingRow.wallet.requestPage > 1 : false
        contentItem: MaterialIcon { name: "chevron_left"; color: parent.enabled ? Theme.onSurface : Theme.outline }
        onClicked: pagingRow.wallet.previousRequestPage()
    }
    Label {
        objectName: "requestPageLabel"
        text: pagingRow.wallet ? pagingRow.wallet.requestPage + " / " + pagingRow.wallet.requestPageCount : ""
        color: Theme.onBackground
    }
    ToolButton {
        objectName: "nextRequestPageButton"
        focusPolicy: pagingRow.list && pagingRow.list.keysReach ? Qt.StrongFocus : Qt.ClickFocus
        enabled: pagingRow.wallet ? pagingRow.wallet.requestPage < pagingRow.wallet.requestPageCount : false
        contentItem: MaterialIcon { name: "chevron_right"; color: parent.enabled ? Theme.onSurface : Theme.outline }
        onClicked: pagingRow.wallet.nextRequestPage()
    }
    Item { Layout.fillWidth: true }
}
