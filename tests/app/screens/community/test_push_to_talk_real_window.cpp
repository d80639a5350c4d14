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
#include "services/voice_channel_service.h"

using test_support::awaitTask;

namespace {
class GrantedPermission : public media::MicrophonePermission
{
public:
    QCoro::Task<bool> request() override { co_return true; }
};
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
