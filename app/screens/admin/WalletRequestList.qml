import QtQuick
import Tolvix

// The payment request list. Its header and its paging row come from files of their own: Qt 6.4's
// ListView cannot create a header or footer declared in a file that binds its components, as the
// wallet screen does.
ListView {
    required property WalletAdminScreenState walletState
    // Whether Tab reaches the list's controls (false while its page is swiped away).
    property bool keysReach: true
    header: Qt.createComponent("WalletRequestsHeader.qml")
    footer: Qt.createComponent("WalletRequestsFooter.qml")
}
