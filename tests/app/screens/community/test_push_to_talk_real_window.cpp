// Push-to-talk with a real keyboard under a real X server: a held Space key is auto-repeated by
// the server (offscreen tests never see that), and one hold must still be one press and one
// release. Also the road along which a hold once corrupted the heap (join, key road, level
// sampling): run this suite in the sanitizer build to check it.
#include <QtTest>

#include <QEventLoop>
#include <QGuiApplication>
#include <QStyleHints>

#include "call_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "media/capture_sources.h"
#include "media/microphone_permission.h"
#include "qml_view_fixture.h"
#include "real_window.h"
#include "screens/community/community_audio_settings_screen.h"
#include "screens/community/community_screen.h"
#include "screens/home/main_screen.h"
#include "services/audio_settings.h"
#include "services/voice_channel_service.h"

using test_support::awaitTask;

namespace {
class GrantedPermission : public media::MicrophonePermission
{
public:
    QCoro::Task<bool> request() override { co_return true; }
};
} // namespace

namespace {
// Deliberate pacing of key presses: ms of real time while this process handles its events.
void pace(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool focusInside(QQuickWindow *window, const QQuickItem *screen)
{
    for (const QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem())
        if (item == screen)
            return true;
    return false;
}
} // namespace

class TestPushToTalkRealWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;

    VoiceChannelService &voice() { return VoiceChannelService::instance(); }
    int lines(const QString &line) const { return int(f->log.lines().count(line)); }
    int starts() const { return lines(QStringLiteral("🎤 Mikrofon etkinleştirildi (Push-to-talk) - Konuşma başladı")); }
    int ends() const { return lines(QStringLiteral("🔇 Mikrofon kapatıldı (Push-to-talk) - Konuşma bitti")); }
    int serviceStarts() const { return lines(QStringLiteral("Push-to-talk basıldı")); }
    int serviceEnds() const { return lines(QStringLiteral("Push-to-talk bırakıldı")); }

    static CommunityScreenState *communityIn(QmlViewFixture &view)
    {
        QQuickItem *screen = view.find("communityScreen");
        return screen ? screen->property("communityState").value<CommunityScreenState *>() : nullptr;
    }

    // The main shell in push-to-talk mode, on the communities area, joined to the voice channel
    // through its join button; the window has the keyboard. Each wait is bounded by timeoutMs.
    void joinInTheShell(QmlViewFixture &view, test_support::RealInput &input, MainScreenState *&shell, int timeoutMs)
    {
        QQuickItem *shellPage = view.loadPage(core::Screen::type("MainScreen"));
        QVERIFY(shellPage);
        shell = shellPage->findChild<MainScreenState *>();
        QVERIFY(shell);
        // As the settings page chooses the mode: the service works with the page's settings.
        AudioSettingsValues mode = AudioSettings::instance().values();
        mode.pushToTalk = true;
        mode.voiceActivation = false;
        AudioSettings::instance().setValues(mode);
        awaitTask(voice().reloadAudioSettings());
        shell->_selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(communityIn(view), timeoutMs);
        QVERIFY(input.activate(view.window(), timeoutMs));
        communityIn(view)->rail()->selectServer("main_server");
        QVERIFY(view.waitForText("SESLİ KANALLAR", timeoutMs));
        communityIn(view)->channels()->channelPressed("voice_general");
        f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QVERIFY(view.waitForText("Sesle Katılanlar (4)", timeoutMs));
        QVERIFY(input.click(view.find("joinButton")));
        QTRY_VERIFY_WITH_TIMEOUT(voice().peerConnection() != nullptr, timeoutMs);
        f->clock.advance(1000);
        QTRY_VERIFY_WITH_TIMEOUT(communityIn(view)->voice()->isConnected(), timeoutMs);
    }

public:
    static void initMain() { test_support::XServer::useForThisProcess(); }

private slots:
    void init()
    {
        QVERIFY2(test_support::XServer::shared().isRunning(), qPrintable(test_support::XServer::shared().error()));
        f = std::make_unique<CallFixture>();
        platform::provideInstance<media::MicrophonePermission>(std::make_shared<GrantedPermission>());
        core::OverlayHost::instance().reset();
    }
    void cleanup()
    {
        core::OverlayHost::instance().reset();
        core::Navigator::instance().clear();
        f.reset();
    }

    // Joined in push-to-talk mode: each of several holds of Space, auto-repeated by the server,
    // opens the microphone once and closes it once; between holds it is closed.
    void oneHoldIsOnePressAndOneRelease()
    {
        QmlViewFixture view(QSize(1100, 860));
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        QVERIFY(page);
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        // As the settings page chooses the mode: the service works with the page's settings.
        AudioSettingsValues mode = AudioSettings::instance().values();
        mode.pushToTalk = true;
        mode.voiceActivation = false;
        AudioSettings::instance().setValues(mode);
        awaitTask(voice().reloadAudioSettings());

        test_support::RealInput input;
        QVERIFY(input.isAvailable());
        QVERIFY(input.activate(view.window()));
        s->rail()->selectServer("main_server");
        QVERIFY(view.waitForText("SESLİ KANALLAR"));
        s->channels()->channelPressed("voice_general");
        f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QVERIFY(view.waitForText("Sesle Katılanlar (4)"));
        QVERIFY(input.click(view.find("joinButton")));
        WAIT_FOR(voice().peerConnection() != nullptr);
        f->clock.advance(1000);
        WAIT_FOR(s->voice()->isConnected());

        for (int hold = 0; hold < 6; ++hold) {
            const int started = starts(), ended = ends(), serviceOpened = serviceStarts(),
                      serviceClosed = serviceEnds();
            QVERIFY(input.holdKey(Qt::Key_Space, 1200));
            QTRY_VERIFY(!s->voice()->isPushToTalkKeyDown());
            QCOMPARE(starts() - started, 1);
            QCOMPARE(ends() - ended, 1);
            QCOMPARE(serviceStarts() - serviceOpened, 1);
            QCOMPARE(serviceEnds() - serviceClosed, 1);
            QVERIFY(!voice().isCurrentUserSpeaking());
            f->clock.advance(2000); // a speaking tick between holds
        }
        s->voice()->leaveConnectedChannel();
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
    }

    // Many holds of varying length in the main shell, joined in push-to-talk mode, with the area
    // switched away and back and the audio settings page (its level meter running, its own holds)
    // visited between them: each hold opens the microphone once and closes it at the release,
    // and nothing of the voice road is touched after it is gone (run it in the sanitizer build;
    // TOLVIX_PTT_HOLDS=<n> makes the run longer).
    void manyHoldsAcrossAreasAndTheSettingsPage()
    {
        const int holds =
            qEnvironmentVariableIsSet("TOLVIX_PTT_HOLDS") ? qEnvironmentVariableIntValue("TOLVIX_PTT_HOLDS") : 18;
        QmlViewFixture view(QSize(1100, 860));
        test_support::RealInput input;
        MainScreenState *shell = nullptr;
        joinInTheShell(view, input, shell, 8000);
        if (QTest::currentTestFailed())
            return;
        const auto community = [&] { return communityIn(view); };

        const int lengths[] = {40, 260, 90, 700, 15, 1300, 420, 160};
        for (int hold = 0; hold < holds; ++hold) {
            if (hold % 6 == 3) { // another area and back: the screen is built anew
                shell->_selectTab(2);
                QTRY_VERIFY(!community());
                shell->_selectTab(1);
                QTRY_VERIFY(community() && community()->voice()->isConnected());
                QVERIFY(input.activate(view.window()));
            }
            if (hold % 6 == 5) { // the settings page above, its meter sampling while Space is held
                community()->rail()->selectServer("main_server");
                QVERIFY(view.click("audioSettingsButton"));
                QVERIFY(view.waitForPages());
                QTRY_VERIFY(view.find("communityAudioSettingsScreen"));
                auto *settings =
                    view.find("communityAudioSettingsScreen")->findChild<CommunityAudioSettingsScreenState *>();
                QVERIFY(settings);
                settings->startVoiceMonitoring();
                QTRY_VERIFY(settings->isMonitoring());
                QVERIFY(input.holdKey(Qt::Key_Space, lengths[hold % 8]));
                for (int tick = 0; tick < 3; ++tick)
                    f->clock.advance(100);
                QTRY_VERIFY(!settings->isPushToTalkPressed());
                QVERIFY(core::Navigator::instance().pop());
                QVERIFY(view.waitForPages());
                QTRY_VERIFY(!voice().isCurrentUserSpeaking());
            }
            CommunityScreenState *s = community();
            QVERIFY(s);
            // Space goes where the focus is: after a page or another area the screen takes it
            // back as the page settles, and a person presses once they see the screen again.
            QTRY_VERIFY(focusInside(view.window(), view.find("communityScreen")));
            const int started = starts(), ended = ends();
            QVERIFY(input.holdKey(Qt::Key_Space, lengths[hold % 8]));
            QTRY_VERIFY(!s->voice()->isPushToTalkKeyDown());
            QCOMPARE(starts() - started, 1);
            QCOMPARE(ends() - ended, 1);
            QVERIFY(!voice().isCurrentUserSpeaking());
            f->clock.advance(500); // a speaking tick between holds
        }
        community()->voice()->leaveConnectedChannel();
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
    }

    // Space tapped fast, real presses and releases at 20 a second (the rate at which a server's
    // auto-repeat once toggled the microphone), while joined in push-to-talk mode: on the screen
    // with its models refreshing, after another area and back, and on the audio settings page
    // with its level meter reading a live capture. Every press opens the microphone once, every
    // release closes it, and it is closed after each burst. TOLVIX_PTT_RAPID_SECONDS=<n> makes
    // each burst n seconds long (a soak for the sanitizer, tcache-less glibc and valgrind runs);
    // TOLVIX_PTT_DEVICE_MICROPHONE=1 captures the sound server's microphone instead of a test tone.
    void rapidPressReleasePairs()
    {
        const int seconds = qEnvironmentVariableIsSet("TOLVIX_PTT_RAPID_SECONDS")
            ? qEnvironmentVariableIntValue("TOLVIX_PTT_RAPID_SECONDS")
            : 1;
        const int pairs = std::max(1, seconds * 20);
        // Every wait may be long: the soak runs under valgrind. A passing run goes on as soon as
        // each condition holds.
        const int slow = 120000;
        const bool deviceMicrophone = qEnvironmentVariableIntValue("TOLVIX_PTT_DEVICE_MICROPHONE") == 1;
        if (deviceMicrophone)
            platform::provideInstance<media::CaptureSources>(std::make_shared<media::DeviceCaptureSources>());
        QmlViewFixture view(QSize(1100, 860));
        test_support::RealInput input;
        MainScreenState *shell = nullptr;
        joinInTheShell(view, input, shell, slow);
        if (QTest::currentTestFailed())
            return;
        const auto community = [&] { return communityIn(view); };

        // 25 ms down, 25 ms up; the screen's and the page's timers tick in between, so the models
        // are rebuilt and the level sampled while the key events arrive.
        const auto burst = [&] {
            for (int pair = 0; pair < pairs; ++pair) {
                if (!input.keyDown(Qt::Key_Space))
                    return false;
                pace(25);
                if (!input.keyUp(Qt::Key_Space))
                    return false;
                pace(25);
                f->clock.advance(100);
            }
            return true;
        };
        // The server has delivered every event and the screen has handled them.
        const auto burstOnScreen = [&] {
            CommunityScreenState *s = community();
            QVERIFY(s);
            QTRY_VERIFY_WITH_TIMEOUT(focusInside(view.window(), view.find("communityScreen")), slow);
            const int started = starts(), ended = ends();
            QVERIFY(burst());
            QTRY_COMPARE_WITH_TIMEOUT(ends() - ended, pairs, slow);
            QCOMPARE(starts() - started, pairs);
            QVERIFY(!s->voice()->isPushToTalkKeyDown());
            QVERIFY(!voice().isCurrentUserSpeaking());
        };

        burstOnScreen();
        if (QTest::currentTestFailed())
            return;
        shell->_selectTab(2);
        QTRY_VERIFY_WITH_TIMEOUT(!community(), slow);
        shell->_selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(community() && community()->voice()->isConnected(), slow);
        QVERIFY(input.activate(view.window(), slow));
        burstOnScreen();
        if (QTest::currentTestFailed())
            return;

        community()->rail()->selectServer("main_server");
        QVERIFY(view.click("audioSettingsButton"));
        QVERIFY(view.waitForPages(slow));
        QTRY_VERIFY_WITH_TIMEOUT(view.find("communityAudioSettingsScreen"), slow);
        auto *settings = view.find("communityAudioSettingsScreen")->findChild<CommunityAudioSettingsScreenState *>();
        QVERIFY(settings);
        settings->startVoiceMonitoring();
        QTRY_VERIFY_WITH_TIMEOUT(settings->isMonitoring() && settings->hasRealMicrophone(), slow); // the meter's road
        QTRY_VERIFY_WITH_TIMEOUT(focusInside(view.window(), view.find("communityAudioSettingsScreen")), slow);
        const QString closes = QStringLiteral("Kullanıcı konuşma durumu: false");
        const int closed = lines(closes);
        QVERIFY(burst());
        QTRY_COMPARE_WITH_TIMEOUT(lines(closes) - closed, pairs, slow);
        if (!deviceMicrophone) // the test tone is measured (the meter reports every 100 ms)
            QTRY_VERIFY_WITH_TIMEOUT(settings->currentVoiceLevel() > 0, slow);
        QVERIFY(!settings->isPushToTalkPressed());
        QVERIFY(!voice().isCurrentUserSpeaking());
        QVERIFY(core::Navigator::instance().pop());
        QVERIFY(view.waitForPages(slow));
        burstOnScreen();
        if (QTest::currentTestFailed())
            return;
        community()->voice()->leaveConnectedChannel();
        QTRY_COMPARE_WITH_TIMEOUT(voice().channelState(), VoiceChannelState::disconnected, slow);
    }

    // The audio settings page's own push-to-talk key, with its level monitoring running: the
    // repeats of a hold press again (as that page does) but the microphone closes only once, at
    // the release.
    void settingsPageHoldWithMonitoring()
    {
        QmlViewFixture view(QSize(1100, 860));
        view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen")));
        QQuickItem *page = view.loadPage(core::Screen::type(QStringLiteral("CommunityAudioSettingsScreen")));
        QVERIFY(page);
        auto *settings = page->findChild<CommunityAudioSettingsScreenState *>();
        QVERIFY(settings);
        settings->selectMode(CommunityAudioSettingsScreenState::Mode::PushToTalk);
        settings->startVoiceMonitoring();
        QTRY_VERIFY(settings->isMonitoring());

        test_support::RealInput input;
        QVERIFY(input.activate(view.window()));
        const QString closes = QStringLiteral("Kullanıcı konuşma durumu: false");
        for (int hold = 0; hold < 4; ++hold) {
            const int opened = serviceStarts(), closed = lines(closes);
            QVERIFY(input.holdKey(Qt::Key_Space, 1000));
            for (int tick = 0; tick < 5; ++tick)
                f->clock.advance(100); // level samples while held
            QTRY_VERIFY(!settings->isPushToTalkPressed() && lines(closes) > closed);
            QCOMPARE(lines(closes) - closed, 1);
            QVERIFY(serviceStarts() - opened >= 1);
            QVERIFY(!voice().isCurrentUserSpeaking());
        }
        settings->stopVoiceMonitoring();
    }
};

QTEST_MAIN(TestPushToTalkRealWindow)
#include "test_push_to_talk_real_window.moc"
