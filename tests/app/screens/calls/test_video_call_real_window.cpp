// The video call screen in a real X window with the software scene graph, which the host picks
// on a machine without a GPU: the preview shows the test camera's moving picture, or the shared
// screen, in its box and full-window, at a wide and a narrow size, in the light and the dark
// theme, as the X server itself shows it; and without loading OpenGL.
#include <QtTest>

#include <QQuickWindow>

#include "call_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "qml_view_fixture.h"
#include "real_window.h"
#include "screens/calls/video_call_screen.h"
#include "services/webrtc_service.h"
#include "shown_video.h"

using test_support::awaitTask;

namespace {
// Whether this process has loaded Mesa's OpenGL (its software rasteriser, tens of MB here).
bool openGlLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mapped = maps.readAll();
    return mapped.contains("libGLX_mesa") || mapped.contains("_dri.so");
}
} // namespace

class TestVideoCallRealWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;

    WebRTCService &engine() { return WebRTCService::instance(); }

public:
    static void initMain()
    {
        test_support::XServer::useForThisProcess();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

private slots:
    void init()
    {
        QVERIFY2(test_support::XServer::shared().isRunning(), qPrintable(test_support::XServer::shared().error()));
        f = std::make_unique<CallFixture>();
    }
    void cleanup()
    {
        if (engine().callState() != CallState::none)
            awaitTask(engine().endCall());
        core::OverlayHost::instance().reset();
        core::Navigator::instance().clear();
        f.reset();
    }

    void previewShowsTheCamera_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("sharing");
        QTest::newRow("1100x860 light, camera in the box") << QSize(1100, 860) << false << false << false;
        QTest::newRow("1100x860 dark, shared screen full-window") << QSize(1100, 860) << true << true << true;
        QTest::newRow("360x480 light, camera full-window") << QSize(360, 480) << false << true << false;
        QTest::newRow("360x480 dark, shared screen in the box") << QSize(360, 480) << true << false << true;
    }
    void previewShowsTheCamera()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, expanded);
        QFETCH(bool, sharing);
        core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
        f->clock.advance(300); // the theme fades on the scheduler
        QmlViewFixture view(size);
        QCOMPARE(view.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))); // the chat
        auto start =
            engine().startCall(QStringLiteral("user_1"), CallType::video, QStringLiteral("AY"), QStringLiteral("Ayşe"));
        WAIT_FOR(engine().callState() == CallState::outgoing && engine().participants().size() == 2);
        QQuickItem *page =
            view.loadPage(core::Screen::type(QStringLiteral("VideoCallScreen"),
                                             {{"contactName", "Ayşe"}, {"contactAvatar", "AY"}, {"isOutgoing", true}}));
        QVERIFY(page);
        if (expanded) {
            QVERIFY(view.click("localPreviewTapArea"));
            QTRY_COMPARE(view.find("localPreview")->size(), QSizeF(size));
        }
        if (sharing) {
            awaitTask(engine().startScreenShare());
            QVERIFY(engine().isScreenSharing());
        }
        // The X server shows the window as it is now, not a frame from before.
        QVERIFY(drawFrames(view.window(), 2));

        const test_support::XServer &server = test_support::XServer::shared();
        QQuickItem *preview = view.find("localVideo");
        QImage first;
        QRect area;
        auto varied = [&] {
            first = server.grabWindow(view.window());
            // Full-window: the middle, clear of the bars.
            area = test_support::windowRect(preview, first, 2);
            if (expanded)
                area = area.adjusted(0, 120, 0, -160);
            return area.width() > 100 && test_support::greySpread(first, area) > 20;
        };
        WAIT_FOR(varied());
        WAIT_FOR(test_support::greyChange(first, server.grabWindow(view.window()), area) > 2);
        // The shared screen (a noise pattern) in place of the camera (scrolling bars).
        const double changed = test_support::changedShare(first, server.grabWindow(view.window()), area);
        QVERIFY2(sharing ? changed > 0.5 : changed < 0.5, qPrintable(QString::number(changed)));
        // Drawing the frames cost no OpenGL, which the software scene graph is there to avoid.
        QVERIFY(!openGlLoaded());
        if (const QString folder = qEnvironmentVariable("TOLVIX_SCREENSHOTS"); !folder.isEmpty())
            first.save(QStringLiteral("%1/video-call-%2x%3%4%5%6.png")
                           .arg(folder)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(dark ? "-dark" : "-light", expanded ? "-expanded" : "", sharing ? "-sharing" : ""));
        awaitTask(engine().endCall());
    }
};

QTEST_MAIN(TestVideoCallRealWindow)
#include "test_video_call_real_window.moc"
