import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The sound and microphone settings of the communities area: output, microphone and its mode,
// processing, and the tests. Every change is stored at once. While push-to-talk is the mode, the
// chosen key drives the voice channel's microphone as long as this page is open.
Rectangle {
    id: screen
    objectName: "communityAudioSettingsScreen"
    color: Theme.background
    focus: true

    CommunityAudioSettingsScreenState { id: page }

    // The page listens to the keyboard: it takes the focus when shown and again whenever a dialog
    // closes. The controls take no focus, so no key is eaten by them.
    Keys.onPressed: (event) => { if (page.handleKeyEvent(event.key, true, event.isAutoRepeat)) event.accepted = true }
    Keys.onReleased: (event) => { if (page.handleKeyEvent(event.key, false, event.isAutoRepeat)) event.accepted = true }
    Component.onCompleted: screen.forceActiveFocus()
    Connections {
        target: OverlayHost
        function onOverlaysChanged() {
            if (OverlayHost.overlays.length === 0)
                screen.forceActiveFocus()
        }
    }
    // A key held while the window loses the keyboard will send no release.
    readonly property bool windowActive: Window.active
    onWindowActiveChanged: if (!windowActive) page.releasePushToTalk()
    onActiveFocusChanged: if (!activeFocus) page.releasePushToTalk()

    // The meter's highlight fades in over 100 ms while the level is above the threshold.
    property real highlight: page.isLevelAboveThreshold ? 1 : 0
    Behavior on highlight { NumberAnimation { duration: 100 } }

    AppBar {
        id: appBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Ses ve Mikrofon Ayarları"
        ToolButton {
            objectName: "resetButton"
            focusPolicy: Qt.NoFocus
            contentItem: MaterialIcon { name: "refresh"; color: Theme.onSurface }
            ToolTip.visible: hovered
            ToolTip.text: "Varsayılana Sıfırla"
            onClicked: page._resetToDefaults()
        }
    }

    component IconFilledButton: FilledButton {
        id: iconButton
        property string glyph
        focusPolicy: Qt.NoFocus
        contentItem: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            MaterialIcon { name: iconButton.glyph; color: iconButton.textColor; size: 20 }
            Label { text: iconButton.text; color: iconButton.textColor; font.pixelSize: 14; font.weight: Font.Medium }
            Item { Layout.fillWidth: true }
        }
    }

    component SectionHeading: RowLayout {
        id: heading
        property string icon
        property string text
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        MaterialIcon { name: heading.icon; color: Theme.primary }
        Label { text: heading.text; color: Theme.primary; font.pixelSize: 20; font.bold: true }
    }

    component Card: Rectangle {
        default property alias content: inner.data
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 32
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant
        ColumnLayout {
            id: inner
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 8
        }
    }

    component VolumeSlider: Card {
        id: sliderCard
        property string label
        property string icon
        property real value
        property color sliderColor: Theme.primary
        signal moved(real value)
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MaterialIcon { name: sliderCard.icon; color: Theme.primary }
            Label { Layout.fillWidth: true; text: sliderCard.label; color: Theme.onSurface; font.weight: Font.DemiBold; font.pixelSize: 15 }
            Label { objectName: sliderCard.objectName + "Value"; text: Math.round(sliderCard.value) + "%"; color: Theme.onSurfaceVariant; font.weight: Font.DemiBold }
        }
        Slider {
            objectName: sliderCard.objectName + "Slider"
            Layout.fillWidth: true
            from: 0; to: 100; stepSize: 1
            snapMode: Slider.SnapAlways
            focusPolicy: Qt.NoFocus
            value: sliderCard.value
            Material.accent: sliderCard.sliderColor
            onMoved: sliderCard.moved(value)
        }
    }

    component SwitchTile: Card {
        id: switchCard
        property string title
        property string subtitle
        property string icon
        property bool checked
        signal toggled(bool checked)
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MaterialIcon { objectName: switchCard.objectName + "Icon"; name: switchCard.icon; color: Theme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: switchCard.title; color: Theme.onSurface; font.weight: Font.DemiBold; font.pixelSize: 15 }
                Label { text: switchCard.subtitle; color: Theme.onSurfaceVariant; font.pixelSize: 13; Layout.fillWidth: true; wrapMode: Text.Wrap }
            }
            Switch {
                objectName: switchCard.objectName + "Switch"
                focusPolicy: Qt.NoFocus
                checked: switchCard.checked
                Material.accent: Theme.primary
                onToggled: switchCard.toggled(checked)
            }
        }
    }

    component RadioTile: Card {
        id: radioCard
        property string title
        property string subtitle
        property string icon
        property bool selected
        signal select()
        border.color: selected ? Theme.primary : Theme.outlineVariant
        border.width: selected ? 2 : 1
        MouseArea {
            objectName: radioCard.objectName + "Area"
            parent: radioCard
            anchors.fill: parent
            onClicked: if (!radioCard.selected) radioCard.select()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            MaterialIcon { name: radioCard.icon; color: radioCard.selected ? Theme.primary : Theme.outline }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: radioCard.title; color: Theme.onSurface; font.weight: Font.DemiBold; font.pixelSize: 15 }
                Label { text: radioCard.subtitle; color: Theme.onSurfaceVariant; font.pixelSize: 13; Layout.fillWidth: true; wrapMode: Text.Wrap }
            }
            Rectangle {
                objectName: radioCard.objectName + "Radio"
                width: 20; height: 20; radius: 10
                color: "transparent"
                border.width: 2
                border.color: radioCard.selected ? Theme.primary : Theme.outline
                Rectangle {
                    anchors.centerIn: parent
                    visible: radioCard.selected
                    width: 10; height: 10; radius: 5
                    color: Theme.primary
                }
            }
        }
    }

    Flickable {
        id: flickable
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: list.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: list
            width: flickable ? Math.min(flickable.width - 32, 720) : 0
            x: flickable ? (flickable.width - width) / 2 : 0
            y: 16
            spacing: 12

            // 1-6: output
            SectionHeading { icon: "volume_up"; text: "Ses Çıkışı" }
            VolumeSlider {
                objectName: "outputVolume"
                label: "Genel Ses Seviyesi"; icon: "volume_up"
                value: page.settings.outputVolume
                onMoved: (v) => page.settings.outputVolume = v
            }
            VolumeSlider {
                objectName: "bassLevel"
                label: "Bas Seviyesi"; icon: "graphic_eq"
                value: page.settings.bassLevel
                onMoved: (v) => page.settings.bassLevel = v
            }
            VolumeSlider {
                objectName: "trebleLevel"
                label: "Tiz Seviyesi"; icon: "equalizer"
                value: page.settings.trebleLevel
                onMoved: (v) => page.settings.trebleLevel = v
            }
            SwitchTile {
                objectName: "spatialAudio"
                title: "Uzamsal Ses (3D)"; subtitle: "Daha gerçekçi ses deneyimi için"; icon: "surround_sound"
                checked: page.settings.spatialAudio
                onToggled: (c) => page.settings.spatialAudio = c
            }
            SwitchTile {
                objectName: "voiceEnhancement"
                title: "Ses İyileştirme"; subtitle: "Ses kalitesini artırır"; icon: "auto_fix_high"
                checked: page.settings.voiceEnhancement
                onToggled: (c) => page.settings.voiceEnhancement = c
            }

            // 7-15: microphone
            SectionHeading { icon: "mic"; text: "Mikrofon" }
            VolumeSlider {
                objectName: "inputVolume"
                label: "Mikrofon Ses Seviyesi"; icon: "mic"
                value: page.settings.inputVolume
                onMoved: (v) => page.settings.inputVolume = v
            }
            VolumeSlider {
                objectName: "microphoneSensitivity"
                label: "Mikrofon Hassasiyeti"; icon: "mic_external_on"
                value: page.settings.microphoneSensitivity
                onMoved: (v) => page.settings.microphoneSensitivity = v
            }
            Label {
                Layout.topMargin: 4
                text: "Mikrofon Modu"
                color: Theme.onSurface
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            RadioTile {
                objectName: "pushToTalkMode"
                title: "Bas Konuş"; subtitle: "Tuşa basılı tutarak konuş"; icon: "push_pin"
                selected: page.pushToTalkSelected
                onSelect: page.selectMode(CommunityAudioSettingsScreenState.PushToTalk)
            }

            // 12: the push-to-talk key
            Card {
                objectName: "pushToTalkKeyCard"
                visible: page.pushToTalkSelected
                RowLayout {
                    spacing: 8
                    MaterialIcon { name: "keyboard"; color: Theme.primary }
                    Label { text: "Bas Konuş Tuşu"; color: Theme.onSurface; font.weight: Font.DemiBold; font.pixelSize: 15 }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 48
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.outline
                    Label {
                        objectName: "assignedKeyText"
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Atanmış Tuş: " + page.settings.pushToTalkKey
                        color: Theme.onSurface
                    }
                    Rectangle {
                        objectName: "keyChip"
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: chipText.implicitWidth + 20
                        height: 30
                        radius: 6
                        color: page.isPushToTalkPressed ? Theme.primary : Theme.surfaceVariant
                        Label {
                            id: chipText
                            anchors.centerIn: parent
                            text: page.settings.pushToTalkKey
                            font.bold: true
                            color: page.isPushToTalkPressed ? Theme.onPrimary : Theme.onSurfaceVariant
                        }
                    }
                }
                IconFilledButton {
                    objectName: "changeKeyButton"
                    Layout.fillWidth: true
                    glyph: "edit"
                    text: "Tuş Değiştir"
                    onClicked: page._showKeyBindingDialog()
                }
                RowLayout {
                    spacing: 8
                    MaterialIcon {
                        name: page.isMicrophoneActive ? "mic" : "mic_off"
                        color: page.isMicrophoneActive ? Theme.green : Theme.secondaryText
                    }
                    Label {
                        objectName: "microphoneStateText"
                        text: page.isMicrophoneActive ? "Mikrofon Aktif" : "Mikrofon Kapalı"
                        color: page.isMicrophoneActive ? Theme.green : Theme.secondaryText
                    }
                }
            }

            RadioTile {
                objectName: "voiceActivationMode"
                title: "Ses Aktivasyonu"; subtitle: "Konuşmaya başlayınca otomatik açılır"; icon: "record_voice_over"
                selected: page.voiceActivationSelected
                onSelect: page.selectMode(CommunityAudioSettingsScreenState.VoiceActivation)
            }
            RadioTile {
                objectName: "continuousMode"
                title: "Sürekli Açık"; subtitle: "Mikrofon her zaman açık"; icon: "mic_none"
                selected: page.settings.continuousMode
                onSelect: page.selectMode(CommunityAudioSettingsScreenState.Continuous)
            }

            // 15: the threshold and the meter
            Card {
                objectName: "thresholdCard"
                visible: page.voiceActivationSelected
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    MaterialIcon { name: "tune"; color: Theme.primary }
                    Label { Layout.fillWidth: true; text: "Ses Aktivasyon Eşiği"; color: Theme.onSurface; font.weight: Font.DemiBold; font.pixelSize: 15 }
                    Label { objectName: "thresholdValue"; text: Math.round(page.settings.voiceThreshold) + "%"; color: Theme.onSurfaceVariant; font.weight: Font.DemiBold }
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Mikrofonun ne kadar yüksek seste devreye gireceğini ayarlayın"
                    color: Theme.secondaryText
                }
                Rectangle {
                    objectName: "levelMeter"
                    Layout.fillWidth: true
                    implicitHeight: 60
                    radius: 8
                    color: Qt.rgba(Theme.surfaceVariant.r, Theme.surfaceVariant.g, Theme.surfaceVariant.b, 0.3)
                    border.width: 1
                    border.color: Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.3)
                    VoiceLevelGridPainter {
                        anchors.fill: parent
                        outlineColor: Theme.outline
                    }
                    VoiceLevelPainter {
                        objectName: "voiceLevelBar"
                        anchors.fill: parent
                        level: page.currentVoiceLevel
                        isAboveThreshold: page.isLevelAboveThreshold
                        animationValue: screen.highlight
                        primaryColor: Theme.primary
                    }
                    Item {
                        objectName: "thresholdMarker"
                        x: parent.width * page.settings.voiceThreshold / 100 - 1
                        width: 2
                        height: parent.height
                        Rectangle { anchors.fill: parent; color: Theme.error }
                        MaterialIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 4
                            size: 16
                            name: "arrow_downward"
                            color: Theme.error
                        }
                    }
                }
                Slider {
                    objectName: "voiceThresholdSlider"
                    Layout.fillWidth: true
                    from: 0; to: 100; stepSize: 1
                    snapMode: Slider.SnapAlways
                    focusPolicy: Qt.NoFocus
                    value: page.settings.voiceThreshold
                    Material.accent: Theme.error
                    onMoved: page.settings.voiceThreshold = value
                }
                IconFilledButton {
                    objectName: "monitoringButton"
                    Layout.fillWidth: true
                    glyph: page.isMonitoring ? "stop" : "mic"
                    text: page.isMonitoring ? "Testi Durdur" : "Ses Testi Başlat"
                    fillColor: page.isMonitoring ? Theme.error : Theme.primary
                    textColor: page.isMonitoring ? Theme.onError : Theme.onPrimary
                    onClicked: page.isMonitoring ? page.stopVoiceMonitoring() : page.startVoiceMonitoring()
                }
                RowLayout {
                    visible: page.isMonitoring
                    Layout.fillWidth: true
                    spacing: 8
                    MaterialIcon { name: "info"; color: Theme.primary; size: 18 }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "Mikrofonunuza konuşun. Kırmızı çizgi üzerindeki sesler algılanacak."
                        color: Theme.primary
                    }
                }
            }

            // 16-19: processing
            SectionHeading { icon: "settings_voice"; text: "Ses İşleme" }
            SwitchTile {
                objectName: "noiseSuppression"
                // (The icon font's "noise_control_off" is a bare dot.)
                title: "Gürültü Bastırma"; subtitle: "Arka plan gürültüsünü azaltır"; icon: "noise_aware"
                checked: page.settings.noiseSuppression
                onToggled: (c) => page.settings.noiseSuppression = c
            }
            SwitchTile {
                objectName: "echoCancellation"
                title: "Yankı İptali"; subtitle: "Yankılanmayı önler"; icon: "cancel"
                checked: page.settings.echoCancellation
                onToggled: (c) => page.settings.echoCancellation = c
            }
            SwitchTile {
                objectName: "autoGainControl"
                title: "Otomatik Kazanç Kontrolü"; subtitle: "Ses seviyesini otomatik ayarlar"; icon: "auto_graph"
                checked: page.settings.autoGainControl
                onToggled: (c) => page.settings.autoGainControl = c
            }

            // 20-21: tests
            SectionHeading { icon: "play_arrow"; text: "Test" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                IconFilledButton {
                    objectName: "microphoneTestButton"
                    Layout.fillWidth: true
                    glyph: "mic"
                    text: "Mikrofon Testi"
                    onClicked: page._testMicrophone()
                }
                IconFilledButton {
                    objectName: "speakerTestButton"
                    Layout.fillWidth: true
                    glyph: "volume_up"
                    text: "Hoparlör Testi"
                    onClicked: page._testSpeakers()
                }
            }
        }
    }
}
