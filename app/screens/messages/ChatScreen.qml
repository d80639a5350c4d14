import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The one-to-one chat: app bar with presence and call buttons, quick replies, the messages, the
// emoji grid and the input bar, and the floating call indicator while a call runs.
// The panels that are made only when first shown are files of their own, loaded by name: Qt 6.4's
// Loader cannot build a component bound to this file (pragma ComponentBehavior: Bound). Each is
// handed what it shows when it is loaded, and tells this file by its signals what was chosen.
Rectangle {
    id: screen
    objectName: "chatScreen"
    property string contactName
    property string contactAvatar
    property bool isOnline: false
    readonly property alias chatState: chat
    color: Theme.background

    // A message being written is kept from the back keys: with the keyboard on a button beside
    // it, Escape and Alt+Left take the keyboard back to it (the back arrow still leaves).
    PopScope.draft: input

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
                    const menu = chatMenuLoader.item as ChatMenu
                    menu.popup(menuButton, menuButton.width - menu.width, menuButton.height)
                }
            }
        }
    }

    // Built when first opened: most chats never open their menu.
    Loader {
        id: chatMenuLoader
        active: false
        source: "ChatMenu.qml"
        onLoaded: {
            const menu = item as ChatMenu
            menu.screenWidth = Qt.binding(() => screen.width)
            menu.entryChosen.connect(value => chat.onMenuSelected(value))
        }
    }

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

        QuickReplyStrip {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            replies: chat.quickReplies
            onReplyChosen: reply => chat.sendQuickReply(reply)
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
            source: "EmojiGridPanel.qml"
            onLoaded: {
                const grid = item as EmojiGridPanel
                grid.emojis = chat.emojis
                grid.typingTarget = input
                grid.emojiChosen.connect(emoji => chat.insertEmoji(emoji))
            }
        }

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
                    source: "TextPreviewPanel.qml"
                    onLoaded: {
                        const panel = item as TextPreviewPanel
                        panel.shown = Qt.binding(() => chat.showTextPreview)
                        panel.previewText = Qt.binding(() => chat.previewText)
                    }
                }

                // Quick camera panel, built when first shown.
                Loader {
                    active: chat.showCameraQuickAccess || item !== null
                    visible: chat.showCameraQuickAccess
                    Layout.fillWidth: true
                    source: "CameraQuickAccessPanel.qml"
                    onLoaded: {
                        const panel = item as CameraQuickAccessPanel
                        panel.shown = Qt.binding(() => chat.showCameraQuickAccess)
                        panel.photoRequested.connect(() => chat._quickCameraPhoto())
                        panel.videoRequested.connect(() => chat._quickCameraVideo())
                        panel.galleryRequested.connect(() => chat._quickCameraGallery())
                    }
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

    // ---- a long message as a whole, in a view made the first time a whole text is asked for.
    property string wholeText
    function showWholeText(text) {
        wholeText = text
        if (!wholeTextLoader.item)
            wholeTextLoader.setSource("WholeTextView.qml", { parent: screen })
        const view = wholeTextLoader.item as WholeTextView
        view.open()
    }
    Loader {
        id: wholeTextLoader
        onLoaded: {
            const view = item as WholeTextView
            view.text = Qt.binding(() => screen.wholeText)
            view.closed.connect(() => { screen.wholeText = "" })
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
