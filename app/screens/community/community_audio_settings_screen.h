#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcoro/qcorotask.h>

#include "media/audio_level_meter.h"
#include "media/media_stream.h"
#include "foundation/scheduler.h"
#include "services/audio_settings.h"

namespace core {
class OverlayEntry;
}

// The sound and microphone settings page of the communities area. Its view edits the fifteen audio
// settings on their one holder (AudioSettings, which the voice-channel service reads too); the page
// stores all of them after every edit and has the service apply them; it measures the microphone
// level against the voice-activation threshold, offers the microphone and speaker tests and, in
// push-to-talk mode, drives the service's push-to-talk with the chosen key while the page is open.
//
// The level: with a working microphone it is measured from the monitor stream's samples (RMS over
// 100 ms, -60 dBFS..0 dBFS on 0..100, times the sensitivity); without one it is simulated.
class CommunityAudioSettingsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The fifteen settings themselves: the view reads and writes them there; each edit is stored.
    Q_PROPERTY(AudioSettings *settings READ settings CONSTANT)

    // The mode cards: which one is selected.
    Q_PROPERTY(bool pushToTalkSelected READ pushToTalkSelected NOTIFY changed)
    Q_PROPERTY(bool voiceActivationSelected READ voiceActivationSelected NOTIFY changed)

    Q_PROPERTY(bool isPushToTalkPressed READ isPushToTalkPressed NOTIFY changed)
    Q_PROPERTY(bool isMicrophoneActive READ isMicrophoneActive NOTIFY changed)
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY changed)
    Q_PROPERTY(double currentVoiceLevel READ currentVoiceLevel NOTIFY levelChanged)
    Q_PROPERTY(bool isLevelAboveThreshold READ isLevelAboveThreshold NOTIFY levelChanged)
    Q_PROPERTY(bool hasRealMicrophone READ hasRealMicrophone NOTIFY changed)
    Q_PROPERTY(bool hasMicrophonePermission READ hasMicrophonePermission NOTIFY changed)
    Q_PROPERTY(bool isVoiceActivated READ isVoiceActivated NOTIFY changed)

public:
    enum class Mode { PushToTalk, VoiceActivation, Continuous };
    Q_ENUM(Mode)

    explicit CommunityAudioSettingsScreenState(QObject *parent = nullptr);
    ~CommunityAudioSettingsScreenState() override;

    AudioSettings *settings() const { return &AudioSettings::instance(); }

    bool pushToTalkSelected() const { return values().pushToTalk && !values().continuousMode; }
    bool voiceActivationSelected() const { return values().voiceActivation && !values().continuousMode; }
    bool isPushToTalkPressed() const { return m_isPushToTalkPressed; }
    bool isMicrophoneActive() const { return m_isMicrophoneActive; }
    bool isMonitoring() const { return m_isMonitoring; }
    double currentVoiceLevel() const { return m_currentVoiceLevel; }
    bool isLevelAboveThreshold() const { return m_currentVoiceLevel > values().voiceThreshold; }
    bool hasRealMicrophone() const { return m_hasRealMicrophone; }
    bool hasMicrophonePermission() const { return m_hasMicrophonePermission; }
    bool isVoiceActivated() const { return m_isVoiceActivated; }

    // A mode card: a selected card does nothing; another sets the three flags and saves.
    Q_INVOKABLE void selectMode(CommunityAudioSettingsScreenState::Mode mode);
    Q_INVOKABLE void _resetToDefaults();
    Q_INVOKABLE void _showKeyBindingDialog();
    // A key option of the key dialog (stored name); an unknown name is ignored.
    Q_INVOKABLE void chooseKey(const QString &storedName);
    // A key event of the page: true when it drove push-to-talk. A key-up that is only part of an
    // auto-repeat is no release: the key is still held.
    Q_INVOKABLE bool handleKeyEvent(int key, bool pressed, bool autoRepeat);
    // The window lost the keyboard: a held key counts as released.
    Q_INVOKABLE void releasePushToTalk();
    Q_INVOKABLE void startVoiceMonitoring();
    Q_INVOKABLE void stopVoiceMonitoring();
    Q_INVOKABLE void _testMicrophone();
    Q_INVOKABLE void _testSpeakers();

    // "Space" for the space bar, "Ctrl" for either control key, ...; empty for a key of no row.
    static QString keyNameFor(int qtKey);
    // The name shown to the user: "Boşluk" for "Space", else the stored name.
    Q_INVOKABLE static QString shownKeyName(const QString &storedName);
    static QStringList keyNames();

    // Tests: the meter of the monitor stream, and the stream held.
    media::AudioLevelMeter *levelMeter() const { return m_levelMeter; }
    media::StreamPtr monitorStream() const { return m_monitorStream; }
    core::TimerPtr voiceActivationTimer() const { return m_voiceActivationTimer; }
    // Tests: one sampling step with a given level (as either timer's tick makes it).
    void sampleLevel(double level) { _applySample(level); }

signals:
    void changed();
    // The meter's sample, about ten a second, apart from changed().
    void levelChanged();

private:
    static const AudioSettingsValues &values() { return AudioSettings::instance().values(); }
    // Changes the held settings; the page is told through AudioSettings::changed.
    template<class Edit> static void editSettings(Edit edit)
    {
        AudioSettingsValues edited = values();
        edit(edited);
        AudioSettings::instance().setValues(edited);
    }
    void _loadSettings();
    void _setupKeyboardListeners();
    void saveSettings(); // starts _saveSettings without waiting
    QCoro::Task<void> _saveSettings();
    void _updateMicrophoneMode();
    void _handlePushToTalkKey(bool pressed);

    QCoro::Task<void> _startVoiceMonitoring();
    void _stopVoiceMonitoring();
    QCoro::Task<void> _checkMicrophonePermission();
    static QCoro::Task<bool> _testWebRTCMicrophone();
    void _startSimulatedVoiceMonitoring();
    QCoro::Task<void> _startEnhancedMicrophoneMonitoring(quint64 run);
    void _stopEnhancedMicrophoneMonitoring();
    static double _getSimulatedVoiceLevel();
    double _calculateEnhancedVoiceLevel();
    void _applySample(double level);
    void _handleVoiceActivation(double level);
    void _cleanupAudioResources();
    void releaseMonitorStream();
    QCoro::Task<void> showOverlay(QString typeName, QVariantMap properties, bool keyDialog);
    void notify();

    bool m_isPushToTalkPressed = false;
    bool m_isMicrophoneActive = false;

    bool m_isMonitoring = false;
    double m_currentVoiceLevel = 0;
    core::TimerPtr m_monitoringTimer;
    core::TimerPtr m_enhancedMonitoringTimer;
    media::StreamPtr m_monitorStream;
    bool m_hasMicrophonePermission = false;
    bool m_hasRealMicrophone = false;
    bool m_isVoiceActivated = false;
    core::TimerPtr m_voiceActivationTimer;
    QPointer<media::AudioLevelMeter> m_levelMeter;
    quint64 m_monitoringRun = 0; // each start and stop begins a new run; a late start of an old one stops
    bool m_disposing = false;
    QList<QPointer<core::OverlayEntry>> m_overlays; // dialogs this page opened
};
