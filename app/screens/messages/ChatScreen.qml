import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Tolvix

// The one-to-one chat: app bar with presence and call buttons, quick replies, the messages, the
// emoji grid and the input bar, and the floating call indicator while a call runs.
// The parts built by loaders (and the quick replies' and emoji grid's delegates) reach this file's
// ids without the file being bound (pragma ComponentBehavior: Bound): Qt 6.4's Loader cannot build a bound component. Where
// they do, qmllint is told to leave the ids it cannot place.
Rectangle {
    id: screen
    objectName: "chatScreen"
    property string contactName
    property string contactAvatar
    property bool isOnline: false
    readonly property alias chatState: chat
    color: Theme.background

    // A chat opens ready for typing: the keyboard focus the page gets goes on to the input.
    StackView.onActivated: input.forceActiveFocus()
    onActiveFocusChanged: if (activeFocus) input.forceActiveFocus()

    Component.onCompleted: {
        // Qt.callLater is a method of the Qt object; qmllint 6.4 takes it for a property.
        // qmllint disable type
        Qt.callLater(chat._scrollToBottom)
        // qmllint enable type
        Qt.callLater(() => chat.measureInputBar(inputBar.height))
    }
    // A new window size: the list goes to its end and the input bar is measured again.
    onWidthChanged: relayout()
    onHeightChanged: relayout()
    function relayout() {
        // qmllint disable type
        Qt.callLater(chat._scrollToBottom)
        // qmllint enable type
        Qt.callLater(() => chat.measureInputBar(inputBar.height))
    }

    // ---- app bar
    Rectangle {
        id: appBar
        objectName: "chatAppBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 60
        // The messages area's bar colour: white text needs the deep shade of the primary colour
        // in the dark theme.
        color: Theme.dark ? Theme.primaryContainer : Theme.primary
        // Its texts, icons and buttons' focus marks (the shared mark's primary colour would not
        // show on the bar).
        readonly property color contentColor: "white"
        z: 2
        // In a narrow window the buttons sit closer, leaving the contact's name its room.
        readonly property bool compact: width < 420
        readonly property real buttonWidth: compact ? 40 : 48

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: appBar.compact ? 2 : 6
            ToolButton {
                objectName: "chatBack"
                implicitWidth: appBar.buttonWidth
                visible: Navigator.canPop
                contentItem: MaterialIcon { name: "arrow_back"; color: appBar.contentColor }
                FocusMark { border.color: appBar.contentColor }
                onClicked: Navigator.maybePop()
            }
            Item {
                implicitWidth: 40
                implicitHeight: 40
                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    // A lighter disc on the bar, no lighter than the white letter reads on.
                    color: Theme.readableShade(Qt.tint(appBar.color, Qt.rgba(1, 1, 1, 0.25)), appBar.contentColor)
                    Label {
                        anchors.centerIn: parent
                        text: screen.contactAvatar
                        textFormat: Text.PlainText
                        color: appBar.contentColor
                        font.pixelSize: 18
                    }
                }
                Rectangle {
                    objectName: "onlineDot"
                    visible: screen.isOnline
                    width: 12
                    height: 12
                    radius: 6
                    color: Theme.green
                    border.color: appBar.color
                    border.width: 2
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                NameText {
                    objectName: "chatTitle"
                    Layout.fillWidth: true
                    plainText: screen.contactName
                    // A narrow window shrinks the name before it cuts it.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    elide: Text.ElideRight
                    color: appBar.contentColor
                    font.pixelSize: 17
                    font.bold: true
                }
                Label {
                    id: presence
                    objectName: "presenceLine"
                    Layout.fillWidth: true
                    text: chat.presenceText
                    color: appBar.contentColor
                    opacity: 0.85
                    font.pixelSize: 12
                    font.italic: chat.isTyping
                    SequentialAnimation {
                        running: chat.isTyping
                        loops: Animation.Infinite
                        NumberAnimation {
                            target: presence; property: "opacity"
                            from: 0.85; to: 0.4; duration: 750; easing.type: Easing.InOutQuad
                        }
                        NumberAnimation {
                            target: presence; property: "opacity"
                            from: 0.4; to: 0.85; duration: 750; easing.type: Easing.InOutQuad
                        }
                        onRunningChanged: if (!running) presence.opacity = 0.85
                    }
                }
            }
            ToolButton {
                objectName: "videoCallButton"
                implicitWidth: appBar.buttonWidth
                contentItem: MaterialIcon { name: "videocam"; color: appBar.contentColor }
                FocusMark { border.color: appBar.contentColor }
                onClicked: chat.startVideoCall()
            }
            ToolButton {
                objectName: "audioCallButton"
                implicitWidth: appBar.buttonWidth
                contentItem: MaterialIcon { name: "call"; color: appBar.contentColor }
                FocusMark { border.color: appBar.contentColor }
                onClicked: chat.startAudioCall()
            }
            ToolButton {
                id: menuButton
                objectName: "chatMenuButton"
                implicitWidth: appBar.buttonWidth
                contentItem: MaterialIcon { name: "more_vert"; color: appBar.contentColor }
                FocusMark { border.color: appBar.contentColor }
                onClicked: {
                    chatMenuLoader.active = true
                    // Opened leftwards from the button's right edge: the menu is wider than the
                    // space to the right of the button.
                    const menu = chatMenuLoader.item
                    menu.popup(menuButton, menuButton.width - menu.width, menuButton.height)
                }
            }
        }
    }

    // Built when first opened: most chats never open their menu.
    // qmllint disable unqualified
    Loader {
        id: chatMenuLoader
        active: false
        sourceComponent: Menu {
            objectName: "chatMenu"
            // A click beside the open menu only closes it: it starts no call and sends no quick
            // reply. The barrier that takes that click is clear, the chat beneath is not dimmed.
            modal: true
            dim: true
            T.Overlay.modal: Rectangle { color: "transparent" }
            // Kept inside the window, also where it is narrower than the menu's items.
            margins: 8
            width: Math.min(320, screen.width - 16)
            Repeater {
                model: [
                    { value: "view_contact", icon: "person", label: "Kişi bilgisi" },
                    { value: "media", icon: "photo_library", label: "Medya, bağlantılar ve dökümanlar" },
                    { value: "search", icon: "search", label: "Ara" },
                    { value: "mute", icon: "notifications_off", label: "Sessiz" },
                    { value: "wallpaper", icon: "wallpaper", label: "Duvar kağıdı" },
                    { value: "clear_chat", icon: "delete_sweep", label: "Sohbeti temizle", red: true }
                ]
                MenuItem {
                    id: menuEntry
                    required property var modelData
                    objectName: "menu_" + modelData.value
                    width: parent ? parent.width : implicitWidth
                    contentItem: RowLayout {
                        spacing: 12
                        MaterialIcon {
                            name: menuEntry.modelData.icon
                            size: 20
                            color: menuEntry.modelData.red ? Theme.redInk : Theme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: menuEntry.modelData.label
                            wrapMode: Text.Wrap
                            color: menuEntry.modelData.red ? Theme.redInk : Theme.onSurface
                        }
                    }
                    onTriggered: chat.onMenuSelected(menuEntry.modelData.value)
                }
            }
        }
    }
    // qmllint enable unqualified

    // ---- body
    ColumnLayout {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 0

        // The call indicator has a band of its own under the app bar: it covers no button and
        // no message.
        Item {
            objectName: "chatCallIndicatorBand"
            visible: chat.showCallIndicator
            Layout.fillWidth: true
            implicitHeight: visible ? callIndicator.height + 16 : 0
            Rectangle {
                id: callIndicator
                objectName: "chatCallIndicator"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 20
                height: 52
                width: indicatorRow.implicitWidth + 32
                radius: 26
                color: Theme.greenFill
                RowLayout {
                    id: indicatorRow
                    anchors.centerIn: parent
                    spacing: 10
                    MaterialIcon {
                        name: chat.indicatorIcon
                        color: "white"
                    }
                    ColumnLayout {
                        spacing: 0
                        Label {
                            objectName: "chatCallIndicatorTitle"
                            text: ShownText.line(chat.indicatorTitle)
                            textFormat: Text.PlainText
                            color: "white"
                            font.bold: true
                            Layout.maximumWidth: 180
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "chatCallIndicatorSubtitle"
                            text: chat.indicatorSubtitle
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 12
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: chat.openCallScreen()
                }
            }
        }

        ListView {
            id: quickReplies
            objectName: "quickReplies"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            visible: chat.quickReplies.length > 0
            orientation: ListView.Horizontal
            spacing: 8
            leftMargin: 8
            rightMargin: 8
            clip: true
            model: chat.quickReplies
            delegate: Rectangle {
                id: chip
                required property string modelData
                required property int index
                objectName: "quickReply_" + index
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                height: 32
                radius: 16
                color: Theme.surfaceVariant
                border.color: Theme.outlineVariant
                // The emoji chips in colour, as pictures the image cache keeps from one opening
                // to the next (the text font has monochrome emoji of its own).
                readonly property bool emoji: index < 6
                // As tall as the text chips' line (the picture fills its square). From the font as
                // set: the fontInfo of a Label that holds no text is never brought up to date.
                readonly property int emojiSide: Math.round(chipText.font.pixelSize * 1.2)
                width: (emoji ? emojiSide : chipText.implicitWidth) + 24
                Image {
                    objectName: "quickReplyEmoji"
                    visible: chip.emoji
                    anchors.centerIn: parent
                    width: chip.emojiSide
                    height: chip.emojiSide
                    sourceSize.width: chip.emojiSide * 2
                    sourceSize.height: chip.emojiSide * 2
                    source: chip.emoji ? "image://emoji/" + encodeURIComponent(chip.modelData) : ""
                }
                Label {
                    id: chipText
                    objectName: "quickReplyText"
                    visible: !chip.emoji
                    anchors.centerIn: parent
                    text: chip.emoji ? "" : chip.modelData
                    textFormat: Text.PlainText
                    color: Theme.onSurfaceVariant
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    // qmllint disable unqualified
                    onClicked: chat.sendQuickReply(chip.modelData)
                    // qmllint enable unqualified
                }
            }
        }

        MessageList {
            id: messageList
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: chat.messages
            chatState: chat
            contactAvatar: screen.contactAvatar
            // Room under the last message as tall as the input bar.
            bottomMargin: chat.inputBarHeight
            onWholeTextRequested: row => screen.showWholeText(chat.messages.wholeText(row))
        }

        // qmllint disable unqualified
        Loader {
            id: emojiPanel
            objectName: "emojiGrid"
            active: chat.showEmojiGrid
            visible: active
            // Escape closes the grid, and only the grid.
            PanelScope.open: chat.showEmojiGrid
            PanelScope.onCloseRequested: chat._toggleEmojiPicker()
            Layout.fillWidth: true
            Layout.preferredHeight: active ? 250 : 0
            sourceComponent: GridView {
                id: emojiGrid
                clip: true
                cellWidth: width / 8
                cellHeight: Math.min(cellWidth, 250 / 4)
                model: chat.emojis
                Keys.forwardTo: [input]
                delegate: Item {
                    id: emojiCell
                    required property string modelData
                    required property int index
                    objectName: "emoji_" + index
                    width: emojiGrid.cellWidth
                    height: emojiGrid.cellHeight
                    Text {
                        anchors.centerIn: parent
                        text: emojiCell.modelData
                        textFormat: Text.PlainText
                        font.family: "Noto Color Emoji"
                        font.pixelSize: Math.min(parent.height * 0.55, 30)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: chat.insertEmoji(emojiCell.modelData)
                    }
                }
            }
        }
        // qmllint enable unqualified

        Rectangle {
            id: inputBar
            objectName: "inputBar"
            Layout.fillWidth: true
            implicitHeight: inputColumn.implicitHeight + 16
            color: Theme.surface
            Rectangle {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                height: 1
                color: Theme.outlineVariant
            }

            ColumnLayout {
                id: inputColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                spacing: 8

                // Long-text preview, built when first shown: most chats never show it.
                Loader {
                    active: chat.showTextPreview || item !== null
                    visible: chat.showTextPreview
                    Layout.fillWidth: true
                    sourceComponent: previewPanel
                }

                // Quick camera panel, built when first shown.
                Loader {
                    active: chat.showCameraQuickAccess || item !== null
                    visible: chat.showCameraQuickAccess
                    Layout.fillWidth: true
                    sourceComponent: cameraPanel
                }

                // Input row
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    ToolButton {
                        objectName: "emojiButton"
                        // Tab reaches it; a click leaves the keyboard in the input (the grid takes
                        // it when it opens).
                        focusPolicy: Qt.TabFocus
                        contentItem: MaterialIcon {
                            name: chat.showEmojiGrid ? "keyboard" : "insert_emoticon"
                            color: Theme.primary
                        }
                        onClicked: chat._toggleEmojiPicker()
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: Math.max(44, fieldScroll.implicitHeight + 8)
                        radius: 22
                        color: Theme.surfaceVariant
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 14
                            anchors.rightMargin: 4
                            spacing: 2
                            ScrollView {
                                id: fieldScroll
                                Layout.fillWidth: true
                                Layout.maximumHeight: fieldMetrics.height * 4 + 16
                                implicitHeight: Math.min(input.implicitHeight, fieldMetrics.height * 4 + 16)
                                OutlinedTextArea {
                                    id: input
                                    objectName: "messageInput"
                                    // The hint on sending is left out where the whole text does not fit.
                                    placeholderText: fullPlaceholder.width <= width - leftPadding - rightPadding
                                        ? fullPlaceholder.text : "Mesaj yazın..."
                                    TextMetrics { id: fullPlaceholder; font: input.font; text: "Mesaj yazın... (Enter ile gönder)" }
                                    wrapMode: TextEdit.Wrap
                                    textFormat: TextEdit.PlainText
                                    background: null
                                    color: Theme.onSurface
                                    placeholderTextColor: Theme.secondaryText
                                    topPadding: 8
                                    bottomPadding: 8
                                    leftPadding: 0
                                    rightPadding: 0
                                    EmojiFormatter { document: input.textDocument }
                                    onTextChanged: chat.setInputText(text, cursorPosition)
                                    onActiveFocusChanged: chat.setInputFocused(activeFocus)
                                    onPressed: chat._scrollToBottom()
                                    Keys.onPressed: event => {
                                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                                && !(event.modifiers & Qt.ShiftModifier)) {
                                            chat.submit(text)
                                            event.accepted = true
                                        } else if (event.modifiers === Qt.NoModifier) {
                                            event.accepted = messageList.scrollKey(event, input.length === 0)
                                        }
                                    }
                                }
                            }
                            FontMetrics { id: fieldMetrics; font: input.font }
                            ToolButton {
                                objectName: "attachButton"
                                contentItem: MaterialIcon { name: "attach_file"; color: Theme.secondaryText }
                                onClicked: chat._showAttachmentOptions()
                            }
                            ToolButton {
                                objectName: "cameraToggle"
                                visible: !chat.hasText
                                contentItem: MaterialIcon {
                                    name: chat.showCameraQuickAccess ? "camera_enhance" : "photo_camera"
                                    color: chat.showCameraQuickAccess ? Theme.primary : Theme.secondaryText
                                }
                                onClicked: chat._toggleCameraQuickAccess()
                            }
                        }
                    }
                    RoundButton {
                        objectName: chat.hasText ? "sendButton" : "micButton"
                        implicitWidth: 48
                        implicitHeight: 48
                        Material.background: Theme.primary
                        contentItem: MaterialIcon {
                            name: chat.hasText ? "send" : "mic"
                            color: Theme.onPrimary
                        }
                        onClicked: chat.hasText ? chat.sendTypedText() : chat._startRecording()
                    }
                }
            }
        }
    }

    // The panels above the input row. Each is made the first time it is shown and kept; it
    // grows in from nothing each time it appears, as it did when it was always there.
    // qmllint disable unqualified
    Component {
        id: previewPanel
        Rectangle {
            objectName: "textPreview"
            // Shown from its first frame on: the scale grows from 0 on the first showing too.
            property bool built: false
            Component.onCompleted: built = true
            implicitHeight: previewColumn.implicitHeight + 16
            radius: 12
            color: Theme.primaryContainer
            scale: built && chat.showTextPreview ? 1 : 0
            Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            ColumnLayout {
                id: previewColumn
                anchors.fill: parent
                anchors.margins: 8
                spacing: 4
                RowLayout {
                    spacing: 6
                    MaterialIcon { name: "preview"; size: 16; color: Theme.onPrimaryContainer }
                    Label {
                        text: "Mesaj Önizlemesi"
                        font.pixelSize: 12
                        font.bold: true
                        color: Theme.onPrimaryContainer
                    }
                }
                Label {
                    objectName: "previewText"
                    Layout.fillWidth: true
                    text: chat.previewText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.onPrimaryContainer
                }
            }
        }
    }

    Component {
        id: cameraPanel
        Rectangle {
            objectName: "cameraQuickAccess"
            property bool built: false
            Component.onCompleted: built = true
            implicitHeight: cameraColumn.implicitHeight + 24
            radius: 12
            color: Theme.surfaceVariant
            scale: built && chat.showCameraQuickAccess ? 1 : 0
            Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            ColumnLayout {
                id: cameraColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                RowLayout {
                    spacing: 6
                    MaterialIcon { name: "camera_alt"; size: 18; color: Theme.primary }
                    Label {
                        text: "Hızlı Kamera Erişimi"
                        font.bold: true
                        color: Theme.onSurface
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Repeater {
                        model: [
                            { key: "photo", color: Theme.blue, icon: "photo_camera", label: "Fotoğraf" },
                            { key: "video", color: Theme.red, icon: "videocam", label: "Video" },
                            { key: "gallery", color: Theme.green, icon: "photo_library", label: "Galeri" }
                        ]
                        Rectangle {
                            id: cameraTile
                            required property var modelData
                            objectName: "quickCamera_" + modelData.key
                            Layout.fillWidth: true
                            implicitHeight: 64
                            radius: 12
                            // The panel tinted with the tile's hue; the icon and the label in the
                            // shade of that hue that reads on the tile.
                            color: Qt.tint(Theme.surfaceVariant, Qt.rgba(cameraTile.modelData.color.r, cameraTile.modelData.color.g, cameraTile.modelData.color.b, 0.12))
                            readonly property color ink: Theme.readableShade(cameraTile.modelData.color, cameraTile.color)
                            Column {
                                anchors.centerIn: parent
                                spacing: 4
                                MaterialIcon {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    name: cameraTile.modelData.icon
                                    color: cameraTile.ink
                                }
                                Label {
                                    objectName: "quickCamera_" + cameraTile.modelData.key + "Label"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: cameraTile.modelData.label
                                    color: cameraTile.ink
                                    font.pixelSize: 12
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    if (cameraTile.modelData.key === "photo")
                                        chat._quickCameraPhoto()
                                    else if (cameraTile.modelData.key === "video")
                                        chat._quickCameraVideo()
                                    else
                                        chat._quickCameraGallery()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // qmllint enable unqualified

    // ---- a long message as a whole: its pieces are laid out only as they scroll into view. The
    // view is made the first time a whole text is asked for.
    property string wholeText
    function showWholeText(text) {
        wholeText = text
        wholeTextLoader.active = true
        const view = wholeTextLoader.item as Popup
        view.open()
    }
    Loader {
        id: wholeTextLoader
        active: false
        sourceComponent: wholeTextView
    }
    Component {
        id: wholeTextView
        Popup {
            id: wholeText
            objectName: "wholeTextView"
            // qmllint disable unqualified
            readonly property string text: screen.wholeText
            parent: screen
            anchors.centerIn: parent
            width: Math.min(screen.width - 32, 640)
            height: screen.height - 48
            modal: true
            // It holds the keyboard while open: keys never reach the input behind it.
            focus: true
            padding: 0
            // The pieces' font: they lay their lines out in it, at the list's width.
            font.pixelSize: 15
            readonly property WholeTextPieces pieces: WholeTextPieces {
                objectName: "wholeTextModel"
                text: wholeText.text
                font: wholeText.font
                width: wholeText.availableWidth - 32
            }
            onClosed: screen.wholeText = ""
            // qmllint enable unqualified
            background: Rectangle { radius: 16; color: Theme.surface }
            contentItem: ColumnLayout {
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Label {
                        Layout.fillWidth: true
                        text: "Mesajın tamamı"
                        font.pixelSize: 17
                        font.bold: true
                        color: Theme.onSurface
                    }
                    ToolButton {
                        objectName: "wholeTextClose"
                        contentItem: MaterialIcon { name: "close"; color: Theme.onSurface }
                        onClicked: wholeText.close()
                    }
                }
                ListView {
                    objectName: "wholeTextPieces"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // 32 less than the view's width, as the pieces are laid out.
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 16
                    clip: true
                    model: wholeText.pieces
                    ScrollBar.vertical: ScrollBar {}
                    // Emoji in the colour font, as in the bubble.
                    delegate: Label {
                        objectName: "wholeTextPiece"
                        required property string piece
                        required property string markup
                        width: ListView.view.width
                        text: markup.length > 0 ? markup : piece
                        textFormat: markup.length > 0 ? Text.RichText : Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                        clip: true
                    }
                }
            }
        }
    }

    // The store's answer may come before the page's first frame, before its layout placed the
    // list: the layout places it first, so that the rows are made at their width, and only the
    // rows it shows.
    Connections {
        target: chat.messages
        function onModelAboutToBeReset() {
            body.ensurePolished()
        }
    }

    // Declared last, so made last and completed first: it starts reading the messages before the
    // rest of the page completes (its texts laid out, its controls' backgrounds made), and the
    // store's answer is there for the page's first frame.
    ChatScreenState {
        id: chat
        contactName: screen.contactName
        contactAvatar: screen.contactAvatar
        isOnline: screen.isOnline
        onScrollToBottomRequested: messageList.scrollToBottom()
        onInputTextReplaced: (text, cursor) => {
            input.text = text
            input.cursorPosition = cursor
        }
        // While the emoji grid is open the grid holds the keyboard (the input would close it on
        // gaining the focus) and hands typed keys on to the input.
        onInputFocusRequested: focused => {
            if (focused)
                input.forceActiveFocus()
            else if (emojiPanel.item)
                emojiPanel.item.forceActiveFocus()
            else
                input.focus = false
        }
    }
}
