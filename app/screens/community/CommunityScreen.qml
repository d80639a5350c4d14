pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Tolvix

// The Communities area: the community rail, the selected community's channel column and the main
// area (public directory, welcome view, voice channel or channel chat).
Rectangle {
    id: screen
    objectName: "communityScreen"
    color: Theme.surface
    focus: true

    property alias communityState: cs
    CommunityScreenState { id: cs; keyTarget: screen }
    readonly property CommunityRail rail: cs.rail
    readonly property ChannelColumn channels: cs.channels
    readonly property CommunityVoice voice: cs.voice
    Component.onCompleted: forceActiveFocus()

    // A narrow window (a phone-sized one) has no room for the rail, the channel column and the
    // main area side by side: with a community selected it shows either the columns or the shown
    // channel, and a button beside the channel brings the columns back.
    readonly property bool narrow: width < 560
    readonly property bool channelShown: cs.mainView === "voice" || cs.mainView === "chat"
    property bool narrowColumnsOpen: true
    readonly property string shownView: cs.mainView
    onShownViewChanged: screen.narrowColumnsOpen = !(shownView === "voice" || shownView === "chat")
    readonly property bool narrowDetail: narrow && channelShown && !narrowColumnsOpen
    readonly property bool columnsShown: cs.showSidebar && !narrowDetail
    readonly property bool mainAreaShown: !narrow || !columnsShown || screen.rail.selectedServerId === ""

    // The keyboard comes back to this screen when what was above it closes (a page such as the
    // audio settings, a dialog, a sheet): push-to-talk then works without a click first.
    function isOnTopPage() {
        const pages = Navigator.pageItems
        if (pages.length === 0)
            return false
        for (let item = screen; item; item = item.parent)
            if (item === pages[pages.length - 1])
                return true
        return false
    }
    function holds(item) {
        for (; item; item = item.parent)
            if (item === screen)
                return true
        return false
    }
    // The last item inside this screen that had the keyboard (a message field, the screen itself).
    property Item lastFocused: null
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            if (item && screen.holds(item))
                screen.lastFocused = item
        }
    }
    function reclaimFocus() {
        if (!screen.visible || OverlayHost.overlays.length > 0 || !isOnTopPage())
            return
        if (holds(screen.Window.activeFocusItem))
            return
        const previous = screen.lastFocused
        if (previous && previous.visible && screen.holds(previous))
            previous.forceActiveFocus()
        else
            screen.forceActiveFocus()
    }
    // Qt 6.4's qmllint takes Qt.callLater, a method of the Qt namespace, for a QJSValue property.
    // qmllint disable type
    Connections {
        target: Navigator
        function onPagesChanged() { Qt.callLater(screen.reclaimFocus) }
    }
    Connections {
        target: OverlayHost
        function onOverlaysChanged() { Qt.callLater(screen.reclaimFocus) }
    }
    // qmllint enable type

    // A brisk horizontal swipe hides or shows the two left columns (each update is judged alone).
    DragHandler {
        id: swipe
        target: null
        yAxis.enabled: false
        property real lastX: 0
        onActiveChanged: lastX = 0
        onTranslationChanged: {
            cs.onDragUpdate(translation.x - lastX)
            lastX = translation.x
        }
    }
    TapHandler { onTapped: screen.forceActiveFocus() }
    // Space is the push-to-talk key on this screen, so Enter is the key that presses the focused
    // button (a rail button, a channel, a tool button of the column or of the voice channel).
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        const button = screen.Window.activeFocusItem as T.AbstractButton
        if (button === null || !button.enabled || !screen.holds(button))
            return
        button.clicked()
        event.accepted = true
    }

    // A button of the rail: clicked, or reached with Tab and chosen with Enter (Space is the
    // push-to-talk key here).
    component RailButton: AbstractButton {
        id: rb
        property string label
        property string tip
        property bool selected: false
        property bool dot: false
        property int fontSize: 20
        signal tapped()
        onClicked: rb.tapped()
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        implicitWidth: 60
        implicitHeight: 48
        background: Item {}
        contentItem: Item {}
        Rectangle {
            id: face
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: rb.selected ? 16 : 20
            color: rb.selected ? Theme.primary : Theme.surface
            border.width: rb.selected ? 0 : 1
            border.color: Theme.outlineVariant
            Behavior on radius { NumberAnimation { duration: 200 } }
            Behavior on color { ColorAnimation { duration: 200 } }
            Label {
                anchors.centerIn: parent
                text: rb.label
                textFormat: Text.PlainText
                font.pixelSize: rb.fontSize
                color: rb.selected ? Theme.onPrimary : Theme.onSurface
            }
            Rectangle {
                visible: rb.dot
                width: 12
                height: 12
                radius: 6
                color: Theme.redInk
                border.width: 2
                border.color: Theme.surface
                x: parent.width - 9
                y: -3
            }
        }
        // Only for a pointer moved onto the button: not for one at rest that a click left where
        // this button then came (the rail shown by the columns button) or that the window opened
        // under, and not after a click on it. PointerActivity is read first so that it is made with
        // the button and counts the moves from then on.
        readonly property bool tipWanted: PointerActivity.movedSincePress && rb.hovered
                                          && !rb.pressed && OverlayHost.overlays.length === 0
        // Beside the rail, not over the neighbouring buttons; each button has its own, so moving
        // to the next one hides this one; none stays over a dialog.
        ToolTip {
            objectName: rb.objectName + "Tip"
            parent: rb
            x: rb.width + 4
            y: (rb.height - height) / 2
            visible: rb.tipWanted
            delay: 400
            text: rb.tip
        }
        FocusMark { anchors.margins: 4 }
    }

    component Badge: Rectangle {
        property int count: 0
        visible: count > 0
        implicitWidth: Math.max(18, badgeText.implicitWidth + 8)
        implicitHeight: 18
        radius: 9
        color: Theme.redFill
        Label { id: badgeText; anchors.centerIn: parent; text: parent.count; color: "white"; font.pixelSize: 11; font.bold: true }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- community rail
        Rectangle {
            objectName: "communityRail"
            visible: screen.columnsShown
            Layout.preferredWidth: 60
            Layout.fillHeight: true
            color: Theme.surfaceVariant
            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 4
                RailButton {
                    objectName: "homeButton"
                    label: "🏠"
                    tip: "Ana Sayfa"
                    selected: screen.rail.homeSelected
                    onTapped: screen.rail.selectHome()
                }
                Rectangle { Layout.alignment: Qt.AlignHCenter; implicitWidth: 32; implicitHeight: 2; color: Theme.divider }
                ListView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: screen.rail.communities
                    delegate: RailButton {
                        required property var record
                        objectName: "railButton_" + record.id
                        label: record.icon
                        tip: record.name
                        selected: record.selected
                        dot: record.hasNotification
                        onTapped: screen.rail.selectServer(record.id)
                    }
                }
                Rectangle { Layout.alignment: Qt.AlignHCenter; implicitWidth: 32; implicitHeight: 2; color: Theme.divider }
                RailButton {
                    objectName: "addCommunityButton"
                    label: "+"
                    tip: "Topluluk Ekle"
                    fontSize: 16
                    onTapped: screen.rail.showAddCommunityDialog()
                }
            }
        }

        // ---- channel column
        Rectangle {
            objectName: "channelColumn"
            visible: screen.columnsShown && screen.rail.selectedServerId !== ""
            Layout.preferredWidth: 220
            Layout.fillWidth: !screen.mainAreaShown
            Layout.fillHeight: true
            color: Theme.surface
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.divider }
            ColumnLayout {
                anchors.fill: parent
                anchors.rightMargin: 1
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 4
                    Layout.preferredHeight: 48
                    Label {
                        objectName: "serverName"
                        Layout.fillWidth: true
                        text: screen.rail.selectedServerName
                        textFormat: Text.PlainText
                        font.bold: true
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        color: Theme.onSurface
                    }
                    ToolButton {
                        objectName: "serverMenuButton"
                        contentItem: MaterialIcon { name: "more_vert"; color: Theme.onSurface }
                        onClicked: screen.channels.showServerMenu()
                    }
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
                Flickable {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentHeight: sections.implicitHeight + 16
                    ColumnLayout {
                        id: sections
                        width: parent.width
                        y: 8
                        spacing: 2
                        Repeater {
                            model: [{ title: "METİN KANALLARI", type: "text" }, { title: "SESLİ KANALLAR", type: "voice" }]
                            delegate: ColumnLayout {
                                id: section
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 2
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 12
                                    Layout.topMargin: 8
                                    Label {
                                        Layout.fillWidth: true
                                        text: section.modelData.title
                                        font.pixelSize: 11
                                        font.bold: true
                                        color: Theme.secondaryText
                                    }
                                    ToolButton {
                                        objectName: "addChannel_" + section.modelData.type
                                        implicitWidth: 28
                                        implicitHeight: 28
                                        // The whole button is the glyph's box: the style's padding would leave it a
                                        // box lower than the glyph's own line.
                                        padding: 0
                                        contentItem: Label { text: "+"; font.pixelSize: 16; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; color: Theme.secondaryText }
                                        onClicked: screen.channels.showAddChannelDialog(section.modelData.type)
                                    }
                                }
                                Repeater {
                                    model: section.modelData.type === "text" ? screen.channels.textChannels : screen.channels.voiceChannels
                                    delegate: ColumnLayout {
                                        id: channel
                                        required property var record
                                        Layout.fillWidth: true
                                        spacing: 0
                                        // Clicked, or reached with Tab and chosen with Enter.
                                        AbstractButton {
                                            id: channelRow
                                            objectName: "channel_" + channel.record.id
                                            Layout.fillWidth: true
                                            Layout.leftMargin: 6
                                            Layout.rightMargin: 6
                                            implicitHeight: 34
                                            focusPolicy: Qt.StrongFocus
                                            leftPadding: 8
                                            rightPadding: 8
                                            // Each press counts: two within the interval are a double tap.
                                            function press() {
                                                if (screen.narrow && channel.record.selected && screen.channelShown)
                                                    screen.narrowColumnsOpen = false // back to the shown channel
                                                screen.channels.channelPressed(channel.record.id)
                                            }
                                            onClicked: channelRow.press()
                                            background: Rectangle {
                                                radius: 6
                                                color: channel.record.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12) : "transparent"
                                            }
                                            contentItem: RowLayout {
                                                spacing: 6
                                                MaterialIcon { name: channel.record.icon; size: 18; color: channel.record.selected ? Theme.primary : Theme.secondaryText }
                                                Label {
                                                    Layout.fillWidth: true
                                                    text: channel.record.name
                                                    textFormat: Text.PlainText
                                                    elide: Text.ElideRight
                                                    color: channel.record.selected ? Theme.primary : Theme.onSurface
                                                    font.weight: channel.record.selected ? Font.Medium : Font.Normal
                                                }
                                                Badge { count: channel.record.badge }
                                            }
                                            // The press, not the release, counts for the mouse: a double tap is
                                            // two presses within the interval.
                                            MouseArea {
                                                anchors.fill: parent
                                                onPressed: channelRow.press()
                                            }
                                            FocusMark {}
                                        }
                                        Repeater {
                                            model: channel.record.members
                                            delegate: RowLayout {
                                                id: member
                                                required property var modelData
                                                Layout.leftMargin: 34
                                                Layout.fillWidth: true
                                                spacing: 6
                                                Rectangle {
                                                    implicitWidth: 18
                                                    implicitHeight: 18
                                                    radius: 4
                                                    color: Theme.greenFill
                                                    Label { anchors.centerIn: parent; text: member.modelData.avatar; textFormat: Text.PlainText; color: "white"; font.pixelSize: 10; font.bold: true }
                                                }
                                                Label { Layout.fillWidth: true; text: member.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 12; color: Theme.onSurface }
                                                MaterialIcon { name: member.modelData.isMuted ? "mic_off" : "mic"; size: 14; color: member.modelData.isMuted ? Theme.redInk : Theme.greenInk }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                // ---- user panel
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
                Rectangle {
                    objectName: "connectedPanel"
                    visible: screen.voice.isConnected
                    Layout.fillWidth: true
                    Layout.margins: 8
                    implicitHeight: Math.max(52, connectedTexts.implicitHeight + 12)
                    radius: 8
                    color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.15)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        spacing: 6
                        MaterialIcon { name: "volume_up"; size: 18; color: Theme.greenInk }
                        ColumnLayout {
                            id: connectedTexts
                            Layout.fillWidth: true
                            spacing: 0
                            // The channel's name wraps; only a very long one is cut, and then the
                            // whole name shows on hover or tap.
                            Label {
                                id: connectedName
                                objectName: "connectedChannelName"
                                Layout.fillWidth: true
                                text: "Bağlı: " + screen.voice.connectedVoiceChannelName
                                textFormat: Text.PlainText
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                font.bold: true
                                color: Theme.onSurface
                                HoverHandler { id: connectedNameHover }
                                TapHandler { onTapped: connectedNameTip.tapped = connectedName.truncated }
                                ToolTip {
                                    id: connectedNameTip
                                    objectName: "connectedChannelNameTip"
                                    property bool tapped: false
                                    visible: connectedName.truncated && (connectedNameHover.hovered || tapped)
                                    timeout: tapped ? 4000 : -1
                                    onVisibleChanged: if (!visible) tapped = false
                                    text: connectedName.text
                                    contentItem: Label {
                                        text: connectedNameTip.text
                                        textFormat: Text.PlainText
                                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                        color: "white"
                                    }
                                }
                            }
                            Label { text: "Sesli kanala bağlısınız"; font.pixelSize: 10; color: Theme.secondaryText }
                        }
                        // A compact button: the channel's name keeps the room for one line.
                        ToolButton {
                            objectName: "panelLeaveButton"
                            implicitWidth: 36
                            implicitHeight: 36
                            padding: 8
                            contentItem: MaterialIcon { name: "call_end"; size: 20; color: Theme.redInk }
                            onClicked: screen.voice.leaveConnectedChannel()
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 8
                    spacing: 8
                    Rectangle {
                        implicitWidth: 32
                        implicitHeight: 32
                        radius: 16
                        color: Theme.primary
                        Label { anchors.centerIn: parent; text: "K"; color: Theme.onPrimary; font.bold: true }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { text: "Kullanıcı"; font.bold: true; font.pixelSize: 13; color: Theme.onSurface }
                        Label { text: screen.voice.isConnected ? "Sesli kanalda" : "Çevrimiçi"; font.pixelSize: 11; color: Theme.greenInk }
                    }
                    ToolButton {
                        objectName: "audioSettingsButton"
                        contentItem: MaterialIcon { name: "settings"; size: 20; color: Theme.secondaryText }
                        onClicked: screen.channels.openAudioSettings()
                    }
                }
            }
        }

        // ---- the way back to the columns in a narrow window
        Rectangle {
            visible: screen.narrowDetail && cs.showSidebar
            Layout.preferredWidth: 44
            Layout.fillHeight: true
            color: Theme.surfaceVariant
            ToolButton {
                objectName: "showColumnsButton"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                contentItem: MaterialIcon { name: "menu"; color: Theme.onSurface }
                // The button goes as the columns come back: it passes the keyboard to the screen
                // (push-to-talk listens there), from where Tab goes on into the columns.
                onClicked: {
                    screen.narrowColumnsOpen = true
                    screen.forceActiveFocus()
                }
            }
        }

        // ---- main area
        CommunityMainArea {
            id: mainArea
            objectName: "mainArea"
            screenState: cs
            visible: screen.mainAreaShown
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
