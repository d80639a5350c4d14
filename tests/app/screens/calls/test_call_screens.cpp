// The audio and video call screens over the real call engine (test-pattern capture, loopback ICE,
// manual clock), drawn offscreen.
#include <QTextDocument>
#include <QtTest>

#include "ui/emoji_text.h"
#include "call_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "drawn_contrast.h"
#include "media/microphone_permission.h"
#include "qml_view_fixture.h"
#include "real_window.h"
#include "screens/calls/audio_call_screen.h"
#include "screens/calls/video_call_screen.h"
#include "services/webrtc_service.h"
#include "shown_video.h"

using test_support::awaitTask;

namespace {
class ScriptedPermission : public media::MicrophonePermission
{
public:
    bool grant = true;
    QCoro::Task<bool> request() override { co_return grant; }
};
} // namespace

class TestCallScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    std::unique_ptr<QmlViewFixture> view;
    std::optional<QCoro::Task<bool>> start;

    WebRTCService &engine() { return WebRTCService::instance(); }
    core::Navigator &navigator() { return core::Navigator::instance(); }
    core::OverlayHost &overlays() { return core::OverlayHost::instance(); }

    template<class State>
    State *open(const QString &type, bool isOutgoing, const QString &name = QStringLiteral("Ayşe"))
    {
        QQuickItem *page = view->loadPage(
            core::Screen::type(type, {{"contactName", name}, {"contactAvatar", "AY"}, {"isOutgoing", isOutgoing}}));
        return page ? page->findChild<State *>() : nullptr;
    }
    QString text(const QString &objectName) { return view->find(objectName)->property("text").toString(); }
    bool shown(const QString &objectName) { return view->isShown(view->find(objectName)); }
    // The contrast of a shown text on the screen's background where it is drawn.
    double drawnContrast(const QString &objectName)
    {
        view->settle();
        return test_support::contrastOnDrawnBackground(view->grab(), view->find(objectName));
    }

    // A call from the chat: outgoing once its offer is made.
    void startCall(CallType type)
    {
        start.emplace(engine().startCall(QStringLiteral("user_1"), type, QStringLiteral("AY"), QStringLiteral("Ayşe")));
        WAIT_FOR(engine().callState() == CallState::outgoing && engine().participants().size() == 2);
    }
    void toConnecting()
    {
        f->clock.advance(2000);
        QCOMPARE(engine().callState(), CallState::connecting);
    }
    void toConnected()
    {
        f->clock.advance(1000);
        QCOMPARE(engine().callState(), CallState::connected);
    }
    QString sheetText(const QString &objectName)
    {
        QObject *entry = view->findObject(objectName);
        return entry ? entry->property("text").toString() : QString();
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
        view = std::make_unique<QmlViewFixture>(QSize(900, 800));
        // The chat the call was started from.
        view->loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen")));
    }
    void cleanup()
    {
        if (engine().callState() != CallState::none)
            awaitTask(engine().endCall());
        view.reset();
        start.reset();
        f.reset();
    }

    // Opened from the chat right after the start: "Bekliyor..." while outgoing, then the status of
    // each state, in its state's hue and readable on the gradient (4.5:1); the duration runs in
    // the top bar once connected.
    void audioStatusByStateAndOpening_data()
    {
        QTest::addColumn<bool>("isOutgoing");
        QTest::addColumn<QString>("connectingText");
        QTest::newRow("from the chat") << true << "Aranıyor...";
        QTest::newRow("from an indicator") << false << "Gelen arama";
    }
    void audioStatusByStateAndOpening()
    {
        QFETCH(bool, isOutgoing);
        QFETCH(QString, connectingText);
        auto *screen = open<AudioCallScreenState>("AudioCallScreen", isOutgoing);
        QVERIFY(screen);
        QCOMPARE(text("statusText"), QStringLiteral("Bekliyor..."));
        startCall(CallType::audio);
        QCOMPARE(text("statusText"), QStringLiteral("Bekliyor..."));
        QVERIFY(!shown("hdAudioChip"));
        QCOMPARE(text("durationText"), QString());

        toConnecting();
        QCOMPARE(text("statusText"), connectingText);
        QCOMPARE(screen->statusColor(), core::Theme::orange());
        QVERIFY2(drawnContrast("statusText") >= 4.5, qPrintable(QString::number(drawnContrast("statusText"))));
        // Opened before connecting: no animation, the avatar at rest.
        QVERIFY(!screen->pulseRunning());
        QCOMPARE(view->find("avatar")->scale(), 1.0);

        toConnected();
        QCOMPARE(text("statusText"), QStringLiteral("Konuşuyor"));
        QCOMPARE(screen->statusColor(), core::Theme::green());
        QVERIFY2(drawnContrast("statusText") >= 4.5, qPrintable(QString::number(drawnContrast("statusText"))));
        QVERIFY(shown("hdAudioChip"));
        QCOMPARE(text("durationText"), QStringLiteral("00:00"));
        f->clock.advance(65000);
        QCOMPARE(text("durationText"), QStringLiteral("01:05"));
    }

    void animatesOnlyWhenOpenedWhileConnecting()
    {
        startCall(CallType::audio);
        toConnecting();
        auto *screen = open<AudioCallScreenState>("AudioCallScreen", false);
        QVERIFY(screen);
        QVERIFY(screen->pulseRunning());
        QVERIFY(QTest::qWaitFor([&] { return view->find("outerRing")->width() > 0; }, 3000));
        QVERIFY(shown("innerRing"));
        toConnected();
        QVERIFY(!screen->pulseRunning());
        QVERIFY(!shown("outerRing"));
        QCOMPARE(view->find("avatar")->scale(), 1.0);
    }

    // The top bar's button, the sheet's entry and the chip of a connected call follow one flag.
    void speakerToggleInThreePlaces()
    {
        startCall(CallType::audio);
        toConnecting();
        toConnected();
        open<AudioCallScreenState>("AudioCallScreen", false);
        QCOMPARE(text("speakerIcon"), QStringLiteral("volume_mute"));
        QVERIFY(!shown("speakerChip"));

        QVERIFY(view->click("speakerButton"));
        QTRY_VERIFY(engine().isSpeakerOn());
        QCOMPARE(text("speakerIcon"), QStringLiteral("volume_up"));
        QVERIFY(shown("speakerChip"));

        QVERIFY(view->click("moreButton"));
        QTRY_COMPARE(sheetText("speakerOption"), QStringLiteral("Hoparlörü Kapat"));
        QCOMPARE(sheetText("muteOption"), QStringLiteral("Sesi Kapat"));
        QVERIFY(view->click("speakerOption"));
        QTRY_VERIFY(!engine().isSpeakerOn());
        QVERIFY(overlays().overlays().isEmpty());
        QVERIFY(!shown("speakerChip"));
        QCOMPARE(text("speakerIcon"), QStringLiteral("volume_mute"));

        // The sheet reads the flag again at its next opening; its mute entry mutes.
        QVERIFY(view->click("moreButton"));
        QTRY_COMPARE(sheetText("speakerOption"), QStringLiteral("Hoparlörü Aç"));
        QVERIFY(view->click("muteOption"));
        QTRY_VERIFY(engine().isAudioMuted());
        QVERIFY(shown("mutedBadge"));
        QCOMPARE(text("statusText"), QStringLiteral("Konuşuyor"));
    }

    void placeholderButtonsShowTheirSnackBars()
    {
        open<AudioCallScreenState>("AudioCallScreen", true);
        QVERIFY(view->click("addParticipantButton"));
        QVERIFY(view->click("messageButton"));
        QVERIFY(view->click("moreButton"));
        QTRY_VERIFY(view->findObject("videoOption"));
        QVERIFY(view->click("videoOption"));
        QTRY_COMPARE(overlays().shownSnackBars().size() + overlays().queuedSnackBars().size(), 3);
        QList<core::SnackBar> bars = overlays().shownSnackBars() + overlays().queuedSnackBars();
        QCOMPARE(bars[0].text, QStringLiteral("Grup araması özelliği yakında!"));
        QCOMPARE(bars[0].background, core::Theme::blue());
        QCOMPARE(bars[1].text, QStringLiteral("Arama sırasında mesaj özelliği yakında!"));
        QCOMPARE(bars[1].background, core::Theme::green());
        QCOMPARE(bars[2].text, QStringLiteral("Video aramaya geçiş yakında!"));
        QCOMPARE(bars[2].durationMs, 4000);
    }

    // A failed call notifies failed and then none: the screen closes once, the chat stays.
    void failedCallClosesOnce()
    {
        QPointer<AudioCallScreenState> screen = open<AudioCallScreenState>("AudioCallScreen", true);
        QCOMPARE(navigator().depth(), 2);
        f->sources->options().microphone = false;
        QCOMPARE(awaitTask(engine().startCall("user_1", CallType::audio, "AY", "Ayşe")), false);
        QCOMPARE(engine().callState(), CallState::none);
        QCOMPARE(navigator().depth(), 1);
        // A notification that reaches the closing screen closes nothing more.
        if (screen)
            screen->closeScreen();
        emit engine().changed();
        QCOMPARE(navigator().depth(), 1);
    }

    // In a 360 x 480 window the bottom controls keep at least 12 px between them and stay inside
    // the window, above its bottom edge.
    void controlsKeepApartInANarrowWindow()
    {
        view = std::make_unique<QmlViewFixture>(QSize(360, 480));
        view->loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen")));
        startCall(CallType::video);
        const QList<std::pair<QString, QStringList>> screens = {
            {"AudioCallScreen", {"muteButton", "addParticipantButton", "endCallButton", "messageButton", "moreButton"}},
            {"VideoCallScreen", {"muteButton", "cameraButton", "endCallButton", "moreButton"}},
        };
        for (const auto &[type, buttons] : screens) {
            QVERIFY(view->loadPage(
                core::Screen::type(type, {{"contactName", "Ayşe"}, {"contactAvatar", "AY"}, {"isOutgoing", true}})));
            // The controls slide in: the boxes are read once they are inside the window.
            (void)QTest::qWaitFor([&] {
                view->settle();
                for (const QString &name : buttons) {
                    QQuickItem *button = view->find(name);
                    if (!button
                        || button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).bottom() > 480 - 16)
                        return false;
                }
                return true;
            });
            qreal previousRight = -1;
            for (const QString &name : buttons) {
                QQuickItem *button = view->find(name);
                QVERIFY2(button && view->isShown(button), qPrintable(type + " " + name));
                const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
                QVERIFY2(box.left() >= 0 && box.right() <= 360 && box.bottom() <= 480 - 16,
                         qPrintable(type + " " + name));
                if (previousRight >= 0)
                    QVERIFY2(box.left() - previousRight >= 12, qPrintable(type + " before " + name));
                previousRight = box.right();
            }
            navigator().pop();
            QVERIFY(view->waitForPages());
        }
    }

    // The caller's name draws its emoji in the colour font, a joined one whole, and a long name is
    // cut with "…" inside the window, on both call screens.
    void namesWithEmojiAreInColourAndCut()
    {
        view = std::make_unique<QmlViewFixture>(QSize(360, 480));
        view->loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen")));
        startCall(CallType::video);
        const QString name = QString::fromUtf8("Ayşe 🏳️‍🌈 Yıldırım Karadeniz Ereğlisi");
        for (const QString &type : {QStringLiteral("AudioCallScreen"), QStringLiteral("VideoCallScreen")}) {
            QVERIFY(view->loadPage(
                core::Screen::type(type, {{"contactName", name}, {"contactAvatar", "AY"}, {"isOutgoing", true}})));
            QVERIFY(view->waitForPages());
            view->settle();
            QQuickItem *shown = view->find("callContactName");
            QVERIFY2(shown && view->isShown(shown), qPrintable(type));
            QCOMPARE(shown->property("textFormat").toInt(), int(Qt::RichText));
            const QString markup = shown->property("text").toString();
            QVERIFY2(markup.contains(QLatin1String(ui::emojiFamily)), qPrintable(markup));
            QTextDocument document;
            document.setDefaultFont(shown->property("font").value<QFont>());
            document.setDocumentMargin(0);
            document.setHtml(markup);
            const QString plain = document.toPlainText();
            QVERIFY2(plain.endsWith(QChar(0x2026)) && plain.contains(QString::fromUtf8("🏳\u200D🌈")),
                     qPrintable(plain));
            const QRectF box = shown->mapRectToScene(QRectF(0, 0, document.idealWidth(), shown->height()));
            QVERIFY2(box.left() >= 24 - 0.5 && box.right() <= 360 - 24 + 0.5,
                     qPrintable(QStringLiteral("%1: %2 to %3").arg(type).arg(box.left()).arg(box.right())));
            navigator().pop();
            QVERIFY(view->waitForPages());
        }
    }

    // A call that cannot start says why, from the chat's call buttons: no microphone, no camera,
    // the microphone refused.
    void failedStartSaysWhy()
    {
        auto permission = std::make_shared<ScriptedPermission>();
        platform::provideInstance<media::MicrophonePermission>(permission);
        struct Case
        {
            const char *button;
            bool microphone;
            int cameras;
            bool granted;
            const char *shown;
        };
        const Case cases[] = {
            {"audioCallButton", false, 2, true, "Sesli arama başlatılamadı: Mikrofon bulunamadı"},
            {"videoCallButton", true, 0, true, "Görüntülü arama başlatılamadı: Kamera bulunamadı"},
            {"audioCallButton", true, 2, false, "Sesli arama başlatılamadı: Mikrofon izni reddedildi"},
        };
        for (const Case &c : cases) {
            f->sources->options().microphone = c.microphone;
            f->sources->options().cameras = c.cameras;
            permission->grant = c.granted;
            QVERIFY(
                view->loadPage(core::Screen::type("ChatScreen", {{"contactName", "Ayşe"}, {"contactAvatar", "AY"}})));
            QVERIFY(view->click(c.button));
            QVERIFY2(view->waitForText(QString::fromUtf8(c.shown), test_support::hangGuardMs), c.shown);
            QCOMPARE(engine().callState(), CallState::none);
            overlays().clearSnackBars();
            navigator().pop();
            QVERIFY(view->waitForPages());
        }
    }

    // The end button ends the call and returns to the chat; a late notification pops no further.
    void endButtonEndsAndCloses()
    {
        startCall(CallType::audio);
        toConnecting();
        toConnected();
        QPointer<AudioCallScreenState> screen = open<AudioCallScreenState>("AudioCallScreen", true);
        QVERIFY(view->click("endCallButton"));
        QTRY_COMPARE(engine().callState(), CallState::none);
        QCOMPARE(navigator().depth(), 1);
        if (screen)
            screen->closeScreen();
        QCOMPARE(navigator().depth(), 1);
    }

    // The back arrow leaves the call running; the sheet goes with a screen that closes.
    void backLeavesTheCallAndTheSheetGoesWithTheScreen()
    {
        startCall(CallType::audio);
        open<AudioCallScreenState>("AudioCallScreen", true);
        QVERIFY(view->click("moreButton"));
        QTRY_COMPARE(overlays().overlays().size(), 1);
        // A call failing under the open sheet.
        QCoreApplication::processEvents();
        auto *screen = view->find("audioCallScreen")->findChild<AudioCallScreenState *>();
        screen->closeScreen();
        QCOMPARE(navigator().depth(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(overlays().overlays().isEmpty());
        QCOMPARE(engine().callState(), CallState::outgoing);
    }

    // Without a remote stream: the avatar, the name and the status; the cover while connecting;
    // the duration once connected.
    void videoLayersByState()
    {
        auto *screen = open<VideoCallScreenState>("VideoCallScreen", true);
        QVERIFY(screen);
        startCall(CallType::video);
        QVERIFY(shown("avatarView"));
        QVERIFY(!shown("remoteVideo"));
        QCOMPARE(text("statusText"), QStringLiteral("Bekliyor..."));
        QVERIFY(!shown("connectingCover"));
        QVERIFY(shown("localPreview"));
        QVERIFY(screen->mirrorLocalPreview());

        toConnecting();
        QCOMPARE(text("statusText"), QStringLiteral("Aranıyor..."));
        QVERIFY(shown("connectingCover"));
        QVERIFY(view->findText("Bağlanıyor..."));
        toConnected();
        QVERIFY(!shown("connectingCover"));
        QCOMPARE(text("statusText"), QStringLiteral("00:00"));

        // The camera off hides the preview; on again shows it.
        QVERIFY(view->click("cameraButton"));
        QTRY_VERIFY(engine().isVideoMuted());
        QVERIFY(!shown("localPreview"));
        QVERIFY(view->click("cameraButton"));
        QTRY_VERIFY(!engine().isVideoMuted());
        QVERIFY(shown("localPreview"));

        // The local camera reaches the preview.
        WAIT_FOR(engine().localRenderer()->renderedFrames() > 0);
    }

    // The call's pictures are drawn by the view itself, so they show under the software scene
    // graph (offscreen windows use it, and the host picks it on a machine without a GPU): the
    // camera in the box and full-window, a shared screen in its place, the far party's video
    // filling the window. Each is a varied picture that moves, never one flat colour.
    void videoViewsShowTheMovingPicture_data()
    {
        QTest::addColumn<QString>("shownVideo");
        QTest::newRow("camera in the box") << "box";
        QTest::newRow("camera full-window") << "expanded";
        QTest::newRow("shared screen in the box") << "share";
        QTest::newRow("far party's video") << "remote";
    }
    void videoViewsShowTheMovingPicture()
    {
        QFETCH(QString, shownVideo);
        startCall(CallType::video);
        QVERIFY(open<VideoCallScreenState>("VideoCallScreen", true));
        // The middle of the window, clear of the bars and the box.
        QRect area(20, 240, 720, 380);
        std::unique_ptr<LoopbackVideoPeers> far;
        if (shownVideo == "expanded") {
            QVERIFY(view->click("localPreviewTapArea"));
            QTRY_COMPARE(view->find("localPreview")->size(), QSizeF(900, 800));
        } else if (shownVideo == "remote") {
            far = std::make_unique<LoopbackVideoPeers>();
            WAIT_FOR(far->remote != nullptr);
            // As the engine does when the far end's stream arrives.
            engine().remoteRenderer()->setSrcObject(far->remote);
            QVERIFY(shown("remoteVideo"));
            QVERIFY(!shown("avatarView"));
        } else {
            if (shownVideo == "share") {
                QVERIFY(view->click("screenShareButton"));
                QTRY_VERIFY(engine().isScreenSharing());
            }
            area = test_support::windowRect(view->find("localVideo"), view->grab(), 2);
            QCOMPARE(area.size(), QSize(114, 154));
        }
        QImage first;
        auto varied = [&] {
            first = view->grab();
            return test_support::greySpread(first, area) > 20;
        };
        WAIT_FOR(varied());
        if (shownVideo == "share") {
            // The shared screen (a noise pattern, most of it new in every frame) takes the
            // camera's place (scrolling bars) once its first frames arrive.
            QImage before = view->grab();
            bool renewed = false; // (kept: the wait asks once more after it is met)
            const auto noise = [&] {
                const QImage now = view->grab();
                renewed = renewed || test_support::changedShare(before, now, area) > 0.5;
                before = now;
                return renewed;
            };
            WAIT_FOR(noise());
            return;
        }
        WAIT_FOR(test_support::greyChange(first, view->grab(), area) > 2);
        // The camera's bars move on, most of the picture stays.
        const double changed = test_support::changedShare(first, view->grab(), area);
        QVERIFY2(changed < 0.5, qPrintable(QString::number(changed)));
    }

    void videoScreenForAnAudioCall()
    {
        startCall(CallType::audio);
        toConnecting();
        open<VideoCallScreenState>("VideoCallScreen", false);
        QCOMPARE(text("statusText"), QStringLiteral("Bağlanıyor..."));
        QVERIFY(!shown("localPreview"));
        QVERIFY(!shown("cameraButton"));
        QVERIFY(!shown("screenShareButton"));
        QVERIFY(!shown("flipCameraButton"));
        QVERIFY(shown("muteButton"));
        toConnected(); // the connecting cover lies over the bars
        QVERIFY(view->click("moreButton"));
        QTRY_VERIFY(view->findObject("messageOption"));
        QVERIFY(view->isShown(view->find("speakerOption")));
        QVERIFY(!view->isShown(view->find("shareOption")));
        QVERIFY(!view->isShown(view->find("flipOption")));
        QVERIFY(view->click("messageOption"));
        QTRY_VERIFY(overlays().overlays().isEmpty());
    }

    void previewTapExpandsAndRestores()
    {
        startCall(CallType::video);
        open<VideoCallScreenState>("VideoCallScreen", true);
        QQuickItem *preview = view->find("localPreview");
        QCOMPARE(preview->size(), QSizeF(120, 160));
        QVERIFY(view->click("localPreviewTapArea"));
        QTRY_COMPARE(preview->size(), QSizeF(900, 800));
        QVERIFY(view->click("localPreviewTapArea"));
        QTRY_COMPARE(preview->size(), QSizeF(120, 160));
    }

    void tapOutsideTheControlsSlidesTheBars()
    {
        startCall(CallType::video);
        auto *screen = open<VideoCallScreenState>("VideoCallScreen", true);
        QVERIFY(screen);
        QQuickItem *top = view->find("topControls");
        QTRY_COMPARE(top->y(), 0.0);
        QTest::mouseClick(view->window(), Qt::LeftButton, {}, QPoint(300, 400));
        QVERIFY(!screen->showVideoControls());
        QTRY_COMPARE(top->y(), -100.0);
        QTest::mouseClick(view->window(), Qt::LeftButton, {}, QPoint(300, 400));
        QTRY_COMPARE(top->y(), 0.0);
    }

    // The keyboard on a call screen: the page hands it to the microphone button; Tab goes round
    // every control of both bars, each drawn differently while it has the keyboard; Space and
    // Enter press the focused one, the options sheet's entries too. On the video screen a control
    // Tab reaches while the bars are slid off brings them back.
    void keyboardGoesRoundTheControls_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("round"); // from the microphone button on
        QTest::newRow("audio") << "AudioCallScreen" << int(CallType::audio)
                               << QStringList{"addParticipantButton", "endCallButton",  "messageButton", "moreButton",
                                              "backButton",           "minimizeButton", "speakerButton", "muteButton"};
        QTest::newRow("video") << "VideoCallScreen" << int(CallType::video)
                               << QStringList{"cameraButton",     "endCallButton",  "moreButton",
                                              "backButton",       "minimizeButton", "screenShareButton",
                                              "flipCameraButton", "speakerButton",  "muteButton"};
    }
    void keyboardGoesRoundTheControls()
    {
        QFETCH(QString, route);
        QFETCH(int, type);
        QFETCH(QStringList, round);
        startCall(CallType(type));
        QVERIFY(view->loadPage(
            core::Screen::type(route, {{"contactName", "Ayşe"}, {"contactAvatar", "AY"}, {"isOutgoing", true}})));
        QTRY_COMPARE(view->window()->activeFocusItem(), view->find("muteButton"));

        for (const QString &name : round) {
            QQuickItem *control = view->find(name);
            QVERIFY2(control, qPrintable(name));
            const QRect box =
                control->mapRectToScene(QRectF(0, 0, control->width(), control->height())).toAlignedRect();
            const QImage unfocused = view->grab().copy(box);
            view->pressKey(Qt::Key_Tab);
            QVERIFY2(view->window()->activeFocusItem() == control,
                     qPrintable(name + " not reached, the keyboard is on "
                                + view->window()->activeFocusItem()->objectName()));
            QVERIFY2(view->grab().copy(box) != unfocused, qPrintable(name + " looks the same with the keyboard"));
        }

        // Space and Enter on the focused microphone button, Enter on the speaker button.
        view->pressKey(Qt::Key_Space);
        QTRY_VERIFY(engine().isAudioMuted());
        view->pressKey(Qt::Key_Return);
        QTRY_VERIFY(!engine().isAudioMuted());
        view->pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(view->window()->activeFocusItem(), view->find("speakerButton"));
        view->pressKey(Qt::Key_Return);
        QTRY_VERIFY(engine().isSpeakerOn());

        // The options sheet from the keys: Enter on "more", Tab to its speaker entry, Enter there;
        // the keyboard is back on "more" once the sheet has closed.
        QQuickItem *more = view->find("moreButton");
        for (int i = 0; i < round.size() && view->window()->activeFocusItem() != more; ++i)
            view->pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        view->pressKey(Qt::Key_Return);
        QTRY_COMPARE(overlays().overlays().size(), 1);
        QQuickItem *speakerOption = view->find("speakerOption");
        for (int i = 0; i < 4 && view->window()->activeFocusItem() != speakerOption; ++i)
            view->pressKey(Qt::Key_Tab);
        QCOMPARE(view->window()->activeFocusItem(), speakerOption);
        view->pressKey(Qt::Key_Return);
        QTRY_VERIFY(!engine().isSpeakerOn());
        QTRY_VERIFY(overlays().overlays().isEmpty());
        QTRY_COMPARE(view->window()->activeFocusItem(), more);

        if (type == int(CallType::video)) {
            auto *screen = view->find("videoCallScreen")->findChild<VideoCallScreenState *>();
            QTest::mouseClick(view->window(), Qt::LeftButton, {}, QPoint(300, 400));
            QVERIFY(!screen->showVideoControls());
            view->pressKey(Qt::Key_Tab);
            QVERIFY(screen->showVideoControls());
            QTRY_COMPARE(view->find("bottomControls")->y(), 800.0 - 140.0);
        }
    }

#ifdef TOLVIX_PICTURES
    // Pictures for a person to judge: call_screens_pictures looks, with TOLVIX_SCREENSHOTS=<folder>.
    void looks()
    {
        const QString folder = qEnvironmentVariable("TOLVIX_SCREENSHOTS");
        QVERIFY2(!folder.isEmpty(), "TOLVIX_SCREENSHOTS=<folder> names where the pictures go");
        for (bool dark : {false, true}) {
            core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
            f->clock.advance(300); // the theme fades on the scheduler
            const QString suffix = dark ? "-dark" : "-light";
            startCall(CallType::audio);
            toConnecting();
            open<AudioCallScreenState>("AudioCallScreen", true);
            QTest::qWait(700);
            view->grab().save(folder + "/audio-connecting" + suffix + ".png");
            toConnected();
            awaitTask(engine().toggleSpeaker());
            awaitTask(engine().toggleAudioMute());
            f->clock.advance(7000);
            QTest::qWait(300);
            view->grab().save(folder + "/audio-connected" + suffix + ".png");
            view->click("moreButton");
            QTest::qWait(500);
            view->grab().save(folder + "/audio-sheet" + suffix + ".png");
            overlays().close();
            awaitTask(engine().toggleSpeaker());
            awaitTask(engine().endCall());
            QTest::qWait(500);

            startCall(CallType::video);
            toConnecting();
            open<VideoCallScreenState>("VideoCallScreen", true);
            QTest::qWait(700);
            view->grab().save(folder + "/video-connecting" + suffix + ".png");
            toConnected();
            QTest::qWait(700);
            view->grab().save(folder + "/video-connected" + suffix + ".png");
            view->click("moreButton");
            QTest::qWait(500);
            view->grab().save(folder + "/video-sheet" + suffix + ".png");
            overlays().close();
            awaitTask(engine().endCall());
            QTest::qWait(500);
        }
    }
#endif

    // A share the engine refuses leaves the share icon as it was; an accepted one turns it and
    // stops the mirroring of the preview, which then shows the screen.
    void refusedShareLeavesTheIcon()
    {
        startCall(CallType::video);
        auto *screen = open<VideoCallScreenState>("VideoCallScreen", true);
        QVERIFY(screen);
        f->sources->options().display = false;
        QVERIFY(view->click("screenShareButton"));
        QTRY_VERIFY(!f->log.startingWith(QStringLiteral("Error starting screen share: ")).isEmpty());
        QCOMPARE(text("screenShareIcon"), QStringLiteral("screen_share"));
        QVERIFY(!engine().isScreenSharing());

        f->sources->options().display = true;
        QVERIFY(view->click("screenShareButton"));
        QTRY_VERIFY(engine().isScreenSharing());
        QCOMPARE(text("screenShareIcon"), QStringLiteral("stop_screen_share"));
        QVERIFY(!screen->mirrorLocalPreview());
        QVERIFY(view->click("screenShareButton"));
        QTRY_VERIFY(!engine().isScreenSharing());
        QVERIFY(screen->mirrorLocalPreview());
    }
};

QTEST_MAIN(TestCallScreens)
#include "test_call_screens.moc"
