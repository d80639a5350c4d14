/*
 * Connects the audio settings page with the shared settings store, the voice channel service, the
 * push-to-talk key and a microphone level test. An edit is saved first, then the service reloads,
 * then the page works out its microphone state again. A level test probes the microphone, then
 * feeds _applySample ten times a second from a real capture or from a simulation. Work that waits
 * in coroutines is kept in check by two members: m_monitoringRun changes at each start and stop,
 * so an outdated start can tell that it is over, and m_disposing marks a page that is closing.
 */
#include "community_audio_settings_screen.h"

#include <algorithm>
#include <cmath>

#include "media/audio_level_meter.h"
#include "core/overlay_host.h"
#include "core/random_source.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "desktop/held_keys.h"
#include "media/media_devices.h"
#include "preferences/preferences.h"
#include "foundation/registry.h"
#include "services/audio_settings.h"
#include "services/voice_channel_service.h"
#include "foundation/unexpected_failure.h"

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A double as its plain text with a decimal point: 30.0, 42.5.
QString decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole number such as 30 prints without a point and gets ".0"; a text with an exponent,
    // such as 1e+20, is left alone, since a suffix would spoil it.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// std::clamp lets a NaN through unchanged, which is why _applySample tests for it before calling
// this.
double clampLevel(double value)
{
    return std::clamp(value, 0.0, 100.0);
}

// A null stream is accepted, so releaseMonitorStream can pass on whatever it held.
void stopTracks(const media::StreamPtr &stream)
{
    if (stream)
        for (const media::TrackPtr &track : stream->getTracks())
            track->stop();
}

// The hasInstance test has to come first: instance is then not called when there is no service.
bool serviceConnected()
{
    return VoiceChannelService::hasInstance()
        && VoiceChannelService::instance().channelState() == VoiceChannelState::connected;
}

} // namespace

CommunityAudioSettingsScreenState::CommunityAudioSettingsScreenState(QObject *parent)
    : QObject(parent), m_levelMeter(new media::AudioLevelMeter(this))
{
    connect(&AudioSettings::instance(), &AudioSettings::changed, this, &CommunityAudioSettingsScreenState::notify);
    // Each edit of a control is stored at once (all fifteen keys), then the service reloads.
    connect(&AudioSettings::instance(), &AudioSettings::edited, this, &CommunityAudioSettingsScreenState::saveSettings);
    // The store answers at once: the stored values are in place before the first frame, so no
    // change can save the defaults over them.
    _loadSettings();
    _setupKeyboardListeners();
}

CommunityAudioSettingsScreenState::~CommunityAudioSettingsScreenState()
{
    // Set before anything else, because the steps below reach notify, which must emit nothing
    // while the page is being destroyed.
    m_disposing = true;
    // A key held while the page closes must not leave the channel's microphone on.
    if (m_isPushToTalkPressed && VoiceChannelService::hasInstance())
        VoiceChannelService::instance().handlePushToTalk(false);
    _stopVoiceMonitoring();
    // Stopping the monitoring leaves a pending release of the voice activation running, so it is
    // cancelled separately here.
    if (m_voiceActivationTimer)
        m_voiceActivationTimer->cancel();
    _cleanupAudioResources();
    // The dialogs show this page's values: they go with it. Closing one resumes its waiting
    // coroutine, which sees m_disposing and touches nothing.
    const QList<QPointer<core::OverlayEntry>> open = std::exchange(m_overlays, {});
    // The list was moved out of the member, so this loop walks a local copy that a resumed
    // coroutine cannot alter. Each pointer is tested because an overlay may already have been
    // deleted.
    if (core::OverlayHost::hasInstance())
        for (const QPointer<core::OverlayEntry> &entry : open)
            if (entry)
                core::OverlayHost::instance().finish(entry.data());
}

void CommunityAudioSettingsScreenState::notify()
{
    if (m_disposing)
        return;
    emit changed();
    emit levelChanged(); // the threshold or the monitoring may have moved
}

// ---- settings ----------------------------------------------------------------------------------

void CommunityAudioSettingsScreenState::_loadSettings()
{
    // The pointer serves just as a test that a store exists. Without one the load is skipped and
    // the page shows the values AudioSettings already holds.
    const platform::Preferences *preferences = platform::find<platform::Preferences>();
    if (!preferences) {
        core::log(QStringLiteral("Ses ayarları yüklenemedi: tercih deposu yok"));
        return;
    }
    AudioSettings::instance().ensureLoaded();
}

void CommunityAudioSettingsScreenState::_setupKeyboardListeners()
{
    // Under X11 a held key is then its presses and one release, not press/release pairs.
    platform::reportHeldKeysWithOneRelease();
    core::log(QStringLiteral("Klavye dinleyicileri ayarlandı - Push-to-talk tuşu: ") + values().pushToTalkKey);
}

void CommunityAudioSettingsScreenState::saveSettings()
{
    // The task is passed as a parameter, so it lives in the coroutine's own frame until the save
    // ends. The lambda captures nothing: its closure is gone after this statement, and a captured
    // value would dangle once the coroutine resumes.
    [](QCoro::Task<void> save) -> QCoro::Task<void> {
        try {
            co_await std::move(save);
        } catch (...) {
            core::log(QStringLiteral("Ses ayarları kaydedilemedi: ") + failureText(std::current_exception()));
        }
    }(_saveSettings());
}

QCoro::Task<void> CommunityAudioSettingsScreenState::_saveSettings()
{
    QPointer<CommunityAudioSettingsScreenState> self(this);
    // All fifteen, in order, each written before the next; a failing write ends this save there
    // (the next change writes all of them again).
    try {
        AudioSettings::instance().save();
    } catch (...) {
        core::log(QStringLiteral("Ses ayarları kaydedilemedi: ") + failureText(std::current_exception()));
        // After a failed save neither the service reload nor the update of the microphone mode
        // takes place.
        co_return;
    }
    try {
        co_await VoiceChannelService::instance().reloadAudioSettings();
        // The page may have closed during the reload, and _updateMicrophoneMode would then run on
        // a destroyed object. The catch below needs no such test, as it touches no member.
        if (!self)
            co_return;
        _updateMicrophoneMode();
        core::log(QStringLiteral("Ses ayarları VoiceChannelService'e uygulandı"));
    } catch (...) {
        core::log(QStringLiteral("Error applying audio settings to VoiceChannelService: ")
                  + failureText(std::current_exception()));
    }
}

void CommunityAudioSettingsScreenState::_updateMicrophoneMode()
{
    // The order of the tests decides when several flags are set: continuous mode wins over
    // push-to-talk, and push-to-talk over voice activation. With continuous and push-to-talk both
    // true the microphone counts as active even while the key is up. With no flag set it is off.
    if (values().continuousMode) {
        m_isMicrophoneActive = true;
        core::log(QStringLiteral("Sürekli mikrofon modu etkinleştirildi"));
    } else if (values().pushToTalk) {
        m_isMicrophoneActive = m_isPushToTalkPressed;
        core::log(QStringLiteral("Push-to-talk modu etkinleştirildi"));
    } else if (values().voiceActivation) {
        m_isMicrophoneActive = m_isVoiceActivated;
        core::log(QStringLiteral("Ses aktivasyonu modu etkinleştirildi"));
    } else {
        m_isMicrophoneActive = false;
        core::log(QStringLiteral("Mikrofon kapatıldı - hiçbir mod seçili değil"));
    }
    notify();
}

void CommunityAudioSettingsScreenState::selectMode(Mode mode)
{
    // Choosing the mode already in force returns early, which spares a save and a service reload.
    const bool selected = (mode == Mode::PushToTalk && pushToTalkSelected())
        || (mode == Mode::VoiceActivation && voiceActivationSelected())
        || (mode == Mode::Continuous && values().continuousMode);
    if (selected)
        return;
    // All three flags are written together, so exactly one is true afterwards, whatever
    // combination was stored before.
    editSettings([mode](AudioSettingsValues &values) {
        values.pushToTalk = mode == Mode::PushToTalk;
        values.voiceActivation = mode == Mode::VoiceActivation;
        values.continuousMode = mode == Mode::Continuous;
    });
    saveSettings();
}

void CommunityAudioSettingsScreenState::_resetToDefaults()
{
    // A default-constructed value set replaces the current one as a whole, so the mode and the
    // push-to-talk key are reset along with the levels.
    AudioSettings::instance().setValues(AudioSettingsValues());
    saveSettings();
    core::SnackBar snackBar;
    snackBar.text = QStringLiteral("Ayarlar varsayılana sıfırlandı");
    snackBar.background = core::Theme::green();
    snackBar.durationMs = 4000;
    core::OverlayHost::instance().showSnackBar(snackBar);
}

// ---- push-to-talk ------------------------------------------------------------------------------

QStringList CommunityAudioSettingsScreenState::keyNames()
{
    return AudioSettings::keyNames();
}

// The result is compared with the stored key name in handleKeyEvent, so these spellings must stay
// equal to the stored ones. A key that is not listed gives an empty text.
QString CommunityAudioSettingsScreenState::keyNameFor(int qtKey)
{
    // Qt gives the left and right key of a pair the same code; the right Alt of many layouts
    // arrives as AltGr.
    switch (qtKey) {
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Control:
        return QStringLiteral("Ctrl");
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return QStringLiteral("Alt");
    case Qt::Key_Shift:
        return QStringLiteral("Shift");
    case Qt::Key_Tab:
    // Qt reports Tab pressed together with Shift as Backtab, so both codes stand for the same key.
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_F1:
        return QStringLiteral("F1");
    case Qt::Key_F2:
        return QStringLiteral("F2");
    case Qt::Key_F3:
        return QStringLiteral("F3");
    case Qt::Key_F4:
        return QStringLiteral("F4");
    case Qt::Key_QuoteLeft:
        return QStringLiteral("`");
    default:
        return {};
    }
}

QString CommunityAudioSettingsScreenState::shownKeyName(const QString &storedName)
{
    // The translation is for display; the stored name stays "Space", because key matching relies
    // on it.
    return storedName == QLatin1String("Space") ? QStringLiteral("Boşluk") : storedName;
}

// Returns true when the event belongs to the push-to-talk key and has been dealt with, and false
// when push-to-talk is off or another key was used. Repeated presses of a held key pass through
// and merely set the same state again.
bool CommunityAudioSettingsScreenState::handleKeyEvent(int key, bool pressed, bool autoRepeat)
{
    if (!values().pushToTalk)
        return false;
    if (keyNameFor(key) != values().pushToTalkKey)
        return false;
    // Some platforms send a release before each repeated press. Acting on it would switch the
    // microphone off and on for as long as the key is held.
    if (!pressed && autoRepeat)
        return true; // the key is still held
    _handlePushToTalkKey(pressed);
    return true;
}

void CommunityAudioSettingsScreenState::_handlePushToTalkKey(bool pressed)
{
    if (!values().pushToTalk)
        return;
    VoiceChannelService::instance().handlePushToTalk(pressed);
    m_isPushToTalkPressed = pressed;
    m_isMicrophoneActive = pressed;
    notify();
    core::log(QStringLiteral("Push-to-talk ") + (pressed ? QStringLiteral("basıldı") : QStringLiteral("bırakıldı")));
}

// Ends a held push-to-talk without a key release. It does nothing when no press is recorded, so it
// may be called more than once.
void CommunityAudioSettingsScreenState::releasePushToTalk()
{
    if (!m_isPushToTalkPressed)
        return;
    if (values().pushToTalk) {
        _handlePushToTalkKey(false);
        return;
    }
    // The mode was changed while the key was down. _handlePushToTalkKey would return at once in
    // that case and the service would never hear of the release, so it is told directly.
    // m_isMicrophoneActive is left alone, as it now follows another mode.
    VoiceChannelService::instance().handlePushToTalk(false);
    m_isPushToTalkPressed = false;
    notify();
}

void CommunityAudioSettingsScreenState::_showKeyBindingDialog()
{
    // The final true makes showOverlay hand a text answer to chooseKey.
    showOverlay(QStringLiteral("PushToTalkKeyDialog"), {{QStringLiteral("currentKey"), values().pushToTalkKey}}, true);
}

void CommunityAudioSettingsScreenState::chooseKey(const QString &storedName)
{
    // A name outside the offered list is refused before it can be stored.
    if (!keyNames().contains(storedName))
        return;
    editSettings([&](AudioSettingsValues &values) { values.pushToTalkKey = storedName; });
    saveSettings();
    core::SnackBar snackBar;
    snackBar.text = QStringLiteral("Bas konuş tuşu ") + shownKeyName(storedName) + QStringLiteral(" olarak ayarlandı");
    snackBar.background = core::Theme::green();
    snackBar.durationMs = 4000;
    core::OverlayHost::instance().showSnackBar(snackBar);
}

// Shows a dialog and records its overlay, so that the destructor can close it with the page. The
// arguments are taken by value because the coroutine needs them to outlive the caller's statement.
QCoro::Task<void> CommunityAudioSettingsScreenState::showOverlay(QString typeName, QVariantMap properties,
                                                                 bool keyDialog)
{
    QPointer<CommunityAudioSettingsScreenState> self(this);
    try {
        core::OverlayHost &overlays = core::OverlayHost::instance();
        // The dialog is started but not yet awaited: its entry has to be read from the top of the
        // host and recorded before this coroutine suspends.
        QCoro::Task<QVariant> shown = overlays.showDialog(core::Screen::type(typeName, properties));
        QPointer<core::OverlayEntry> entry = overlays.topOverlay();
        m_overlays.append(entry);
        const QVariant answer = co_await std::move(shown);
        // Both tests are needed. When the destructor closes the dialog, this resumes while the
        // object is still being torn down: the guarded pointer is not yet null then, and
        // m_disposing is what stops the access.
        if (!self || m_disposing)
            co_return;
        m_overlays.removeAll(entry);
        // Overlays deleted in the meantime have left null pointers in the list, which are cleared
        // out here.
        m_overlays.removeAll(nullptr);
        // Closing the key dialog without a text answer keeps the current key.
        if (keyDialog && answer.typeId() == QMetaType::QString)
            chooseKey(answer.toString());
    } catch (...) {
        core::log(QStringLiteral("❌ Pencere açılamadı: ") + failureText(std::current_exception()));
    }
}

// ---- monitoring --------------------------------------------------------------------------------

void CommunityAudioSettingsScreenState::startVoiceMonitoring()
{
    [](QCoro::Task<void> start) -> QCoro::Task<void> {
        try {
            co_await std::move(start);
        } catch (...) {
            core::log(QStringLiteral("❌ Ses testi başlatılamadı: ") + failureText(std::current_exception()));
        }
    }(_startVoiceMonitoring());
}

void CommunityAudioSettingsScreenState::stopVoiceMonitoring()
{
    _stopVoiceMonitoring();
}

QCoro::Task<void> CommunityAudioSettingsScreenState::_startVoiceMonitoring()
{
    if (m_isMonitoring)
        co_return;
    // Set before the first wait, so a second start during the permission check returns at once.
    m_isMonitoring = true;
    // Suppose this start takes number 5. A stop during the check makes the counter 6 and a new
    // start makes it 7; when the first start resumes with 5 it sees the difference and ends,
    // leaving the newer one undisturbed.
    const quint64 run = ++m_monitoringRun;
    notify();
    QPointer<CommunityAudioSettingsScreenState> self(this);
    co_await _checkMicrophonePermission();
    // Closed, or stopped (and perhaps started again) during the check: this start is over.
    if (!self || run != m_monitoringRun)
        co_return;
    if (m_hasRealMicrophone && m_hasMicrophonePermission) {
        core::log(QStringLiteral("✅ Gelişmiş mikrofon algılaması başlatılıyor..."));
        // The enhanced monitoring is launched without being awaited, so this start is complete
        // before the capture arrives.
        [](QCoro::Task<void> enhanced) -> QCoro::Task<void> {
            try {
                co_await std::move(enhanced);
            } catch (...) {
                core::logUnexpected(QStringLiteral("the enhanced microphone monitoring"));
            }
        }(_startEnhancedMicrophoneMonitoring(run));
    } else {
        core::log(QStringLiteral("⚠️ Mikrofon erişimi yok, simülasyon başlatılıyor..."));
        _startSimulatedVoiceMonitoring();
    }
}

QCoro::Task<void> CommunityAudioSettingsScreenState::_checkMicrophonePermission()
{
    QPointer<CommunityAudioSettingsScreenState> self(this);
    try {
        // Permission is assumed until something here throws. A capture that fails inside the probe
        // comes back as false and is recorded in m_hasRealMicrophone instead.
        m_hasMicrophonePermission = true;
        notify();
        const bool real = co_await _testWebRTCMicrophone();
        if (!self)
            co_return;
        m_hasRealMicrophone = real;
        notify();
        core::log(QStringLiteral("🎤 Mikrofon izni: ") + boolText(m_hasMicrophonePermission));
        core::log(QStringLiteral("🎤 Mikrofon erişimi: ") + boolText(m_hasRealMicrophone));
    } catch (...) {
        core::log(QStringLiteral("❌ Mikrofon izin kontrolü hatası: ") + failureText(std::current_exception()));
        if (!self)
            co_return;
        m_hasMicrophonePermission = false;
        m_hasRealMicrophone = false;
        notify();
    }
}

QCoro::Task<bool> CommunityAudioSettingsScreenState::_testWebRTCMicrophone()
{
    // Touches nothing of the screen: the capture is always stopped, whoever still waits for it.
    try {
        core::log(QStringLiteral("Testing WebRTC microphone access..."));
        const QVariantMap audio{{QStringLiteral("echoCancellation"), true},
                                {QStringLiteral("noiseSuppression"), true},
                                {QStringLiteral("autoGainControl"), true},
                                {QStringLiteral("sampleRate"), 44100},
                                {QStringLiteral("channelCount"), 1}};
        const QVariantMap constraints{{QStringLiteral("audio"), audio}, {QStringLiteral("video"), false}};
        media::StreamPtr stream = co_await media::getUserMedia(constraints);
        const QList<media::TrackPtr> tracks = stream->getAudioTracks();
        if (tracks.isEmpty()) {
            core::log(QStringLiteral("No audio tracks found"));
            co_return false;
        }
        const media::TrackPtr first = tracks.first();
        core::log(QStringLiteral("Microphone track found: ") + first->label());
        core::log(QStringLiteral("Track status: enabled=") + boolText(first->enabled()));
        // Read before the tracks are stopped, so the answer describes the live capture.
        const bool enabled = first->enabled();
        // The probe keeps nothing open; _startEnhancedMicrophoneMonitoring requests a capture of
        // its own, with the user's settings.
        for (const media::TrackPtr &track : tracks)
            track->stop();
        if (enabled) {
            core::log(QStringLiteral("WebRTC microphone test successful"));
            co_return true;
        }
        core::log(QStringLiteral("Microphone track not active"));
        co_return false;
    } catch (...) {
        // The text merely selects an additional log line. Whatever the failure, the probe answers
        // false and the caller falls back to the simulation.
        const QString text = failureText(std::current_exception());
        core::log(QStringLiteral("WebRTC microphone test error: ") + text);
        if (text.contains(QLatin1String("Permission denied")))
            core::log(QStringLiteral("Microphone permission denied"));
        else if (text.contains(QLatin1String("NotFoundError")))
            core::log(QStringLiteral("Microphone device not found"));
        else if (text.contains(QLatin1String("NotAllowedError")))
            core::log(QStringLiteral("Microphone access blocked"));
    }
    co_return false;
}

void CommunityAudioSettingsScreenState::_startSimulatedVoiceMonitoring()
{
    // The matching resume is in _stopEnhancedMicrophoneMonitoring, which _stopVoiceMonitoring
    // calls after a simulated test too.
    if (serviceConnected())
        VoiceChannelService::instance().pauseSpeakingSimulation();
    // An earlier timer is cancelled first, or two of them would feed samples side by side.
    if (m_monitoringTimer)
        m_monitoringTimer->cancel();
    m_monitoringTimer = core::scheduler().periodic(100, this, [this](core::Timer &timer) {
        if (!m_isMonitoring) {
            timer.cancel();
            return;
        }
        _applySample(_getSimulatedVoiceLevel());
    });
}

QCoro::Task<void> CommunityAudioSettingsScreenState::_startEnhancedMicrophoneMonitoring(quint64 run)
{
    QPointer<CommunityAudioSettingsScreenState> self(this);
    try {
        if (serviceConnected())
            VoiceChannelService::instance().pauseSpeakingSimulation();
        // The switches are read once, when the capture is requested; a change made during the test
        // reaches the capture at the next start.
        const QVariantMap audio{{QStringLiteral("echoCancellation"), values().echoCancellation},
                                {QStringLiteral("noiseSuppression"), values().noiseSuppression},
                                {QStringLiteral("autoGainControl"), values().autoGainControl},
                                {QStringLiteral("sampleRate"), 44100},
                                {QStringLiteral("channelCount"), 1}};
        const QVariantMap constraints{{QStringLiteral("audio"), audio}, {QStringLiteral("video"), false}};
        media::StreamPtr stream = co_await media::getUserMedia(constraints);
        // A capture that arrives after the page closed or the test stopped is released at once.
        if (!self || run != m_monitoringRun) {
            stopTracks(stream);
            co_return;
        }
        // A capture still held from before is stopped before the member is overwritten, since
        // nothing else would stop its tracks.
        releaseMonitorStream();
        m_monitorStream = stream;
        const QList<media::TrackPtr> tracks = stream->getAudioTracks();
        // A stream without audio tracks leaves the meter without input, and
        // _calculateEnhancedVoiceLevel then reports 0.
        m_levelMeter->setTrack(tracks.isEmpty() ? nullptr : tracks.first());
        core::log(QStringLiteral("✅ Gelişmiş mikrofon stream başlatıldı"));
        if (m_enhancedMonitoringTimer)
            m_enhancedMonitoringTimer->cancel();
        m_enhancedMonitoringTimer = core::scheduler().periodic(100, this, [this](core::Timer &timer) {
            if (!m_isMonitoring) {
                timer.cancel();
                _stopEnhancedMicrophoneMonitoring();
                return;
            }
            _applySample(_calculateEnhancedVoiceLevel());
            if (m_currentVoiceLevel > 10)
                core::log(QStringLiteral("🎤 Gelişmiş ses seviyesi: ") + QString::number(m_currentVoiceLevel, 'f', 1));
        });
    } catch (...) {
        if (!self)
            co_return;
        core::log(QStringLiteral("❌ Gelişmiş mikrofon monitörü hatası: ") + failureText(std::current_exception()));
        // An outdated run must not start a simulation after the user has stopped the test, so the
        // fallback is reserved for the current run.
        if (run == m_monitoringRun)
            _startSimulatedVoiceMonitoring();
    }
}

// Also runs when no capture was made: the timer and the stream may both be empty, and resuming the
// service's simulation is then the part that counts.
void CommunityAudioSettingsScreenState::_stopEnhancedMicrophoneMonitoring()
{
    try {
        if (m_enhancedMonitoringTimer)
            m_enhancedMonitoringTimer->cancel();
        m_enhancedMonitoringTimer.reset();
        // The test is over: the microphone is not kept captured until the page closes.
        releaseMonitorStream();
        if (serviceConnected())
            VoiceChannelService::instance().resumeSpeakingSimulation();
        core::log(QStringLiteral("✅ Gelişmiş mikrofon monitörü durduruldu"));
    } catch (...) {
        core::log(QStringLiteral("❌ Gelişmiş mikrofon durdurma hatası: ") + failureText(std::current_exception()));
    }
}

// Mixes quiet samples with occasional loud ones. With a = 0.5 and b = 0.2 a third draw follows,
// and c = 0.6 gives 4 + 42 + 15 = 61; with b at 0.3 or above the result is just 4. The number of
// draws therefore varies from call to call, which matters when the random source is replaced by a
// fixed sequence.
double CommunityAudioSettingsScreenState::_getSimulatedVoiceLevel()
{
    core::RandomSource &random = core::randomSource();
    const double a = random.plainDouble();
    const double b = random.plainDouble();
    if (b >= 0.3)
        return a * 8;
    const double c = random.plainDouble();
    return clampLevel(a * 8 + c * 70 + 15);
}

double CommunityAudioSettingsScreenState::_calculateEnhancedVoiceLevel()
{
    if (!m_monitorStream)
        return _getSimulatedVoiceLevel();
    const QList<media::TrackPtr> tracks = m_monitorStream->getAudioTracks();
    // A disabled track counts as silence, whereas a missing stream is replaced by simulated levels
    // above.
    if (tracks.isEmpty() || !tracks.first()->enabled())
        return 0;
    // The meter's RMS over the last 100 ms, (dBFS + 60) / 60 on 0..100.
    const double value = m_levelMeter->level() * values().microphoneSensitivity / 100;
    if (value > 10)
        core::log(QStringLiteral("🎤 Gerçek stream analizi: ") + QString::number(value, 'f', 1)
                  + QStringLiteral(" (sensitivity: ") + QString::number(qRound(values().microphoneSensitivity))
                  + QStringLiteral("%)"));
    // Sensitivity is a percentage: a meter level of 80 gives 40 at 50 percent, while at 150
    // percent it gives 120 and is cut to 100. The log line above shows the value before the cut.
    return clampLevel(value);
}

void CommunityAudioSettingsScreenState::_applySample(double level)
{
    // A NaN is counted as silence, because it would pass through the clamp and make the
    // comparisons that follow false.
    m_currentVoiceLevel = clampLevel(std::isnan(level) ? 0 : level);
    // Voice activation acts when neither of the other modes is set, the same precedence as in
    // _updateMicrophoneMode.
    if (values().voiceActivation && !values().continuousMode && !values().pushToTalk)
        _handleVoiceActivation(m_currentVoiceLevel);
    // Ten samples a second: only the meter and its highlight are re-evaluated.
    if (!m_disposing)
        emit levelChanged();
}

void CommunityAudioSettingsScreenState::_handleVoiceActivation(double level)
{
    // The service receives each level, quiet ones included; the code below maintains the page's
    // own flags.
    VoiceChannelService::instance().handleVoiceActivation(level);
    // A level equal to the threshold does not count as above it.
    const bool above = level > values().voiceThreshold;
    if (above && !m_isVoiceActivated) {
        m_isVoiceActivated = true;
        m_isMicrophoneActive = true;
        if (m_voiceActivationTimer)
            m_voiceActivationTimer->cancel();
        m_voiceActivationTimer.reset();
        notify();
        return;
    }
    const bool releasePending = m_voiceActivationTimer && m_voiceActivationTimer->isActive();
    // The first quiet sample starts a release of 500 ms. The quiet samples that follow every 100
    // ms find it pending and do not restart it; otherwise the release would be pushed back each
    // time and would not come during silence.
    if (!above && m_isVoiceActivated && !releasePending) {
        m_voiceActivationTimer = core::scheduler().singleShot(500, this, [this] {
            m_isVoiceActivated = false;
            m_isMicrophoneActive = false;
            m_voiceActivationTimer.reset();
            notify();
        });
    }
}

void CommunityAudioSettingsScreenState::_stopVoiceMonitoring()
{
    if (m_monitoringTimer)
        m_monitoringTimer->cancel();
    m_monitoringTimer.reset();
    _stopEnhancedMicrophoneMonitoring();
    m_isMonitoring = false;
    // A start still waiting for the permission check or the capture now finds a different number
    // and gives up.
    ++m_monitoringRun;
    // No further sample will arrive to bring the meter down, so the level is cleared here and
    // notify shows it.
    m_currentVoiceLevel = 0;
    notify();
}

void CommunityAudioSettingsScreenState::releaseMonitorStream()
{
    // The meter is detached before the track it reads is stopped.
    if (m_levelMeter)
        m_levelMeter->setTrack(nullptr);
    // The member is emptied before the tracks stop, so a repeated call finds nothing left to
    // release.
    stopTracks(std::exchange(m_monitorStream, nullptr));
}

void CommunityAudioSettingsScreenState::_cleanupAudioResources()
{
    try {
        // Usually there is nothing left at this point, as stopping the monitoring has released the
        // stream; this covers a stop that failed before it got that far.
        if (m_monitorStream) {
            releaseMonitorStream();
            core::log(QStringLiteral("✓ Ses kaynakları temizlendi"));
        }
    } catch (...) {
        core::log(QStringLiteral("❌ Ses kaynakları temizleme hatası: ") + failureText(std::current_exception()));
    }
}

// ---- tests -------------------------------------------------------------------------------------

void CommunityAudioSettingsScreenState::_testMicrophone()
{
    core::log(QStringLiteral("🎤 Mikrofon testi başlatılıyor..."));
    core::log(QStringLiteral("📊 Mevcut ses seviyesi: ") + decimalText(m_currentVoiceLevel));
    core::log(QStringLiteral("🎚️ Ses eşiği: ") + decimalText(values().voiceThreshold));
    core::log(QStringLiteral("🔧 Mikrofon sensitivity: ") + decimalText(values().microphoneSensitivity));
    core::log(QStringLiteral("⚙️ Ses aktivasyonu: ") + boolText(values().voiceActivation));
    core::log(QStringLiteral("🔄 İzleme durumu: ") + boolText(m_isMonitoring));
    core::log(QStringLiteral("🎙️ Gerçek mikrofon: ") + boolText(m_hasRealMicrophone));
    core::log(QStringLiteral("🔐 Mikrofon izni: ") + boolText(m_hasMicrophonePermission));
    // Must be read before the start below, which sets m_isMonitoring before its first wait.
    const bool startedByTest = !m_isMonitoring;
    if (startedByTest)
        startVoiceMonitoring();
    // The page and the dialog's task are parameters rather than captures, so they stay valid while
    // the coroutine waits. A test that was already running when the dialog opened is left running
    // when it closes.
    [](QPointer<CommunityAudioSettingsScreenState> self, QCoro::Task<void> shown,
       bool startedByTest) -> QCoro::Task<void> {
        co_await std::move(shown);
        // Only the voice-activation card offers "Testi Durdur": in the other modes nothing could
        // stop the monitoring this test started, so closing the test stops it.
        if (self && !self->m_disposing && startedByTest && self->m_isMonitoring && !self->voiceActivationSelected())
            self->_stopVoiceMonitoring();
    }(this,
                           showOverlay(QStringLiteral("MicrophoneTestDialog"),
                                       {{QStringLiteral("page"), QVariant::fromValue<QObject *>(this)}}, false),
                           startedByTest);
}

void CommunityAudioSettingsScreenState::_testSpeakers()
{
    // The task is not kept, yet the dialog is still recorded in m_overlays and closes with the
    // page.
    showOverlay(QStringLiteral("SpeakerTestDialog"), {}, false);
}
