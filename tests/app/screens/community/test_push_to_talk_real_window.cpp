// Push-to-talk with a real keyboard under a real X server: a held Space key is auto-repeated by
// the server (offscreen tests never see that), and one hold must still be one press and one
// release. Also the road along which a hold once corrupted the heap (join, key road, level
// sampling): run this suite in the sanitizer build to check it.
#include <QtTest>

#include <QGuiApplication>
#include <QStyleHints>

#include "call_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "media/microphone_permission.h"
#include "qml_view_fixture.h"
#include "real_window.h"
#include "screens/community/community_audio_settings_screen.h"
#include "screens/community/community_screen.h"
#include "screens/home/main_screen.h"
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
        f->preferences->setRaw(QStringLiteral("audio_push_to_talk"), true);
        f->preferences->setRaw(QStringLiteral("audio_voice_activation"), false);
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
            const int started = starts(), ended = ends(), serviceOpened = serviceStarts(), serviceClosed = serviceEnds();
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
        const int holds = qEnvironmentVariableIsSet("TOLVIX_PTT_HOLDS") ? qEnvironmentVariableIntValue("TOLVIX_PTT_HOLDS") : 18;
        QmlViewFixture view(QSize(1100, 860));
        QQuickItem *shellPage = view.loadPage(core::Screen::type("MainScreen"));
        QVERIFY(shellPage);
        auto *shell = shellPage->findChild<MainScreenState *>();
        QVERIFY(shell);
        f->preferences->setRaw(QStringLiteral("audio_push_to_talk"), true);
        f->preferences->setRaw(QStringLiteral("audio_voice_activation"), false);
        awaitTask(voice().reloadAudioSettings());
        const auto community = [&]() -> CommunityScreenState * {
            QQuickItem *screen = view.find("communityScreen");
            return screen ? screen->property("communityState").value<CommunityScreenState *>() : nullptr;
        };
        shell->_selectTab(1);
        QTRY_VERIFY(community());
        test_support::RealInput input;
        QVERIFY(input.activate(view.window()));
        community()->rail()->selectServer("main_server");
        QVERIFY(view.waitForText("SESLİ KANALLAR"));
        community()->channels()->channelPressed("voice_general");
        f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QVERIFY(view.waitForText("Sesle Katılanlar (4)"));
        QVERIFY(input.click(view.find("joinButton")));
        WAIT_FOR(voice().peerConnection() != nullptr);
        f->clock.advance(1000);
        WAIT_FOR(community()->voice()->isConnected());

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
                auto *settings = view.find("communityAudioSettingsScreen")->findChild<CommunityAudioSettingsScreenState *>();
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
