pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Shapes
import Tolvix

// The administrator's wallet and accounting page: payment requests, transactions and statistics
// in three swipeable tabs below a gradient header.
Page {
    id: root
    objectName: "walletAdminScreen"
    background: Rectangle { color: Theme.background }

    WalletAdminScreenState { id: wallet; objectName: "walletState" }
    Component.onCompleted: wallet.start()

    // A colour name as the hue itself (for tinted bands and circles), as the shade of it that
    // reads as text or an icon on the theme's surfaces and those tints, and as the fill that
    // carries white text.
    function colourOf(key) {
        switch (key) {
        case "green": return Theme.green
        case "red": return Theme.red
        case "orange": return Theme.orange
        case "blue": return Theme.blue
        }
        return Theme.grey
    }
    function inkOf(key) {
        switch (key) {
        case "green": return Theme.greenInk
        case "red": return Theme.redInk
        case "orange": return Theme.orangeInk
        case "blue": return Theme.blueInk
        }
        return Theme.greyInk
    }
    function fillOf(key) {
        switch (key) {
        case "green": return Theme.greenFill
        case "red": return Theme.redFill
        case "orange": return Theme.orangeFill
        case "blue": return Theme.blueFill
        }
        return Theme.greyFill
    }
    function tint(colour, alpha) { return Qt.rgba(colour.r, colour.g, colour.b, alpha) }

    // A card on the page: surface colour, rounded, a thin outline.
    component Card: Rectangle {
        radius: 12
        color: Theme.surface
        border.color: Theme.outlineVariant
    }

    // A filled button with an icon before its label.
    component IconButton: FilledButton {
        id: iconButton
        property string iconName
        contentItem: IconButtonContent { button: iconButton }
    }
    // Its content, a component of its own: an id inside what contentItem is given would stop the
    // button deferring the assignment.
    component IconButtonContent: Item {
        id: content
        required property IconButton button
        implicitWidth: iconRow.implicitWidth
        implicitHeight: iconRow.implicitHeight
        Row {
            id: iconRow
            anchors.centerIn: parent
            spacing: 6
            MaterialIcon {
                name: content.button.iconName
                size: 18
                color: content.button.contentColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: content.button.text
                font: content.button.font
                color: content.button.contentColor
                opacity: content.button.enabled ? 1.0 : 0.6
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // ---- header: blue diagonal gradient, back button, titles, "Online" badge ----
    header: Item {
        id: headerBand
        objectName: "walletHeader"
        implicitHeight: headerRow.implicitHeight + 32
        // The diagonal as a shape's fill, which the software renderer draws as well.
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: headerBand.width; y2: headerBand.height
                    // Light only as far as the white titles still read on it.
                    GradientStop { position: 0; color: "#1565C0" }
                    GradientStop { position: 1; color: Theme.blueFill }
                }
                PathPolyline {
                    path: [Qt.point(0, 0), Qt.point(headerBand.width, 0), Qt.point(headerBand.width, headerBand.height),
                           Qt.point(0, headerBand.height), Qt.point(0, 0)]
                }
            }
        }
        RowLayout {
            id: headerRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 8
            anchors.rightMargin: 16
            spacing: 8
            ToolButton {
                objectName: "walletBack"
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: Navigator.maybePop()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: "Cüzdan & Muhasebe"
                    color: "white"
                    font.pixelSize: 22
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    text: "Finansal işlemler ve ödeme yönetimi"
                    // Fully white: at the gradient's light end a faded white would not read.
                    color: "white"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            Rectangle {
                objectName: "onlineBadge"
                implicitWidth: onlineRow.implicitWidth + 20
                implicitHeight: 28
                radius: 14
                color: Theme.greenFill
                Row {
                    id: onlineRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle { width: 8; height: 8; radius: 4; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    Label { text: "Online"; color: "white"; font.pixelSize: 12; font.bold: true }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "walletTabs"
            Layout.fillWidth: true
            currentIndex: pages.currentIndex
            Material.background: Theme.surface
            Material.accent: Theme.blueInk
            // One label size for every tab, the largest up to 13 px at which the widest label
            // fits its tab: a narrow window shrinks all three alike.
            readonly property var entries: [
                { label: "Ödeme İstekleri", icon: "payment", name: "tabRequests" },
                { label: "İşlemler", icon: "swap_horiz", name: "tabTransactions" },
                { label: "İstatistikler", icon: "bar_chart", name: "tabStatistics" }
            ]
            readonly property real widestLabel: Math.max(...entries.map(entry => labelMetrics.advanceWidth(entry.label)))
            FontMetrics {
                id: labelMetrics
                font.family: tabs.font.family
                font.pixelSize: 13
            }
            Repeater {
                model: tabs.entries
                delegate: TabButton {
                    id: tabButton
                    required property var modelData
                    required property int index
                    objectName: modelData.name
                    implicitHeight: 64
                    readonly property color shade: TabBar.tabBar && TabBar.tabBar.currentIndex === index ? Theme.blueInk : Theme.onSurfaceVariant
                    contentItem: Column {
                        spacing: 2
                        MaterialIcon {
                            name: tabButton.modelData.icon
                            color: tabButton.shade
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                        Label {
                            width: parent.width
                            text: tabButton.modelData.label
                            color: tabButton.shade
                            // A pixel to spare: hinting can widen a line by part of one.
                            font.pixelSize: Math.max(10, Math.min(13, Math.floor(13 * (width - 1) / tabs.widestLabel)))
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        // Tab goes from the tab bar into the page shown, and only into that one: the view itself
        // is no stop (it would hand the keyboard to its page, which shows no mark), and each page's
        // controls leave the Tab chain while the page is swiped away.
        SwipeView {
            id: pages
            objectName: "walletPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex
            clip: true
            activeFocusOnTab: false

            // ---- "Ödeme İstekleri" ----
            WalletRequestList {
                id: requestList
                objectName: "requestList"
                walletState: wallet
                clip: true
                spacing: 12
                bottomMargin: 16
                model: wallet.isLoadingRequests ? [] : wallet.paymentRequests
                keysReach: SwipeView.isCurrentItem
                ScrollBar.vertical: ScrollBar {}
                // The list is one stop of Tab, its current request, then that request's buttons;
                // Up and Down go from request to request (and the list scrolls to it).
                // (The request that takes the keyboard then becomes the current one: the one that
                // has it cannot leave the Tab chain before it has passed it on.)
                function stepRequest(step: int) {
                    const next = Math.max(0, Math.min(requestList.count - 1, requestList.currentIndex + step))
                    if (!requestList.itemAtIndex(next))
                        requestList.positionViewAtIndex(next, ListView.Contain)
                    const card = requestList.itemAtIndex(next)
                    if (card)
                        card.forceActiveFocus(Qt.TabFocusReason)
                }
                delegate: Control {
                    id: requestCard
                    objectName: "requestCard"
                    required property var record
                    required property int index
                    readonly property color shade: root.colourOf(record.colour)
                    readonly property color ink: root.inkOf(record.colour)
                    readonly property bool tabStop: ListView.isCurrentItem && requestList.keysReach
                    focusPolicy: tabStop ? Qt.TabFocus : Qt.NoFocus
                    x: 16
                    width: requestList.width - 32
                    implicitHeight: requestColumn.implicitHeight
                    padding: 0
                    clip: true
                    background: Card {}
                    // A button clicked in another request makes that one the current.
                    onActiveFocusChanged: if (activeFocus) requestList.currentIndex = index
                    Keys.onUpPressed: requestList.stepRequest(-1)
                    Keys.onDownPressed: requestList.stepRequest(1)
                    ColumnLayout {
                        id: requestColumn
                        width: parent.width
                        spacing: 0
                        Rectangle {
                            Layout.fillWidth: true
                            // Inside the card's outline.
                            Layout.margins: 1
                            Layout.bottomMargin: 0
                            implicitHeight: bandRow.implicitHeight + 24
                            color: Qt.tint(Theme.surface, root.tint(requestCard.shade, 0.1))
                            radius: 12
                            // Square lower corners where the band meets the body.
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 12; color: parent.color }
                            RowLayout {
                                id: bandRow
                                x: 12; y: 12
                                width: parent.width - 24
                                spacing: 12
                                Rectangle {
                                    implicitWidth: 40; implicitHeight: 40; radius: 20
                                    color: root.tint(requestCard.shade, 0.18)
                                    MaterialIcon { anchors.centerIn: parent; name: requestCard.record.icon; color: requestCard.ink }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        objectName: "requestPhone"
                                        Layout.fillWidth: true
                                        text: requestCard.record.phone
                                        textFormat: Text.PlainText
                                        clip: true
                                        font.bold: true
                                        font.pixelSize: 15
                                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                        color: Theme.onSurface
                                    }
                                    Label {
                                        objectName: "requestAmount"
                                        Layout.fillWidth: true
                                        text: requestCard.record.amount
                                        textFormat: Text.PlainText
                                        font.pixelSize: 18
                                        font.bold: true
                                        elide: Text.ElideRight
                                        color: requestCard.ink
                                    }
                                }
                                Rectangle {
                                    implicitWidth: chip.implicitWidth + 20
                                    implicitHeight: 26
                                    radius: 13
                                    color: root.fillOf(requestCard.record.colour)
                                    Label {
                                        id: chip
                                        objectName: "requestStatus"
                                        anchors.centerIn: parent
                                        text: requestCard.record.statusText
                                        color: "white"
                                        font.pixelSize: 12
                                        font.bold: true
                                    }
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.margins: 12
                            spacing: 8
                            RowLayout {
                                visible: requestCard.record.description !== ""
                                Layout.fillWidth: true
                                spacing: 8
                                MaterialIcon { name: "description"; size: 18; color: Theme.secondaryText; Layout.alignment: Qt.AlignTop }
                                Label {
                                    objectName: "requestDescription"
                                    Layout.fillWidth: true
                                    text: requestCard.record.description
                                    textFormat: Text.PlainText
                                    clip: true
                                    wrapMode: Text.Wrap
                                    color: Theme.onSurface
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                MaterialIcon { name: "access_time"; size: 18; color: Theme.secondaryText }
                                Label {
                                    Layout.fillWidth: true
                                    text: requestCard.record.time
                                    textFormat: Text.PlainText
                                    color: Theme.secondaryText
                                    font.pixelSize: 13
                                }
                            }
                            RowLayout {
                                visible: requestCard.record.canApprove || requestCard.record.canReject
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                spacing: 12
                                IconButton {
                                    objectName: "approveButton"
                                    focusPolicy: requestCard.tabStop ? Qt.StrongFocus : Qt.ClickFocus
                                    visible: requestCard.record.canApprove
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    text: "Onayla"
                                    iconName: "check"
                                    fillColor: Theme.greenFill
                                    textColor: "white"
                                    enabled: !requestCard.record.deciding
                                    onClicked: wallet.approvePaymentRequest(requestCard.index)
                                }
                                IconButton {
                                    objectName: "rejectButton"
                                    focusPolicy: requestCard.tabStop ? Qt.StrongFocus : Qt.ClickFocus
                                    visible: requestCard.record.canReject
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    text: "Reddet"
                                    iconName: "close"
                                    fillColor: Theme.redFill
                                    textColor: "white"
                                    enabled: !requestCard.record.deciding
                                    onClicked: wallet.rejectPaymentRequest(requestCard.index)
                                }
                            }
                        }
                    }
                }
            }

            // ---- "İşlemler" ----
            Item {
                id: transactionsPage
                readonly property bool keysReach: SwipeView.isCurrentItem
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    GridLayout {
                        Layout.fillWidth: true
                        Layout.margins: 16
                        // In a narrow window the button goes below the field, which keeps room
                        // for its whole placeholder.
                        columns: width < 420 ? 1 : 2
                        columnSpacing: 12
                        rowSpacing: 8
                        TextField {
                            objectName: "transactionSearch"
                            activeFocusOnTab: transactionsPage.keysReach
                            Layout.fillWidth: true
                            placeholderText: "Telefon numarası ile ara..."
                            placeholderTextColor: Theme.secondaryText
                            color: Theme.onSurface
                            leftPadding: 40
                            topPadding: 10
                            bottomPadding: 10
                            background: Rectangle {
                                implicitHeight: 44
                                radius: 10
                                color: Theme.surface
                                border.color: parent.activeFocus ? Theme.blueInk : Theme.outlineVariant
                                border.width: parent.activeFocus ? 2 : 1
                            }
                            // Searching is not offered yet: typing filters nothing.
                            MaterialIcon { name: "search"; x: 10; anchors.verticalCenter: parent.verticalCenter; color: Theme.secondaryText }
                        }
                        IconButton {
                            objectName: "refreshTransactions"
                            focusPolicy: transactionsPage.keysReach ? Qt.StrongFocus : Qt.ClickFocus
                            Layout.alignment: Qt.AlignRight
                            text: "Yenile"
                            iconName: "refresh"
                            fillColor: Theme.blueFill
                            textColor: "white"
                            onClicked: wallet.refreshTransactions()
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ProgressIndicator {
                            anchors.centerIn: parent
                            visible: wallet.isLoadingTransactions
                        }
                        Label {
                            anchors.centerIn: parent
                            visible: !wallet.isLoadingTransactions && wallet.transactions.count === 0
                            text: "İşlem bulunmuyor"
                            font.pixelSize: 16
                            color: Theme.secondaryText
                        }
                        ListView {
                            id: transactionList
                            objectName: "transactionList"
                            anchors.fill: parent
                            clip: true
                            spacing: 12
                            bottomMargin: 16
                            visible: !wallet.isLoadingTransactions
                            model: wallet.isLoadingTransactions ? [] : wallet.transactions
                            ScrollBar.vertical: ScrollBar {}
                            delegate: Card {
                                id: transactionCard
                                objectName: "transactionCard"
                                required property var record
                                readonly property color shade: root.colourOf(record.colour)
                                readonly property color ink: root.inkOf(record.colour)
                                x: 16
                                width: transactionList.width - 32
                                implicitHeight: transactionColumn.implicitHeight + 24
                                ColumnLayout {
                                    id: transactionColumn
                                    x: 12; y: 12
                                    width: parent.width - 24
                                    spacing: 6
                                    RowLayout {
                                        Layout.fillWidth: true
                                        spacing: 12
                                        Rectangle {
                                            implicitWidth: 40; implicitHeight: 40; radius: 20
                                            color: root.tint(transactionCard.shade, 0.15)
                                            MaterialIcon { anchors.centerIn: parent; name: transactionCard.record.icon; color: transactionCard.ink }
                                        }
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 2
                                            Label {
                                                objectName: "transactionTitle"
                                                Layout.fillWidth: true
                                                text: transactionCard.record.title
                                                font.bold: true
                                                elide: Text.ElideRight
                                                color: Theme.onSurface
                                            }
                                            Label {
                                                objectName: "transactionSubtitle"
                                                Layout.fillWidth: true
                                                text: transactionCard.record.subtitle
                                                textFormat: Text.PlainText
                                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                                font.pixelSize: 13
                                                color: Theme.secondaryText
                                            }
                                        }
                                        Label {
                                            objectName: "transactionAmount"
                                            // Large sums shrink rather than crowd out the phone numbers.
                                            Layout.preferredWidth: implicitWidth
                                            Layout.maximumWidth: transactionCard.width * 0.34
                                            horizontalAlignment: Text.AlignRight
                                            fontSizeMode: Text.HorizontalFit
                                            minimumPixelSize: 11
                                            text: transactionCard.record.amount
                                            textFormat: Text.PlainText
                                            font.pixelSize: 16
                                            font.bold: true
                                            color: transactionCard.ink
                                        }
                                    }
                                    Label {
                                        visible: transactionCard.record.description !== ""
                                        Layout.fillWidth: true
                                        text: transactionCard.record.description
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 13
                                        color: Theme.secondaryText
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: transactionCard.record.time
                                        textFormat: Text.PlainText
                                        font.pixelSize: 12
                                        color: Theme.secondaryText
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // ---- "İstatistikler" ----
            Flickable {
                id: statistics
                objectName: "statisticsPage"
                clip: true
                contentWidth: width
                contentHeight: statisticsColumn.implicitHeight + 32
                ScrollBar.vertical: ScrollBar {}
                ColumnLayout {
                    id: statisticsColumn
                    x: 16; y: 16
                    width: statistics.width - 32
                    spacing: 16
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Repeater {
                            model: [
                                { title: "Toplam Bakiye", value: wallet.totalBalanceText, icon: "account_balance_wallet", colour: "blue", name: "totalBalanceValue" },
                                { title: "Tamamlanan İşlemler", value: wallet.completedTransactionsText, icon: "check_circle", colour: "green", name: "completedTransactionsValue" }
                            ]
                            delegate: Card {
                                id: statCard
                                required property var modelData
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: 120
                                ColumnLayout {
                                    anchors.fill: parent
                                    anchors.margins: 14
                                    spacing: 4
                                    MaterialIcon { name: statCard.modelData.icon; size: 28; color: root.inkOf(statCard.modelData.colour) }
                                    Item { Layout.fillHeight: true }
                                    Label {
                                        objectName: statCard.modelData.name
                                        Layout.fillWidth: true
                                        text: statCard.modelData.value
                                        textFormat: Text.PlainText
                                        font.pixelSize: 22
                                        font.bold: true
                                        fontSizeMode: Text.HorizontalFit
                                        minimumPixelSize: 12
                                        color: Theme.onSurface
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: statCard.modelData.title
                                        font.pixelSize: 13
                                        wrapMode: Text.Wrap
                                        color: Theme.secondaryText
                                    }
                                }
                            }
                        }
                    }
                    Card {
                        objectName: "accountCard"
                        Layout.fillWidth: true
                        implicitHeight: accountColumn.implicitHeight + 32
                        ColumnLayout {
                            id: accountColumn
                            x: 16; y: 16
                            width: parent.width - 32
                            spacing: 10
                            Label { text: "Hesap Bilgileri"; font.pixelSize: 18; font.bold: true; color: Theme.onSurface }
                            Repeater {
                                model: [["Alıcı Adı Soyadı", wallet.payeeName], ["Banka", wallet.payeeBank], ["IBAN", wallet.payeeIban]]
                                delegate: RowLayout {
                                    id: accountRow
                                    required property var modelData
                                    Layout.fillWidth: true
                                    spacing: 8
                                    Label {
                                        Layout.preferredWidth: 130
                                        Layout.alignment: Qt.AlignTop
                                        text: accountRow.modelData[0] + ":"
                                        color: Theme.secondaryText
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: accountRow.modelData[1]
                                        textFormat: Text.PlainText
                                        wrapMode: Text.WrapAnywhere
                                        font.bold: true
                                        color: Theme.onSurface
                                    }
                                }
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                implicitHeight: noteRow.implicitHeight + 20
                                radius: 8
                                color: root.tint(Theme.orange, 0.12)
                                border.color: root.tint(Theme.orange, 0.4)
                                RowLayout {
                                    id: noteRow
                                    x: 10; y: 10
                                    width: parent.width - 20
                                    spacing: 8
                                    MaterialIcon { name: "info"; size: 20; color: Theme.orangeInk; Layout.alignment: Qt.AlignTop }
                                    Label {
                                        Layout.fillWidth: true
                                        text: "Açıklama alanına telefon numarası bildirilmesi zorunludur"
                                        wrapMode: Text.Wrap
                                        color: Theme.orangeInk
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
