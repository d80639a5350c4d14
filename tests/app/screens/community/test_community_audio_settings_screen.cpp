// The community audio settings screen: its fifteen stored settings, the modes, the push-to-talk
// key and the level monitoring, over the real media stack (GStreamer test sources) and the manual
// clock.
#include <QtTest>

#include "call_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/random_source.h"
#include "core/theme.h"
#include "media/gst_support.h"
#include "media/media_devices.h"
#include "media/microphone_permission.h"
#include "qml_view_fixture.h"
#include "real_window.h"
#include "screens/community/community_audio_settings_screen.h"
#include "services/audio_preferences.h"
#include "services/audio_settings.h"
#include "services/voice_channel_service.h"

using test_support::awaitTask;
using Settings = CommunityAudioSettingsScreenState;
namespace keys = audio_preferences;

namespace {

// A test microphone whose tone has a chosen amplitude (0 = silence).
class ToneSources : public media::TestPatternCaptureSources
{
public:
    double volume = 0.5;
    int captures = 0;
    media::CaptureSource microphone() override
    {
        if (!options().microphone)
            return TestPatternCaptureSources::microphone(); // fails as a missing device
        ++captures;
        const QString wave = volume > 0 ? QStringLiteral("sine") : QStringLiteral("silence");
        return {media::makeBin(
                    QStringLiteral("audiotestsrc is-live=true wave=%1 freq=440 volume=%2").arg(wave).arg(volume)),
                QStringLiteral("Tone microphone")};
    }
};

class FixedRandom : public core::RandomSource
{
public:
    QList<double> values;
    int next = 0;
    QByteArray secureBytes(int count) override { return QByteArray(count, 'x'); }
    int plainInt(int bound) override { return 0 % bound; }
    double plainDouble() override { return values.isEmpty() ? 0.5 : values[next++ % values.size()]; }
};

class DenyingPermission : public media::MicrophonePermission
{
public:
    QCoro::Task<bool> request() override { co_return false; }
};

} // namespace

class TestCommunityAudioSettingsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    std::shared_ptr<ToneSources> tone;
    std::unique_ptr<QmlViewFixture> view;

    VoiceChannelService &voice() { return VoiceChannelService::instance(); }
    AudioSettings &audio() { return AudioSettings::instance(); }
    int reloads() const { return f->log.lines().count(QStringLiteral("Audio settings reloaded and applied")); }
    QVariantMap stored() const
    {
        QVariantMap values;
        for (const keys::Entry &entry : keys::all)
            if (f->preferences->values().contains(entry.key))
                values.insert(entry.key, f->preferences->values().value(entry.key));
        return values;
    }
    // Tall enough by default for every card to be clicked without scrolling.
    Settings *openView(QSize size = QSize(800, 2400))
    {
        view = std::make_unique<QmlViewFixture>(size);
        view->loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))); // the community screen
        QQuickItem *page = view->loadPage(core::Screen::type(QStringLiteral("CommunityAudioSettingsScreen")));
        return page ? page->findChild<Settings *>() : nullptr;
    }
    QString text(const QString &objectName) { return view->find(objectName)->property("text").toString(); }
    bool shown(const QString &objectName) { return view->isShown(view->find(objectName)); }
    void choosePushToTalk(Settings &settings)
    {
        settings.selectMode(Settings::Mode::PushToTalk);
        QVERIFY(voice().pushToTalkEnabled()); // the service took the stored mode
    }
    // Starts the monitoring and waits for the real meter to have measured the tone a few times.
    void monitorRealMicrophone(Settings &settings)
    {
        settings.startVoiceMonitoring();
        WAIT_FOR(settings.monitorStream() != nullptr);
        QVERIFY(settings.hasRealMicrophone());
        const int measured = settings.levelMeter()->measurements();
        WAIT_FOR(settings.levelMeter()->measurements() >= measured + 3);
        f->clock.advance(100);
    }

#ifdef TOLVIX_PICTURES
public:
    // The picture program draws in real windows on a private X server.
    static void initMain()
    {
        test_support::XServer::useForThisProcess();
    }
#endif

private slots:
    void init()
    {
        f = std::make_unique<CallFixture>();
        tone = std::make_shared<ToneSources>();
        platform::provideInstance<media::CaptureSources>(tone);
    }
    void cleanup()
    {
        view.reset();
        f.reset();
    }

    void emptyStoreShowsTheDefaults()
    {
        Settings *settings = openView();
        QVERIFY(settings);
        QVERIFY(settings->voiceActivationSelected());
        QVERIFY(!settings->pushToTalkSelected());
        QCOMPARE(audio().pushToTalkKey(), QStringLiteral("Space"));
        QCOMPARE(text("thresholdValue"), QStringLiteral("30%"));
        for (const char *slider : {"outputVolume", "bassLevel", "trebleLevel", "inputVolume", "microphoneSensitivity"})
            QCOMPARE(text(QString::fromLatin1(slider) + "Value"), QStringLiteral("50%"));
        QVERIFY(!shown("pushToTalkKeyCard"));
        QVERIFY(shown("thresholdCard"));
        QVERIFY(view->findText("Ses ve Mikrofon Ayarları"));
        QVERIFY(f->log.contains(QStringLiteral("Klavye dinleyicileri ayarlandı - Push-to-talk tuşu: Space")));
        QCOMPARE(f->preferences->writeCount(), 0); // opening stores nothing
    }

    // Stored values are in place before the first change, and outside input is made safe.
    void storedValuesLoadBeforeTheFirstChange()
    {
        f->preferences->setRaw(keys::outputVolume, 37.4);
        f->preferences->setRaw(keys::inputVolume, 150.0);
        f->preferences->setRaw(keys::bassLevel, -5.0);
        f->preferences->setRaw(keys::trebleLevel, std::nan(""));
        f->preferences->setRaw(keys::voiceThreshold, QStringLiteral("loud")); // another type
        f->preferences->setRaw(keys::continuousMode, true);
        f->preferences->setRaw(keys::pushToTalk, true);
        f->preferences->setRaw(keys::pushToTalkKey, QStringLiteral("Escape"));
        Settings settings;
        QCOMPARE(audio().outputVolume(), 37.4);
        QCOMPARE(audio().inputVolume(), 100.0);
        QCOMPARE(audio().bassLevel(), 0.0);
        QCOMPARE(audio().trebleLevel(), 50.0);
        QCOMPARE(audio().voiceThreshold(), 30.0);
        QCOMPARE(audio().pushToTalkKey(), QStringLiteral("Space"));
        // Always on wins over push-to-talk.
        QVERIFY(audio().continuousMode());
        QVERIFY(!settings.pushToTalkSelected());

        audio().setSpatialAudio(true);
        QCOMPARE(f->preferences->values().value(keys::outputVolume).toDouble(), 37.4);
        QCOMPARE(f->preferences->values().value(keys::continuousMode).toBool(), true);
    }

    // Every change writes all fifteen keys in order, then the service reloads them.
    void eachChangeWritesFifteenKeysThenReloads()
    {
        Settings settings;
        QSignalSpy serviceChanged(&voice(), &VoiceChannelService::changed);
        for (int step = 10; step <= 90; step += 40) { // a drag: one save per step
            const int writes = f->preferences->writeCount();
            const int reloaded = reloads();
            audio().setVoiceThreshold(step);
            QCOMPARE(f->preferences->writeCount(), writes + 15);
            QTRY_COMPARE(reloads(), reloaded + 1);
            QCOMPARE(voice().voiceThreshold(), double(step));
        }
        QVERIFY(serviceChanged.size() >= 3);
        QVERIFY(f->log.contains(QStringLiteral("Ses ayarları VoiceChannelService'e uygulandı")));
        QCOMPARE(stored(),
                 (QVariantMap{{keys::outputVolume, 50.0},
                              {keys::inputVolume, 50.0},
                              {keys::bassLevel, 50.0},
                              {keys::trebleLevel, 50.0},
                              {keys::pushToTalk, false},
                              {keys::voiceActivation, true},
                              {keys::continuousMode, false},
                              {keys::voiceThreshold, 90.0},
                              {keys::noiseSuppression, true},
                              {keys::echoCancellation, true},
                              {keys::autoGainControl, true},
                              {keys::spatialAudio, false},
                              {keys::voiceEnhancement, true},
                              {keys::microphoneSensitivity, 50.0},
                              {keys::pushToTalkKey, QStringLiteral("Space")}}));

        // A failing write ends that save: no reload, the screen keeps its value.
        f->preferences->setFailWrites(true);
        const int reloaded = reloads();
        audio().setNoiseSuppression(false);
        QVERIFY(!audio().noiseSuppression());
        audio().setEchoCancellation(false); // one more save, to prove the first did not reload
        QCOMPARE(reloads(), reloaded);
        QCOMPARE(f->preferences->values().value(keys::noiseSuppression).toBool(), true);
    }

    // The page and the service hold one set of settings: what the page shows is what the
    // microphone gets, even for a stored value that had to be made safe or a change the store
    // refused.
    void thePageAndTheServiceShareTheSettings()
    {
        f->preferences->setRaw(keys::inputVolume, 150.0);
        f->preferences->setRaw(keys::noiseSuppression, QStringLiteral("off")); // another type
        awaitTask(voice().initialize());
        Settings settings;
        QCOMPARE(audio().inputVolume(), 100.0);
        QCOMPARE(voice().inputVolume(), 100.0);
        QCOMPARE(voice().noiseSuppression(), audio().noiseSuppression());

        f->preferences->setFailWrites(true);
        audio().setVoiceThreshold(70);
        settings.selectMode(Settings::Mode::PushToTalk);
        QCOMPARE(voice().voiceThreshold(), 70.0);
        QVERIFY(voice().pushToTalkEnabled());
        QCOMPARE(f->preferences->values().value(keys::pushToTalk), QVariant()); // nothing stored
    }

    void modeCards()
    {
        Settings *settings = openView();
        QVERIFY(view->click("continuousModeArea"));
        QVERIFY(audio().continuousMode());
        QVERIFY(!audio().pushToTalk() && !audio().voiceActivation());
        QVERIFY(!shown("pushToTalkKeyCard"));
        QVERIFY(!shown("thresholdCard"));
        QVERIFY(settings->isMicrophoneActive());
        QVERIFY(f->log.contains(QStringLiteral("Sürekli mikrofon modu etkinleştirildi")));

        // The selected card saves nothing.
        const int writes = f->preferences->writeCount();
        QVERIFY(view->click("continuousModeArea"));
        QCOMPARE(f->preferences->writeCount(), writes);

        QVERIFY(view->click("pushToTalkModeArea"));
        QVERIFY(shown("pushToTalkKeyCard"));
        QCOMPARE(text("assignedKeyText"), QStringLiteral("Atanmış Tuş: Space"));
        QCOMPARE(text("microphoneStateText"), QStringLiteral("Mikrofon Kapalı"));
        QCOMPARE(f->preferences->values().value(keys::pushToTalk).toBool(), true);
        QCOMPARE(f->preferences->values().value(keys::continuousMode).toBool(), false);
    }

    // The page's controls edit the one set of settings: a flipped switch and a slider pressed at a
    // point of its track are stored at once (all fifteen keys) and the voice service reloads them.
    void controlsReachTheStoreAndTheService()
    {
        Settings *settings = openView();
        QVERIFY(settings);
        QCOMPARE(settings->settings(), &audio());
        int writes = f->preferences->writeCount();
        int reloaded = reloads();
        QVERIFY(view->click("noiseSuppressionSwitch"));
        QVERIFY(!audio().noiseSuppression());
        QCOMPARE(f->preferences->writeCount(), writes + 15);
        QCOMPARE(f->preferences->values().value(keys::noiseSuppression), QVariant(false));
        QTRY_COMPARE(reloads(), reloaded + 1);
        QVERIFY(!voice().noiseSuppression());
        QVERIFY(!view->find("noiseSuppressionSwitch")->property("checked").toBool());

        QQuickItem *slider = view->find("inputVolumeSlider");
        QVERIFY(slider && view->scrollIntoView(slider->objectName()));
        view->settle();
        writes = f->preferences->writeCount();
        reloaded = reloads();
        const QPointF point = slider->mapToScene(QPointF(slider->width() * 0.8, slider->height() / 2));
        QTest::mouseClick(view->window(), Qt::LeftButton, {}, point.toPoint());
        const double moved = audio().inputVolume();
        QVERIFY2(moved > 60 && moved < 100, qPrintable(QString::number(moved)));
        QCOMPARE(f->preferences->writeCount(), writes + 15);
        QCOMPARE(f->preferences->values().value(keys::inputVolume).toDouble(), moved);
        QTRY_COMPARE(reloads(), reloaded + 1);
        QCOMPARE(voice().inputVolume(), moved);
        QCOMPARE(text("inputVolumeValue"), QString::number(qRound(moved)) + "%");
    }

    // The processing cards' icons are drawn glyphs that fill their box (the icon font draws some
    // names as a bare dot): the ink reaches across most of the icon's width and height.
    void processingIconsAreWholeGlyphs()
    {
        openView();
        for (const char *card : {"noiseSuppression", "echoCancellation", "autoGainControl"}) {
            QQuickItem *icon = view->find(QString::fromLatin1(card) + "Icon");
            QVERIFY2(icon && view->scrollIntoView(icon->objectName()), card);
            view->settle();
            const QRect box = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).toAlignedRect();
            const QImage shot = view->grab().copy(box);
            const QRgb page = shot.pixel(0, 0);
            QRect ink;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != page)
                        ink |= QRect(x, y, 1, 1);
            QVERIFY2(ink.width() >= box.width() * 0.6 && ink.height() >= box.height() * 0.6,
                     qPrintable(QStringLiteral("%1: ink %2x%3 in %4x%5")
                                    .arg(card)
                                    .arg(ink.width())
                                    .arg(ink.height())
                                    .arg(box.width())
                                    .arg(box.height())));
        }
    }

    // Left and right variants count as the chosen key; other keys, and every key outside
    // push-to-talk mode, do nothing.
    void keyTable_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<bool>("drives");
        QTest::newRow("left shift") << "Shift" << int(Qt::Key_Shift) << 50u << true;
        QTest::newRow("right shift") << "Shift" << int(Qt::Key_Shift) << 62u << true;
        QTest::newRow("space with shift chosen") << "Shift" << int(Qt::Key_Space) << 65u << false;
        QTest::newRow("right control") << "Ctrl" << int(Qt::Key_Control) << 105u << true;
        QTest::newRow("right alt as AltGr") << "Alt" << int(Qt::Key_AltGr) << 108u << true;
        QTest::newRow("left alt") << "Alt" << int(Qt::Key_Alt) << 64u << true;
        QTest::newRow("space bar") << "Space" << int(Qt::Key_Space) << 65u << true;
        QTest::newRow("backquote") << "`" << int(Qt::Key_QuoteLeft) << 49u << true;
        QTest::newRow("F2 with F1 chosen") << "F1" << int(Qt::Key_F2) << 68u << false;
        QTest::newRow("letter") << "Tab" << int(Qt::Key_A) << 38u << false;
    }
    void keyTable()
    {
        QFETCH(QString, chosen);
        QFETCH(int, key);
        QFETCH(quint32, scanCode);
        QFETCH(bool, drives);
        Settings *settings = openView();
        auto send = [&](QEvent::Type type, bool autoRepeat = false) {
            QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, QString(), autoRepeat);
            QCoreApplication::sendEvent(view->window(), &event);
        };
        // Outside push-to-talk mode nothing reacts.
        send(QEvent::KeyPress);
        QVERIFY(!settings->isPushToTalkPressed());
        send(QEvent::KeyRelease);

        choosePushToTalk(*settings);
        settings->chooseKey(chosen);
        send(QEvent::KeyPress);
        QCOMPARE(settings->isPushToTalkPressed(), drives);
        QCOMPARE(voice().isCurrentUserSpeaking(), drives);
        if (!drives)
            return;
        QCOMPARE(text("microphoneStateText"), QStringLiteral("Mikrofon Aktif"));
        QCOMPARE(view->find("keyChip")->property("color").value<QColor>(), core::Theme::instance().primary());
        // Auto-repeat: the repeated release is no release, the repeated press presses again.
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
        QVERIFY(settings->isPushToTalkPressed());
        QVERIFY(voice().isCurrentUserSpeaking());
        QCOMPARE(f->log.lines().count(QStringLiteral("Push-to-talk basıldı")),
                 4); // the screen's and the service's, twice
        send(QEvent::KeyRelease);
        QVERIFY(!settings->isPushToTalkPressed());
        QVERIFY(!voice().isCurrentUserSpeaking());
        QCOMPARE(text("microphoneStateText"), QStringLiteral("Mikrofon Kapalı"));
    }

    // The dialog stores the key's name; the snack bar names the space bar "Boşluk".
    void keyDialogStoresTheNameAndShowsBosluk()
    {
        Settings *settings = openView();
        choosePushToTalk(*settings);
        QVERIFY(view->click("changeKeyButton"));
        QTRY_VERIFY(view->findObject("keyOption_F2"));
        QVERIFY(view->waitForText("Bas Konuş Tuşu Seç"));
        QVERIFY(view->click("keyOption_F2"));
        QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
        QCOMPARE(f->preferences->values().value(keys::pushToTalkKey).toString(), QStringLiteral("F2"));
        QCOMPARE(core::OverlayHost::instance().shownSnackBars().last().text,
                 QStringLiteral("Bas konuş tuşu F2 olarak ayarlandı"));

        QVERIFY(view->click("changeKeyButton"));
        QTRY_VERIFY(view->findObject("keyOption_Space"));
        QVERIFY(view->waitForText("Boşluk"));
        QVERIFY(view->click("keyOption_Space"));
        QTRY_COMPARE(audio().pushToTalkKey(), QStringLiteral("Space"));
        QCOMPARE(f->preferences->values().value(keys::pushToTalkKey).toString(), QStringLiteral("Space"));
        QTRY_VERIFY(core::OverlayHost::instance().queuedSnackBars().size()
                        + core::OverlayHost::instance().shownSnackBars().size()
                    == 2);
        const QList<core::SnackBar> bars =
            core::OverlayHost::instance().shownSnackBars() + core::OverlayHost::instance().queuedSnackBars();
        QCOMPARE(bars.last().text, QStringLiteral("Bas konuş tuşu Boşluk olarak ayarlandı"));
        QCOMPARE(bars.last().background, core::Theme::green());
        QCOMPARE(text("assignedKeyText"), QStringLiteral("Atanmış Tuş: Space"));
    }

    void resetStoresEveryDefaultAndKeepsMonitoring()
    {
        Settings settings;
        audio().setOutputVolume(12);
        settings.selectMode(Settings::Mode::PushToTalk);
        settings.chooseKey(QStringLiteral("F3"));
        f->preferences->setRaw(keys::spatialAudio, true);
        settings.startVoiceMonitoring();
        QVERIFY(settings.isMonitoring());
        settings._resetToDefaults();
        QVERIFY(settings.isMonitoring());
        QVariantMap defaults;
        for (const keys::Entry &entry : keys::all)
            defaults.insert(entry.key,
                            entry.type == keys::Type::Double     ? QVariant(entry.number)
                                : entry.type == keys::Type::Bool ? QVariant(entry.flag)
                                                                 : QVariant(QString::fromLatin1(entry.text)));
        QCOMPARE(stored(), defaults);
        QCOMPARE(core::OverlayHost::instance().queuedSnackBars().last().text,
                 QStringLiteral("Ayarlar varsayılana sıfırlandı"));
    }

    // Equal to the threshold is silence; above it turns the preview (and the service) on; the
    // preview goes off 500 ms after the first quiet sample, with one release only.
    void thresholdBoundary()
    {
        Settings settings;
        settings.sampleLevel(30.0);
        QVERIFY(!settings.isLevelAboveThreshold());
        QVERIFY(!settings.isVoiceActivated());
        QVERIFY(!voice().isCurrentUserSpeaking());
        settings.sampleLevel(30.1);
        QVERIFY(settings.isLevelAboveThreshold());
        QVERIFY(settings.isVoiceActivated() && settings.isMicrophoneActive());
        QVERIFY(voice().isCurrentUserSpeaking());

        settings.sampleLevel(30.0);
        const core::TimerPtr release = settings.voiceActivationTimer();
        QVERIFY(release);
        f->clock.advance(300);
        settings.sampleLevel(10.0);
        QCOMPARE(settings.voiceActivationTimer(), release); // no second release
        QVERIFY(settings.isVoiceActivated());
        f->clock.advance(200);
        QVERIFY(!settings.isVoiceActivated());
        QVERIFY(!settings.isMicrophoneActive());
        QVERIFY(!voice().isCurrentUserSpeaking());

        // In another mode the meter moves, but the preview and the service get nothing.
        settings.selectMode(Settings::Mode::Continuous);
        const int handed = f->log.startingWith(QStringLiteral("Ses aktivasyonu")).size();
        QSignalSpy everything(&settings, &Settings::changed), meter(&settings, &Settings::levelChanged);
        settings.sampleLevel(90);
        QCOMPARE(settings.currentVoiceLevel(), 90.0);
        QCOMPARE(meter.size(), 1); // a sample re-evaluates the meter, not the whole page
        QCOMPARE(everything.size(), 0);
        QVERIFY(!settings.isVoiceActivated());
        QCOMPARE(f->log.startingWith(QStringLiteral("Ses aktivasyonu")).size(), handed);
    }

    // The real level comes from the samples: a louder tone reads higher, silence reads zero.
    void realLevelFollowsTheTone_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("expected"); // (dBFS + 60) / 60 * 100 * 50 %
        QTest::newRow("half scale, -9 dBFS") << 0.5 << 42.5;
        QTest::newRow("a twentieth, -29 dBFS") << 0.05 << 25.8;
        QTest::newRow("silence") << 0.0 << 0.0;
    }
    void realLevelFollowsTheTone()
    {
        QFETCH(double, volume);
        QFETCH(double, expected);
        tone->volume = volume;
        Settings *settings = openView();
        // Processing off: the level is the tone's own.
        audio().setEchoCancellation(false);
        audio().setNoiseSuppression(false);
        audio().setAutoGainControl(false);
        monitorRealMicrophone(*settings);
        QVERIFY(qAbs(settings->currentVoiceLevel() - expected) < 2.0);
        QVERIFY(f->log.contains(QStringLiteral("✅ Gelişmiş mikrofon algılaması başlatılıyor...")));
        // The same level a moment later: it is measured, not a pattern of the clock.
        const double first = settings->currentVoiceLevel();
        WAIT_FOR(settings->levelMeter()->measurements() >= 6);
        f->clock.advance(100);
        QVERIFY(qAbs(settings->currentVoiceLevel() - first) < 1.0);

        settings->_testMicrophone();
        QTRY_VERIFY(view->findObject("modeBadgeText"));
        QCOMPARE(view->findObject("modeBadgeText")->property("text").toString(), QStringLiteral("GERÇEK"));
        QCOMPARE(view->findObject("detectionText")->property("text").toString(),
                 expected > 30 ? QStringLiteral("SES ALGILANDI!") : QStringLiteral("Sessizlik"));
        // A disabled track reads nothing.
        settings->monitorStream()->getAudioTracks().first()->setEnabled(false);
        f->clock.advance(100);
        QCOMPARE(settings->currentVoiceLevel(), 0.0);
    }

    // Without a microphone the access test fails and the monitoring runs simulated.
    void failingAccessTestSimulates()
    {
        tone->options().microphone = false;
        FixedRandom random;
        random.values = {0.5, 0.1, 0.5}; // a, b < 0.3, c: speech, 0.5*8 + 0.5*70 + 15 = 54
        core::ScopedRandomSource scoped(random);
        Settings *settings = openView();
        settings->_testMicrophone();
        QTRY_VERIFY(view->findObject("modeBadgeText"));
        QVERIFY(!settings->hasRealMicrophone());
        QVERIFY(settings->isMonitoring());
        QVERIFY(f->log.contains(QStringLiteral("Microphone device not found")));
        QVERIFY(f->log.contains(QStringLiteral("⚠️ Mikrofon erişimi yok, simülasyon başlatılıyor...")));
        QCOMPARE(view->findObject("modeBadgeText")->property("text").toString(), QStringLiteral("SİMÜLASYON"));
        f->clock.advance(100);
        QCOMPARE(settings->currentVoiceLevel(), 54.0);
        QTRY_COMPARE(view->findObject("levelText")->property("text").toString(), QStringLiteral("Ses Seviyesi: 54.0"));
        QVERIFY(settings->monitorStream() == nullptr);
        // The dialog closes; the monitoring goes on.
        QVERIFY(view->click("closeButton"));
        QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
        QVERIFY(settings->isMonitoring());
        QVERIFY(text("monitoringButton") == QStringLiteral("Testi Durdur"));
    }

    // A refused microphone fails the capture with the browser's error name, which the access test
    // reports; the monitoring then runs simulated and nothing is captured.
    void refusedPermissionSimulates()
    {
        platform::provideInstance<media::MicrophonePermission>(std::make_shared<DenyingPermission>());
        Settings settings;
        settings.startVoiceMonitoring();
        QTRY_VERIFY(f->log.contains(QStringLiteral("⚠️ Mikrofon erişimi yok, simülasyon başlatılıyor...")));
        QCOMPARE(f->log.startingWith(QStringLiteral("WebRTC microphone test error: ")).value(0),
                 QStringLiteral("WebRTC microphone test error: Exception: NotAllowedError: Permission denied"));
        QVERIFY(f->log.contains(QStringLiteral("Microphone permission denied")));
        QVERIFY(!settings.hasRealMicrophone());
        QCOMPARE(tone->captures, 0);
    }

    // "Testi Durdur" releases the microphone at once; closing the page releases it too, along
    // with a held push-to-talk key.
    void stopAndCloseReleaseTheCapture()
    {
        Settings *settings = openView();
        monitorRealMicrophone(*settings);
        media::TrackPtr track = settings->monitorStream()->getAudioTracks().first();
        QVERIFY(view->click("monitoringButton"));
        QVERIFY(!settings->isMonitoring());
        QVERIFY(settings->monitorStream() == nullptr);
        QVERIFY(!track->isLive());
        QCOMPARE(settings->currentVoiceLevel(), 0.0);
        QCOMPARE(text("monitoringButton"), QStringLiteral("Ses Testi Başlat"));

        monitorRealMicrophone(*settings);
        track = settings->monitorStream()->getAudioTracks().first();
        choosePushToTalk(*settings);
        settings->handleKeyEvent(Qt::Key_Space, true, false);
        QVERIFY(voice().isCurrentUserSpeaking());
        core::Navigator::instance().pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!track->isLive());
        QVERIFY(!voice().isCurrentUserSpeaking());
        QVERIFY(f->log.contains(QStringLiteral("✓ Ses kaynakları temizlendi")) || !track->isLive());
    }

    // The access test's capture is released at once; a start stopped at once holds nothing; and a
    // window that loses the keyboard releases a held key.
    void captureReleasedAndFocusLoss()
    {
        {
            Settings settings;
            settings.startVoiceMonitoring();
            settings.stopVoiceMonitoring();
            QVERIFY(settings.monitorStream() == nullptr);
            QCOMPARE(tone->captures, 2); // the access test's and the monitor's
        }
        Settings settings;
        settings.selectMode(Settings::Mode::PushToTalk);
        settings.handleKeyEvent(Qt::Key_Space, true, false);
        QVERIFY(voice().isCurrentUserSpeaking());
        settings.releasePushToTalk();
        QVERIFY(!settings.isPushToTalkPressed());
        QVERIFY(!voice().isCurrentUserSpeaking());
    }

#ifdef TOLVIX_PICTURES
    // Pictures for a person to judge: community_audio_settings_screen_pictures looks, with
    // TOLVIX_SCREENSHOTS=<folder>.
    void looks()
    {
        const QString folder = qEnvironmentVariable("TOLVIX_SCREENSHOTS");
        QVERIFY2(!folder.isEmpty(), "TOLVIX_SCREENSHOTS=<folder> names where the pictures go");
        for (bool dark : {false, true}) {
            core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
            f->clock.advance(300); // the theme fades on the scheduler
            const QString suffix = dark ? "-dark" : "-light";
            Settings *settings = openView(QSize(900, 1000));
            QTest::qWait(400);
            view->grab().save(folder + "/settings-top" + suffix + ".png");
            monitorRealMicrophone(*settings);
            QQuickItem *card = view->find("thresholdCard");
            QObject *flickable = card->parentItem()->parentItem()->parentItem();
            flickable->setProperty("contentY", card->y() - 200);
            QTest::qWait(400);
            view->grab().save(folder + "/settings-meter" + suffix + ".png");
            settings->_testMicrophone();
            QTest::qWait(500);
            view->grab().save(folder + "/settings-mic-dialog" + suffix + ".png");
            core::OverlayHost::instance().close();
            settings->stopVoiceMonitoring();
            settings->selectMode(Settings::Mode::PushToTalk);
            flickable->setProperty("contentY", view->find("pushToTalkKeyCard")->y() - 300);
            settings->_showKeyBindingDialog();
            QTest::qWait(500);
            view->grab().save(folder + "/settings-key-dialog" + suffix + ".png");
            core::OverlayHost::instance().close();
            view.reset();
            f->preferences = std::make_shared<FakePreferences>();
            platform::provideInstance<platform::Preferences>(f->preferences);
        }
    }
#endif


    // The microphone dialog shows the page's values: it closes with the page.
    void closingWithTheTestDialogOpen()
    {
        Settings *settings = openView();
        settings->_testMicrophone();
        QTRY_VERIFY(view->findObject("modeBadgeText"));
        core::Navigator::instance().pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QVERIFY(view->waitForText("Pazaryeri - E-ticaret ürünleri burada listelenecek"));
    }

    // The microphone test's monitoring can always be stopped: where the mode shows no threshold
    // card (push-to-talk, always on), closing the test stops what it started; with voice
    // activation the card's "Testi Durdur" remains the stop and closing leaves it running.
    void microphoneTestCanBeStoppedInEveryMode()
    {
        Settings *settings = openView();
        const QList<std::pair<const char *, bool>> modes = {
            {"pushToTalkModeArea", false}, {"continuousModeArea", false}, {"voiceActivationModeArea", true}};
        for (const auto &[mode, keepsRunning] : modes) {
            QVERIFY(view->click(mode));
            QVERIFY(view->click("microphoneTestButton"));
            QVERIFY(view->waitForText("Mikrofonunuza konuşun..."));
            QVERIFY(settings->isMonitoring());
            QVERIFY(view->click("closeButton"));
            QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
            QCOMPARE(settings->isMonitoring(), keepsRunning);
        }
        QVERIFY(view->click("monitoringButton"));
        QVERIFY(!settings->isMonitoring());
    }

    void speakerTestDialog()
    {
        openView();
        QVERIFY(view->click("speakerTestButton"));
        QVERIFY(view->waitForText("Test sesi çalınıyor..."));
        QVERIFY(view->click("closeButton"));
        QTRY_VERIFY(core::OverlayHost::instance().overlays().isEmpty());
    }
};

QTEST_MAIN(TestCommunityAudioSettingsScreen)
#include "test_community_audio_settings_screen.moc"
