import QtQuick
import Tolvix

// The payment request list. Its header and its paging row come from files of their own: Qt 6.4's
// ListView cannot create a header or footer declared in a file that binds its components, as the
// wallet screen does.
ListView {
    required property WalletAdminScreenState walletState
    header: Qt.createComponent("WalletRequestsHeader.qml")
    footer: Qt.createComponent("WalletRequestsFooter.qml")
}
