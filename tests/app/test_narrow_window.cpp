// At the window's minimum size (360 x 480) headings wrap or shrink to one line: none reaches past
// the window's sides or is cut short.
#include <QtTest>

#include "await_task.h"
#include "media/capture_sources.h"
#include "fake_audio_playback.h"
#include "main.h"
#include "screens/home/main_screen.h"
#include "media/peer_connection.h"
#include "core/form_factor.h"
#include "foundation/registry.h"
#include "services/user_service.h"
#include "startup_fixture.h"

class NarrowWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void headingsFit_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("QR login heading") << "QRLoginScreen"
                                          << "Mobil Uygulamadan Giriş" << true;
        QTest::newRow("community directory heading") << "CommunityScreen"
                                                     << "Herkese Açık Topluluklar" << true;
        QTest::newRow("long app bar title") << "CommunityAudioSettingsScreen"
                                            << "Ses ve Mikrofon Ayarları" << false;
        QTest::newRow("app bar title beside actions") << "ConnectedDevicesScreen"
                                                      << "Bağlı Cihazlar" << false;
        QTest::newRow("app bar title beside three actions") << "AdminDashboardScreen"
                                                            << "Tolvix Admin Paneli" << false;
    }
    void headingsFit()
    {
        QFETCH(QString, screen);
        QFETCH(QString, heading);
        QFETCH(bool, wraps);
        StartupFixture app;
        app::prepareRootView();
        app.view = std::make_unique<QmlViewFixture>(QSize(360, 480));
        const backend::User user = app.backend->signInWithPhone(QStringLiteral("+905551112233"));
        test_support::awaitTask(UserService::instance().saveUserData(
            UserProfileRecord{{"uid", user.uid}, {"firstName", "Ayşe"}, {"lastName", "Yılmaz"}}));
        // The administration pages stay open for an administrator only.
        test_support::awaitTask(
            app.backend->console().doc(QStringLiteral("admins/") + user.uid).set({{"isActive", true}}));

        QVERIFY(app.ui().loadPage(core::Screen::type(screen)));
        QVERIFY(app.ui().waitForText(heading));
        QQuickItem *text = app.ui().findText(heading);
        QTRY_VERIFY(!text->property("truncated").toBool());
        const QRectF r = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        QVERIFY2(r.left() >= 0 && r.right() <= 360,
                 qPrintable(QStringLiteral("%1 .. %2").arg(r.left()).arg(r.right())));
        // Its drawn lines fit its width too (a text wider than its box is drawn past it).
        QVERIFY(text->property("contentWidth").toReal() <= text->width() + 0.5);
        if (wraps)
            QVERIFY(text->property("lineCount").toInt() > 1);
    }

    // The messages area's tab labels are whole in a narrow area too: the shell of the platforms
    // without the desktop sidebar, its icon rail open beside the area in a 360 px window.
    void messagesTabsAreWholeBesideTheOpenRail()
    {
        StartupFixture app;
        app::prepareRootView();
        app.view = std::make_unique<QmlViewFixture>(QSize(360, 480));
        platform::provideInstance<core::FormFactor>(std::make_shared<core::FixedFormFactor>(false));
        const auto restore = qScopeGuard([] { platform::provideInstance<core::FormFactor>(nullptr); });
        QQuickItem *page = app.ui().loadPage(core::Screen::type("MainScreen"));
        QVERIFY(page);
        auto *shell = page->findChild<MainScreenState *>();
        QVERIFY(shell);
        shell->_expandSidebar();
        QVERIFY(app.ui().waitForText("ARAMALAR"));
        app.ui().settle();
        for (const char *label : {"SOHBETLER", "ANLIK", "ARAMALAR"}) {
            QQuickItem *text = app.ui().findText(QString::fromUtf8(label));
            QVERIFY2(text, label);
            QTRY_VERIFY2(!text->property("truncated").toBool(), label);
            QVERIFY2(text->property("contentWidth").toReal() <= text->width() + 0.5, label);
        }
    }

    // The chat's bar shows the contact's whole name beside its three buttons, and the input's hint
    // is whole; typing into the input through the view still reaches the chat.
    void chatBarAndInputTextsAreWhole()
    {
        StartupFixture app;
        app::prepareRootView();
        app.view = std::make_unique<QmlViewFixture>(QSize(360, 480));
        QVERIFY(app.ui().loadPage(core::Screen::type(
            "ChatScreen", {{"contactName", "Mehmet Demir"}, {"contactAvatar", "M"}, {"isOnline", true}})));
        QVERIFY(app.ui().waitForText("Mehmet Demir"));
        app.ui().settle();
        QQuickItem *title = app.ui().find("chatTitle");
        QTRY_VERIFY(!title->property("truncated").toBool());
        QVERIFY(title->property("contentWidth").toReal() <= title->width() + 0.5);
        QVERIFY(app.ui().waitForText("Mesaj yazın..."));
        QVERIFY(!app.ui().findText("Mesaj yazın...")->property("truncated").toBool());
        QVERIFY(app.ui().typeText("messageInput", "Merhaba"));
        QTRY_COMPARE(app.ui().find("messageInput")->property("text").toString(), QStringLiteral("Merhaba"));
    }

    // The audio call's five controls fit the width, and the contact above them stays clear of them.
    void callControlsFitBelowTheContact()
    {
        media::setLoopbackOnly(true);
        platform::provideInstance<media::CaptureSources>(std::make_shared<media::TestPatternCaptureSources>());
        platform::provideInstance<platform::AudioPlayback>(std::make_shared<FakeAudioPlayback>());
        StartupFixture app;
        app::prepareRootView();
        app.view = std::make_unique<QmlViewFixture>(QSize(360, 480));
        QVERIFY(app.ui().loadPage(core::Screen::type(
            "AudioCallScreen", {{"contactName", "Mehmet Demir"}, {"contactAvatar", "MD"}, {"isOutgoing", true}})));
        auto rect = [&](const char *name) {
            QQuickItem *item = app.ui().find(QString::fromLatin1(name));
            return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        QVERIFY(!rect("statusText").isNull() && !rect("muteButton").isNull());
        QVERIFY2(rect("statusText").bottom() <= rect("muteButton").top(),
                 qPrintable(QStringLiteral("%1 > %2").arg(rect("statusText").bottom()).arg(rect("muteButton").top())));
        QVERIFY(rect("muteButton").left() >= 0);
        QVERIFY2(rect("moreButton").right() <= 360, qPrintable(QString::number(rect("moreButton").right())));
    }
};

QTEST_MAIN(NarrowWindowTest)
#include "test_narrow_window.moc"
