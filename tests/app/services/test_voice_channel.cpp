// The voice-channel service, the audio preferences it reads, and the camera preview service.
#include <QtTest>
#include <cmath>

#include "call_fixture.h"
#include "media/microphone_permission.h"
#include "services/audio_preferences.h"
#include "services/audio_settings.h"
#include "services/voice_channel_service.h"
#include "services/webrtc_camera_service.h"

using test_support::awaitTask;
using test_support::failureOf;

namespace {
// Plays the microphone prompt with an answer the test chooses. The answer is read when request()
// runs, so a case can change it between two joins through the pointer it keeps.
class ScriptedPermission : public media::MicrophonePermission
{
public:
    enum Answer { Grant, Deny, Fail } answer = Grant;
    QCoro::Task<bool> request() override
    {
        // The co_return below makes this function a coroutine, so the exception does not leave the
        // call itself: it is kept in the task and comes out where the task is awaited.
        if (answer == Fail)
            throw Failure(QStringLiteral("MissingPluginException(No implementation found)"));
        co_return answer == Grant;
    }
};
} // namespace

// The usual path of a case is to store() preferences, initialize() the service so that it loads
// them, join() a channel, act on the microphone and leave again. Time moves only through the
// fixture's clock, which is what lets the cases check a delay to the millisecond.
class TestVoiceChannel : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    // The same object that init() registers, kept here so that a case can change its answer after
    // the service has begun to use it.
    std::shared_ptr<ScriptedPermission> permission;

    VoiceChannelService &voice() { return VoiceChannelService::instance(); }
    // Valid only between a join and a leave: it needs a local stream that has at least one audio
    // track.
    bool microphoneOpen() { return voice().localStream()->getAudioTracks().first()->enabled(); }
    // Joins and gets past the timed wait inside joinChannel. Awaiting the task at once would hang,
    // since the clock it waits for is moved only by this thread. A failed check in here returns
    // from join() alone, and the calling case goes on.
    void join()
    {
        QCoro::Task<void> joining = voice().joinChannel("c1", "Genel", "Oyuncular");
        // The join must have got this far before time moves: a delay begun after the advance would
        // still have its full length to run.
        WAIT_FOR(voice().peerConnection() != nullptr);
        f->clock.advance(1000);
        awaitTask(std::move(joining));
        QCOMPARE(voice().channelState(), VoiceChannelState::connected);
    }
    // Takes any QVariant, so a case can also put a value of the wrong type under a key.
    void store(const char *key, const QVariant &value) { f->preferences->setRaw(QLatin1String(key), value); }

private slots:
    // Qt Test runs this before each case and each data row, so the stored preferences of one case
    // do not reach the next and the permission starts at Grant again.
    void init()
    {
        f = std::make_unique<CallFixture>();
        permission = std::make_shared<ScriptedPermission>();
        platform::provideInstance<media::MicrophonePermission>(permission);
    }
    // Runs after a failed case too, so the fixture goes even when a check returned early.
    void cleanup() { f.reset(); }

    // The table is compared index by index, so the order of the entries is fixed along with their
    // keys, types and defaults.
    void fifteenKeysWithDefaults()
    {
        namespace keys = audio_preferences;
        using T = keys::Type;
        struct Expected
        {
            const char *key;
            T type;
            QVariant value;
        };
        const Expected expected[] = {{"audio_output_volume", T::Double, 50.0},
                                     {"audio_input_volume", T::Double, 50.0},
                                     {"audio_bass_level", T::Double, 50.0},
                                     {"audio_treble_level", T::Double, 50.0},
                                     {"audio_push_to_talk", T::Bool, false},
                                     {"audio_voice_activation", T::Bool, true},
                                     {"audio_continuous_mode", T::Bool, false},
                                     {"audio_voice_threshold", T::Double, 30.0},
                                     {"audio_noise_suppression", T::Bool, true},
                                     {"audio_echo_cancellation", T::Bool, true},
                                     {"audio_auto_gain_control", T::Bool, true},
                                     {"audio_spatial_audio", T::Bool, false},
                                     {"audio_voice_enhancement", T::Bool, true},
                                     {"audio_microphone_sensitivity", T::Double, 50.0},
                                     {"audio_push_to_talk_key", T::String, QStringLiteral("Space")}};
        // Must come before the loop, which indexes keys::all by the length of the expected table;
        // a failure here returns before anything is read past the end.
        QCOMPARE(std::size(keys::all), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            const keys::Entry &entry = keys::all[i];
            QCOMPARE(QLatin1String(entry.key), QLatin1String(expected[i].key));
            QCOMPARE(entry.type, expected[i].type);
            // An entry has a separate member for each kind of default, and its type tells which
            // one counts, so only that one is compared.
            const QVariant value = entry.type == T::Double ? QVariant(entry.number)
                : entry.type == T::Bool                    ? QVariant(entry.flag)
                                                           : QVariant(QString::fromLatin1(entry.text));
            QCOMPARE(value, expected[i].value);
        }

        // An empty store gives the service the same defaults.
        awaitTask(voice().initialize());
        QVERIFY(f->log.contains(QStringLiteral("Audio settings loaded")));
        QVERIFY(f->log.contains(QStringLiteral("VoiceChannelService initialized")));
        QCOMPARE(voice().inputVolume(), 50.0);
        QCOMPARE(voice().voiceThreshold(), 30.0);
        // With the defaults, voice activation is the only mode switched on. Cases that store
        // nothing rely on this: their microphone is closed right after the join.
        QVERIFY(!voice().pushToTalkEnabled() && voice().voiceActivationEnabled() && !voice().continuousModeEnabled());
        QVERIFY(voice().noiseSuppression() && voice().echoCancellation() && voice().autoGainControl());
    }

    // A stored value is outside input: one of another type or out of range spoils only itself.
    void storedSettingsAndAWrongType()
    {
        store(audio_preferences::inputVolume, 80.0);
        store(audio_preferences::pushToTalk, true);
        store(audio_preferences::voiceThreshold, QStringLiteral("loud")); // not a double
        // False differs from the default of true, so the check further down can tell a value that
        // was read from one that was merely defaulted.
        store(audio_preferences::noiseSuppression, false);
        store(audio_preferences::echoCancellation, 1.5); // not a bool
        awaitTask(voice().initialize());
        QCOMPARE(voice().inputVolume(), 80.0);
        QVERIFY(voice().pushToTalkEnabled());
        QCOMPARE(voice().voiceThreshold(), 30.0);
        QCOMPARE(voice().noiseSuppression(), false); // read after the wrong one all the same
        QCOMPARE(voice().echoCancellation(), true);
        QVERIFY(f->log.contains(QStringLiteral("Audio settings loaded")));
        // A wrong type is passed over for its own key; it does not surface as a failure of the
        // whole load.
        QVERIFY(f->log.startingWith("Error loading audio settings: ").isEmpty());

        // The two bad numbers end differently. 150 lies above the range and comes back as the
        // limit, 100. NaN compares false with every number, so it has no nearest limit, and the
        // default of 30 stands.
        store(audio_preferences::inputVolume, 150.0);
        store(audio_preferences::voiceThreshold, std::nan(""));
        AudioSettings::resetInstance(); // a new process: nothing holds the settings yet
        awaitTask(voice().initialize());
        QCOMPARE(voice().inputVolume(), 100.0); // a volume of 1.5 is no volume
        QCOMPARE(voice().voiceThreshold(), 30.0);
    }

    // Which mode opens the microphone after a join.
    void microphoneModes_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<bool>("pushToTalk");
        QTest::addColumn<bool>("voiceActivation");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("line");
        // The rows fix the order of precedence when several switches are on: continuous first,
        // then push-to-talk, then voice activation.
        QTest::newRow("continuous") << true << false << false << true << "Continuous microphone mode activated";
        QTest::newRow("continuous beats push-to-talk")
            << true << true << false << true << "Continuous microphone mode activated";
        // Voice activation is on in this row as well, so it also shows that push-to-talk wins over
        // it.
        QTest::newRow("push-to-talk") << false << true << true << false << "Push-to-talk mode activated";
        // No row stores a threshold, so the 30.0 in the log line is the default, written with one
        // decimal.
        QTest::newRow("voice activation")
            << false << false << true << false << "Voice activation mode activated with threshold: 30.0";
        QTest::newRow("none") << false << false << false << false << "No microphone mode selected, microphone disabled";
    }
    void microphoneModes()
    {
        QFETCH(bool, continuous);
        QFETCH(bool, pushToTalk);
        QFETCH(bool, voiceActivation);
        QFETCH(bool, open);
        QFETCH(QString, line);
        // All three switches are stored in every row, because voice activation is on by default:
        // left out, the "none" row would turn into a voice activation row.
        store(audio_preferences::continuousMode, continuous);
        store(audio_preferences::pushToTalk, pushToTalk);
        store(audio_preferences::voiceActivation, voiceActivation);
        awaitTask(voice().initialize());
        join();
        QVERIFY(f->log.contains(line));
        QCOMPARE(microphoneOpen(), open);
        // The user counts as speaking exactly when the mode opens the microphone, so continuous
        // mode reports speech from the moment of the join.
        QCOMPARE(voice().isCurrentUserSpeaking(), open);
        QVERIFY(f->log.contains(QStringLiteral("Audio settings applied to stream")));
        QVERIFY(f->log.contains(QStringLiteral("Joined voice channel: Genel in Oyuncular")));
        QVERIFY(f->log.contains(QStringLiteral("Channel join sound played")));

        // Push-to-talk acts only in its own mode.
        voice().handlePushToTalk(true);
        // In the row where continuous beats push-to-talk this is false although the switch is on:
        // the key does nothing there and the microphone stays open.
        const bool pushes = pushToTalk && !continuous;
        QCOMPARE(microphoneOpen(), pushes || open);
        if (pushes) {
            QVERIFY(f->log.contains(QStringLiteral("Push-to-talk basıldı")));
            // Releasing the key closes the microphone at once, with no clock step, unlike voice
            // activation with its delayed release.
            voice().handlePushToTalk(false);
            QVERIFY(!microphoneOpen());
        }
        // Levels act only in voice-activation mode.
        voice().handleVoiceActivation(90);
        QCOMPARE(microphoneOpen(), (voiceActivation && !pushToTalk && !continuous) || open);
        awaitTask(voice().leaveChannel());
    }

    void voiceActivationAtThreshold30()
    {
        awaitTask(voice().initialize());
        join();
        QVERIFY(!microphoneOpen());
        // A level equal to the threshold does not open the microphone; it has to be higher, as
        // 30.1 is below.
        voice().handleVoiceActivation(30.0);
        QVERIFY(!microphoneOpen());
        voice().handleVoiceActivation(30.1);
        QVERIFY(microphoneOpen());
        QVERIFY(f->log.contains(QStringLiteral("Ses aktivasyonu - mikrofon açıldı (seviye: 30.1)")));

        // The first low level starts a release of 500 ms. The steps add up to 300 + 199 = 499 ms
        // with the microphone still open, and the last millisecond closes it. Had the level of 5
        // restarted the wait, it would stay open until 800 ms.
        voice().handleVoiceActivation(10);
        f->clock.advance(300);
        voice().handleVoiceActivation(5); // no second release
        f->clock.advance(199);
        QVERIFY(microphoneOpen());
        f->clock.advance(1);
        QVERIFY(!microphoneOpen());
        QVERIFY(!voice().isCurrentUserSpeaking());
        QCOMPARE(f->log.startingWith(QStringLiteral("Ses aktivasyonu - mikrofon kapatıldı")).size(), 1);
        // A release of its own for the second low level would fall due 300 ms after the first one.
        // This step goes well past that point, and the closing line must still be there only once.
        f->clock.advance(1000);
        QCOMPARE(f->log.startingWith(QStringLiteral("Ses aktivasyonu - mikrofon kapatıldı")).size(), 1);
        awaitTask(voice().leaveChannel());
    }

    void muteLeaveAndMuteWithoutChannel()
    {
        QList<bool> published;
        connect(&voice(), &VoiceChannelService::audioMuteStream, this, [&](bool muted) { published << muted; });
        // Without a channel there is nothing to mute: the toggle neither changes the state nor
        // emits the signal.
        awaitTask(voice().toggleAudioMute());
        QVERIFY(published.isEmpty());
        QVERIFY(!voice().isAudioMuted());

        // Continuous mode has the microphone open after the join, so finding it closed later is
        // the work of the mute alone.
        store(audio_preferences::continuousMode, true);
        awaitTask(voice().initialize());
        join();
        awaitTask(voice().toggleAudioMute());
        QVERIFY(voice().isAudioMuted());
        QVERIFY(!microphoneOpen());
        QVERIFY(f->log.contains(QStringLiteral("Audio mute toggled: true")));
        // Taken before the leave, since the service gives up its stream there and the track could
        // not be reached through it afterwards.
        const media::TrackPtr microphone = voice().localStream()->getAudioTracks().first();
        awaitTask(voice().leaveChannel());
        // Leaving clears the mute without announcing it: the list still holds only the one true
        // from the toggle.
        QCOMPARE(published, QList<bool>{true});
        QVERIFY(!voice().isAudioMuted());
        QVERIFY(voice().currentChannelName().isNull());
        QVERIFY(!microphone->isLive());
        QVERIFY(voice().peerConnection() == nullptr);
        QCOMPARE(voice().channelState(), VoiceChannelState::disconnected);
        QVERIFY(f->log.contains(QStringLiteral("Left voice channel")));
    }

    // Unmuting opens the microphone only when the mode has it open.
    void unmuteFollowsTheMode()
    {
        awaitTask(voice().initialize()); // voice activation
        join();
        awaitTask(voice().toggleAudioMute());
        awaitTask(voice().toggleAudioMute());
        QVERIFY(!voice().isAudioMuted());
        QVERIFY(!microphoneOpen()); // silent: voice activation keeps it closed
        // Mute outranks the level: 80 is far over the threshold, yet the microphone must not open.
        awaitTask(voice().toggleAudioMute());
        voice().handleVoiceActivation(80); // speech while muted
        QVERIFY(!microphoneOpen());
        awaitTask(voice().leaveChannel());
    }

    void permissionAnswers()
    {
        // A request that fails counts as granted.
        permission->answer = ScriptedPermission::Fail;
        join();
        awaitTask(voice().leaveChannel());

        permission->answer = ScriptedPermission::Deny;
        QList<VoiceChannelState> states;
        // Connected after the first join and leave, so the list holds the states of the refused
        // join alone.
        connect(&voice(), &VoiceChannelService::channelStateStream, this, [&](VoiceChannelState s) { states << s; });
        QCOMPARE(failureOf(voice().joinChannel("c1", "Genel", "Oyuncular")),
                 QStringLiteral("Exception: Microphone permission denied"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(states, (QList<VoiceChannelState>{VoiceChannelState::connecting, VoiceChannelState::failed}));
        QVERIFY(
            f->log.contains(QStringLiteral("Error joining voice channel: Exception: Microphone permission denied")));
        // The one capture belongs to the first join. The refused join adds none, so permission is
        // asked before the device is opened.
        QCOMPARE(f->sources->microphoneCaptures(), 1);
    }

    void failedJoinReleasesItsMedia()
    {
        // Permission is granted here and the capture itself fails, which is a later step than the
        // refusal in permissionAnswers().
        f->sources->options().microphone = false;
        QVERIFY(failureOf(voice().joinChannel("c1", "Genel", "Oyuncular")).contains("NotFoundError"));
        QCOMPARE(voice().channelState(), VoiceChannelState::failed);
        QVERIFY(voice().localStream() == nullptr);
        QVERIFY(voice().peerConnection() == nullptr);
        // The failed state stays until a leave, which is accepted even though no channel was
        // joined.
        awaitTask(voice().leaveChannel());
        QCOMPARE(voice().channelState(), VoiceChannelState::disconnected);
    }

    void secondJoinReleasesTheFirst()
    {
        join();
        // These two pointers keep the first join's track and connection within reach after the
        // service has moved on to the second.
        const media::TrackPtr first = voice().localStream()->getAudioTracks().first();
        const media::PeerConnectionPtr firstConnection = voice().peerConnection();
        QCoro::Task<void> second = voice().joinChannel("c2", "Müzik", "Oyuncular");
        // The new name is in place as soon as joinChannel returns its task, before the clock or
        // the event loop has moved.
        QCOMPARE(voice().currentChannelName().toString(), QStringLiteral("Müzik"));
        // The first connection may still be in place when this wait begins, so a check for null
        // alone could pass too early.
        WAIT_FOR(voice().peerConnection() != nullptr && voice().peerConnection() != firstConnection);
        QVERIFY(!first->isLive());
        QCOMPARE(firstConnection->connectionState(), media::PeerConnectionState::Closed);
        f->clock.advance(1000);
        awaitTask(std::move(second));
        QCOMPARE(voice().channelState(), VoiceChannelState::connected);
        awaitTask(voice().leaveChannel());
    }

    void leaveDuringTheJoinWaitWins()
    {
        QCoro::Task<void> joining = voice().joinChannel("c1", "Genel", "Oyuncular");
        QCOMPARE(voice().channelState(), VoiceChannelState::connecting);
        QCOMPARE(voice().currentChannelName().toString(), QStringLiteral("Genel"));
        WAIT_FOR(voice().peerConnection() != nullptr);
        const media::TrackPtr microphone = voice().localStream()->getAudioTracks().first();
        // The join is held at its timed wait, because the clock has not moved. The advance that
        // follows lets it resume after the channel has already been left.
        awaitTask(voice().leaveChannel());
        f->clock.advance(1000);
        awaitTask(std::move(joining));
        QCOMPARE(voice().channelState(), VoiceChannelState::disconnected);
        QVERIFY(!microphone->isLive());
        // The overtaken join ends quietly: it reports neither success nor an error, and it does
        // not set the state back to connected.
        QVERIFY(f->log.startingWith(QStringLiteral("Joined voice channel")).isEmpty());
        QVERIFY(f->log.startingWith(QStringLiteral("Error joining")).isEmpty());
    }

    void speakingSimulationEndsAtItsFirstTick()
    {
        join();
        QVERIFY(voice().speakingSimulationTimer()->isActive());
        // The first tick comes 500 ms after the timer starts, and the timer stops itself there.
        f->clock.advance(500);
        QVERIFY(!voice().speakingSimulationTimer()->isActive());
        // Pausing is a flag of its own and is set even though the timer has already stopped.
        voice().pauseSpeakingSimulation();
        QVERIFY(voice().isSimulationPaused());
        QVERIFY(f->log.contains(QStringLiteral("🔇 Ses simülasyonu duraklatıldı (mikrofon testi için)")));
        voice().resumeSpeakingSimulation();
        QVERIFY(f->log.contains(QStringLiteral("🔊 Ses simülasyonu devam ediyor")));
        awaitTask(voice().leaveChannel());
    }

    void reloadAppliesNewSettings()
    {
        awaitTask(voice().initialize());
        join();
        // The settings page edits the settings the service holds, then has it apply them.
        AudioSettingsValues edited = AudioSettings::instance().values();
        // The starting mode is voice activation, which left the microphone closed at the join, so
        // an open one after the reload shows that the new mode reached the running stream.
        edited.continuousMode = true;
        edited.inputVolume = 20;
        edited.noiseSuppression = false;
        AudioSettings::instance().setValues(edited);
        store(audio_preferences::inputVolume, 90.0); // not what the page holds: not read again
        awaitTask(voice().reloadAudioSettings());
        QVERIFY(microphoneOpen());
        const QVariantMap settings = voice().localStream()->getAudioTracks().first()->getSettings();
        // The volume setting runs from 0 to 100 and the track's from 0 to 1, so 20 becomes 0.2.
        // Reading the store again would have given 0.9.
        QCOMPARE(settings.value("volume").toDouble(), 0.2);
        QCOMPARE(settings.value("noiseSuppression").toBool(), false);
        QVERIFY(f->log.contains(QStringLiteral("Audio settings reloaded and applied")));
        awaitTask(voice().leaveChannel());
    }

    void cameraPreviewService()
    {
        WebRTCCameraService &camera = WebRTCCameraService::instance();
        awaitTask(camera.dispose()); // without initialize
        // The whole log is compared, so dispose() on an unused service writes these two lines and
        // nothing else.
        QCOMPARE(f->log.lines(), (QStringList{"✅ Kamera durduruldu (WebRTC)", "✅ WebRTC kamera servisi temizlendi"}));
        QVERIFY(!camera.renderer() && !camera.isInitialized());

        awaitTask(camera.initialize());
        // The renderer belongs to the service. The pointer is used only until the dispose() below.
        media::VideoRenderer *first = camera.renderer();
        awaitTask(camera.initialize());
        QCOMPARE(camera.renderer(), first);
        QVERIFY(camera.isInitialized() && first->isInitialized());
        QCOMPARE(f->log.startingWith(QStringLiteral("✅ WebRTC kamera servisi başlatıldı")).size(), 1);

        awaitTask(camera.dispose());
        QVERIFY(!camera.renderer() && !camera.isInitialized());
        // Disposing is not final: the service can be initialized again and then has a renderer
        // once more.
        awaitTask(camera.initialize());
        QVERIFY(camera.renderer() && camera.isInitialized());
    }
};

// Supplies a main() with a QCoreApplication, so the cases have an event loop but need no display.
QTEST_GUILESS_MAIN(TestVoiceChannel)
#include "test_voice_channel.moc"
