/*
 * Tests the camera screen against a test camera that writes real files, partly on its state object
 * alone and partly through the page in a view. Every test gets a fresh manual clock, a temporary
 * folder and one camera without a torch; tests that need others replace the camera before they
 * open the screen. Recording starts, the seconds counter and the hiding of the controls run on the
 * manual clock, so a test decides when they happen. Work done in real time, such as writing the
 * video, is awaited with a time limit.
 */
#include <QtTest>

#include <QImageReader>
#include <QTemporaryDir>

#include "await_task.h"
#include "core/navigator.h"
#include "core/singleton.h"
#include "log_capture.h"
#include "ink_share.h"
#include "qml_view_fixture.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "screenshots.h"
#include "shown_video.h"
#include "screens/messages/camera_screen.h"
#include "camera/test_camera_capture.h"

using test_support::awaitTask;

namespace {
// A WebM file begins with the four EBML bytes and names its type shortly after, so the first 64
// bytes are enough to tell. The size limit rejects a file that holds little more than a header; a
// file that cannot be opened counts as no WebM.
bool isWebm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    return head.startsWith(QByteArray::fromHex("1a45dfa3")) && head.contains("webm") && file.size() > 1000;
}
} // namespace

class CameraScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<core::ScopedManualScheduler> m_clock;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Kept beside the registry so that tests can change its options and look at the controllers it
    // made.
    std::shared_ptr<platform::TestCameraCapture> m_camera;

    // Replaces the camera set by init(), so it has to be called before the screen state is
    // created.
    void useCameras(int count, bool torch = false)
    {
        platform::TestCameraOptions options;
        options.cameraCount = count;
        options.torchSupported = torch;
        m_camera = std::make_shared<platform::TestCameraCapture>(options, m_folder->path());
        platform::provideInstance<platform::CameraCapture>(m_camera);
    }

    // Returns only after initialization has ended, whether a camera opened, none was found or the
    // start failed; callers check view() to learn which.
    std::unique_ptr<CameraScreenState> openedCamera()
    {
        auto state = std::make_unique<CameraScreenState>();
        awaitTask(state->_initializeCamera());
        return state;
    }

    // Starts a recording and lets the camera confirm it.
    void record(CameraScreenState &state)
    {
        state.setCaptureMode(QStringLiteral("video"));
        // The start waits for the camera's answer on the manual scheduler. It must be begun, then
        // released by runDue(), and only then awaited; awaiting it first would wait for a clock
        // that nobody moves.
        QCoro::Task<> starting = state._startVideoRecording();
        m_clock->runDue();
        awaitTask(std::move(starting));
        // A failure here leaves only this helper; the calling test is marked as failed but runs
        // on.
        QVERIFY(state.isRecording());
    }

private slots:
    void init()
    {
        // The clock comes first, so that whatever is created later schedules on it. The folder
        // must exist before useCameras() reads its path.
        m_clock = std::make_unique<core::ScopedManualScheduler>();
        m_folder = std::make_unique<QTemporaryDir>();
        useCameras(1);
    }

    void cleanup()
    {
        // Taken down in reverse: the singletons and the registry let go of the camera before its
        // last reference and its folder go, and the scheduler stays until the end for anything
        // still using it.
        core::resetSingletons();
        platform::resetRegistry();
        m_camera.reset();
        m_folder.reset();
        m_clock.reset();
    }

    // The live picture is drawn by the view itself (offscreen: the software scene graph), and
    // it moves with the camera's frames.
    void livePictureIsDrawnAndMoves()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));
        QCoro::Task<QVariant> page =
            core::Navigator::instance().push(core::Screen::type(QStringLiteral("CameraScreen")));
        QVERIFY(view.waitForPages());
        QQuickItem *preview = view.find(QStringLiteral("cameraPreview"));
        QVERIFY(preview);
        // A visible preview is not enough, since it may still be waiting for its first frame.
        QTRY_VERIFY(view.isShown(preview) && preview->property("hasFrame").toBool());
        const QImage first = view.grab();
        // Cuts 120 pixels off the top and 200 off the bottom, so that only the middle of the
        // picture is measured.
        const QRect area = test_support::windowRect(preview, first).adjusted(0, 120, 0, -200);
        // An area of one colour has next to no spread in its grey values, so this tells a drawn
        // picture from an empty one.
        QVERIFY2(test_support::greySpread(first, area) > 20, "a flat picture");
        m_clock->advance(100); // the next frame of the test camera
        QTRY_VERIFY(test_support::greyChange(first, view.grab(), area) > 0.5);
        core::Navigator::instance().pop();
    }

    // Minutes are padded to two digits but never turned into hours: 65 seconds are 1 minute and 5
    // seconds, so 01:05, while 6000 seconds are 100 minutes, so 100:00.
    void formatDuration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00";
        QTest::newRow("seconds only") << 9 << "00:09";
        QTest::newRow("a minute") << 60 << "01:00";
        QTest::newRow("65") << 65 << "01:05";
        QTest::newRow("last two-digit minute") << 3599 << "59:59";
        QTest::newRow("no hour part") << 6000 << "100:00";
    }
    void formatDuration()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(CameraScreenState::_formatDuration(seconds), text);
    }

    // ---- cameras

    void camerasOpenAndSwitchInTheirOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    void camerasOpenAndSwitchInTheirOrder()
    {
        QFETCH(int, count);
        useCameras(count);
        LogCapture log;
        auto state = openedCamera();
        QCOMPARE(state->cameraCount(), count);
        QCOMPARE(state->showsSwitchCamera(), count > 1);
        // Having no camera is not an error: the waiting view stays, no controller is made and
        // nothing is logged.
        if (count == 0) {
            QCOMPARE(state->view(), QStringLiteral("waiting"));
            QVERIFY(!state->controller());
            QVERIFY(m_camera->made.isEmpty());
            QVERIFY(log.lines().isEmpty());
            return;
        }
        QCOMPARE(state->view(), QStringLiteral("camera"));
        QCOMPARE(m_camera->presets.first(), platform::ResolutionPreset::high);
        QVERIFY(m_camera->made.first()->audioEnabled());
        QCOMPARE(m_camera->made.first()->description().name, QStringLiteral("Test Kamera 1"));

        // Three presses are enough to see the wrap: with three cameras the index goes from 0 to 1,
        // 2 and back to 0.
        QList<int> visited;
        for (int press = 0; press < 3; ++press) {
            awaitTask(state->_switchCamera());
            visited << state->selectedCameraIndex();
        }
        if (count == 1) {
            // No switch control, and the call changes nothing.
            QCOMPARE(visited, (QList<int>{0, 0, 0}));
            QCOMPARE(m_camera->made.size(), 1);
            return;
        }
        QCOMPARE(visited, (QList<int>{1, 2, 0}));
        // One controller from opening and one for each of the three switches, as returning to the
        // first camera makes a new controller too.
        QCOMPARE(m_camera->made.size(), 4);
        QCOMPARE(state->controller()->description().name, QStringLiteral("Test Kamera 1"));
        QVERIFY(state->controller()->isInitialized());
        // Each earlier controller was disposed and released.
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_camera->made[i].isNull());
        QCOMPARE(state->view(), QStringLiteral("camera"));
    }

    void aCameraThatCannotStartKeepsTheWaitingView()
    {
        // Set on the camera that is already provided, before the screen opens it, so the very
        // first start fails.
        m_camera->options().initializeFailure = QStringLiteral("Kamera meşgul");
        LogCapture log;
        auto state = openedCamera();
        QCOMPARE(state->view(), QStringLiteral("waiting"));
        // The comparison covers the whole log, so the failure has to be reported exactly once and
        // in these words.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("Kamera başlatma hatası: Exception: Kamera meşgul")});
    }

    void theWaitingViewClosesWithoutCallingBack()
    {
        // Without a camera the page cannot leave the waiting view, which keeps it there for both
        // ways of closing.
        useCameras(0);
        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));
        // Both passes share one view: first the close button, then the Escape key. The second
        // needs the stack back at the single page below, which the end of the loop checks.
        for (const bool byKey : {false, true}) {
            QCoro::Task<QVariant> page =
                core::Navigator::instance().push(core::Screen::type(QStringLiteral("CameraScreen")));
            QVERIFY(view.waitForPages());
            QVERIFY(view.waitForText(QStringLiteral("Kamera başlatılıyor...")));
            if (!byKey) {
                saveScreenshot(view, QStringLiteral("camera-waiting"));
                // Its white indicator is drawn on the black page, and turns.
                QQuickItem *progress = view.find(QStringLiteral("waitingProgress"));
                QVERIFY(progress && view.isShown(progress) && progress->property("running").toBool());
                // Rounded outwards to whole pixels, so the edge of the indicator is not cut off.
                // Using scene coordinates on the grabbed image holds for a window drawn at scale
                // 1.
                const QRect box =
                    progress->mapRectToScene(QRectF(0, 0, progress->width(), progress->height())).toAlignedRect();
                const QImage first = view.grab().copy(box);
                // The share of white times the area gives a pixel count. In a box of 48 by 48, a
                // share of 0.01 is about 23 pixels, which passes the limit of 20.
                QVERIFY2(test_support::colourShare(first, first.rect(), Qt::white) * first.width() * first.height()
                             >= 20,
                         "no indicator drawn");
                QTRY_VERIFY(view.grab().copy(box) != first);
            }
            auto *state = view.find<CameraScreenState>(QStringLiteral("cameraState"));
            QVERIFY(state);
            // Attached before the page is closed, so a signal sent while closing would be counted.
            QSignalSpy captured(state, &CameraScreenState::mediaCaptured);
            if (byKey)
                view.pressKey(Qt::Key_Escape);
            else
                QVERIFY(view.click(QStringLiteral("waitingCloseButton")));
            // The task of push() ends when the page is popped and carries its result; a null value
            // means that nothing was captured.
            const QVariant result = awaitTask(std::move(page));
            QVERIFY(result.isNull());
            QCOMPARE(captured.count(), 0);
            QCOMPARE(core::Navigator::instance().depth(), 1);
            QVERIFY(view.waitForPages());
        }
    }

    // ---- photo

    void aPhotoIsPreviewedAndSentOnceThenThePagePops()
    {
        QmlViewFixture view;
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("MarketplaceScreen"))));
        QCoro::Task<QVariant> page =
            core::Navigator::instance().push(core::Screen::type(QStringLiteral("CameraScreen")));
        QVERIFY(view.waitForPages());
        auto *state = view.find<CameraScreenState>(QStringLiteral("cameraState"));
        QVERIFY(state);
        QTRY_COMPARE(state->view(), QStringLiteral("camera"));
        // The flash button is shown although this camera has no torch, while the switch button
        // needs a second camera.
        QVERIFY(view.isShown(view.find(QStringLiteral("flashButton"))));
        QVERIFY(!view.isShown(view.find(QStringLiteral("switchCameraButton"))));
        m_clock->advance(1000);
        view.settle();
        saveScreenshot(view, QStringLiteral("camera-view"));
        QSignalSpy captured(state, &CameraScreenState::mediaCaptured);

        QVERIFY(view.click(QStringLiteral("shutterArea")));
        QTRY_COMPARE(state->view(), QStringLiteral("preview"));
        QVERIFY(view.waitForText(QStringLiteral("Fotoğraf")));
        QVERIFY(view.findText(QStringLiteral("Yeniden Çek")));
        // Kept now, because the result is compared with it after the page has closed.
        const QString path = state->capturedMediaPath();
        QVERIFY(path.startsWith(m_folder->path() + "/IMG_"));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(1280, 720));
        QTRY_COMPARE(view.find(QStringLiteral("capturedImage"))->property("status").toInt(), 1); // Image.Ready
        saveScreenshot(view, QStringLiteral("camera-photo-preview"));

        QVERIFY(view.click(QStringLiteral("sendButton")));
        // Sending pops the page with a map of path and type, and the same capture is announced by
        // the signal exactly once.
        const QVariantMap result = awaitTask(std::move(page)).toMap();
        QCOMPARE(result, (QVariantMap{{"path", path}, {"type", "image"}}));
        QCOMPARE(captured.count(), 1);
        QCOMPARE(core::Navigator::instance().depth(), 1);
    }

    void retakeKeepsTheFileAndReportsNothing()
    {
        auto state = openedCamera();
        QSignalSpy captured(state.get(), &CameraScreenState::mediaCaptured);
        // Nothing captured yet: "Gönder" does nothing.
        state->_sendMedia();
        QCOMPARE(captured.count(), 0);

        // Video mode is not the one the screen opens with, so the check after the retake can tell
        // a kept mode from a reset one.
        state->setCaptureMode(QStringLiteral("video"));
        awaitTask(state->_toggleFlash());
        awaitTask(state->_takePicture());
        QCOMPARE(state->view(), QStringLiteral("preview"));
        const QString first = state->capturedMediaPath();
        // Retaking forgets the capture but leaves its file on disk, as the check on the first path
        // shows.
        state->_retakeMedia();
        QCOMPARE(state->view(), QStringLiteral("camera"));
        QVERIFY(!state->hasCapturedMedia());
        QVERIFY(QFileInfo::exists(first));
        // Mode and control visibility are as they were.
        QCOMPARE(state->captureMode(), QStringLiteral("video"));
        QVERIFY(state->showControls());
        // Sending again proves that the forgotten picture cannot be reported any more.
        state->_sendMedia();
        QCOMPARE(captured.count(), 0);
    }

    // ---- video

    void aRecordingCountsSecondsAndTheNextStartsAtZero()
    {
        auto state = openedCamera();
        record(*state);
        QCOMPARE(state->recordingLabel(), QStringLiteral("REC 00:00"));
        // 65 seconds pass at once on the manual clock, and the label has to count each of them:
        // one minute and five seconds.
        m_clock->advance(65'000);
        QCOMPARE(state->recordingLabel(), QStringLiteral("REC 01:05"));

        // The video file is really written when the recording stops, so this wait gets 30 seconds.
        awaitTask(state->_stopVideoRecording(), 30000);
        QVERIFY(!state->isRecording());
        QCOMPARE(state->view(), QStringLiteral("preview"));
        QCOMPARE(state->capturedMediaType(), QStringLiteral("video"));
        QCOMPARE(state->previewDurationLabel(), QStringLiteral("Süre: 01:05"));
        QVERIFY(isWebm(state->capturedMediaPath()));
        // The timer is gone with the recording.
        m_clock->advance(5000);
        // A timer left running would have counted on to 70.
        QCOMPARE(state->recordingSeconds(), 65);

        state->_retakeMedia();
        // The second recording has to start from zero and not from the 65 seconds of the first.
        record(*state);
        QCOMPARE(state->recordingLabel(), QStringLiteral("REC 00:00"));
        m_clock->advance(2000);
        QCOMPARE(state->recordingLabel(), QStringLiteral("REC 00:02"));
    }

    void aReleaseBeforeTheStartIsConfirmedStopsTheRecording()
    {
        auto state = openedCamera();
        state->setCaptureMode(QStringLiteral("video"));
        // The hold asks the camera to start, but the answer is still waiting on the scheduler, so
        // the state is not recording yet when the release comes.
        state->shutterPressAndHold();
        QVERIFY(!state->isRecording());
        state->shutterReleased();
        // The camera confirms the start only now; the remembered release stops it.
        m_clock->runDue();
        QTRY_VERIFY_WITH_TIMEOUT(state->showPreview(), 20000);
        QVERIFY(!state->isRecording());
        // The state and the controller are checked separately: a camera that went on recording
        // behind a finished preview would show only here.
        QVERIFY(!state->controller()->isRecordingVideo());
        QCOMPARE(state->capturedMediaType(), QStringLiteral("video"));
        QVERIFY(isWebm(state->capturedMediaPath()));
    }

    void theShutterTapTakesAPictureOnlyInPhotoMode()
    {
        auto state = openedCamera();
        state->setCaptureMode(QStringLiteral("video"));
        state->shutterTapped();
        // In video mode the tap falls through to the page: the controls hide.
        QVERIFY(!state->showControls());
        QVERIFY(!state->showPreview());
        state->setCaptureMode(QStringLiteral("photo"));
        // The controls are still hidden from the tap before; in photo mode a tap takes the picture
        // all the same.
        state->shutterTapped();
        QTRY_VERIFY(state->showPreview());
    }

    void aPageClosedWhileTheStartWaitsTouchesNothing()
    {
        auto state = openedCamera();
        // A QPointer turns null when its object is deleted, so it can be checked after the screen
        // is gone.
        QPointer<platform::TestCameraController> controller = m_camera->made.first();
        state->setCaptureMode(QStringLiteral("video"));
        state->shutterPressAndHold();
        // Destroys the screen while its start is still suspended. runDue() then lets the camera
        // answer, and what resumes must not use the dead state, yet the controller still has to be
        // released.
        state.reset();
        m_clock->runDue();
        QTRY_VERIFY(controller.isNull());
    }

    // ---- controls

    void controlsHideThreeSecondsAfterATapShowedThem()
    {
        auto state = openedCamera();
        // Shown when the page opens, and no timer hides them.
        m_clock->advance(60'000);
        QVERIFY(state->showControls());
        QVERIFY(!state->hideTimerPending());

        // The first toggle hides the controls, the second shows them again and starts the
        // three-second timer. They are still there at 2999 ms and gone one millisecond later.
        state->_toggleControls();
        QVERIFY(!state->showControls());
        state->_toggleControls();
        QVERIFY(state->showControls());
        m_clock->advance(2999);
        QVERIFY(state->showControls());
        m_clock->advance(1);
        QVERIFY(!state->showControls());

        // During a recording the timer does nothing, and arms no new one.
        state->_toggleControls();
        // The toggle before this line has started a timer, which comes due during the recording
        // and has to leave the controls visible.
        record(*state);
        m_clock->advance(3000);
        QVERIFY(state->showControls());
        QVERIFY(!state->hideTimerPending());
        awaitTask(state->_stopVideoRecording(), 30000);
        state->_retakeMedia();
        // After the recording no old timer may be left, so the controls stay even after a minute.
        m_clock->advance(60'000);
        QVERIFY(state->showControls());
    }

    void torch_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::newRow("unsupported") << false;
        QTest::newRow("supported") << true;
    }
    void torch()
    {
        QFETCH(bool, supported);
        // Replaces the camera from init() with one whose torch support depends on the row.
        useCameras(1, supported);
        LogCapture log;
        auto state = openedCamera();
        awaitTask(state->_toggleFlash());
        // A refused torch leaves the flash off in the state and is logged once; the controller has
        // no flash mode at all, not even off.
        if (!supported) {
            QVERIFY(!state->isFlashOn());
            QCOMPARE(log.lines(),
                     QStringList{QStringLiteral("Flaş açma/kapama hatası: Exception: Bu kamerada fener yok")});
            QVERIFY(!m_camera->made.first()->flashMode().has_value());
            return;
        }
        QVERIFY(state->isFlashOn());
        QCOMPARE(m_camera->made.first()->flashMode(), platform::FlashMode::torch);
        // Switching back sends an explicit off to the camera, which differs from the empty mode of
        // the unsupported case.
        awaitTask(state->_toggleFlash());
        QVERIFY(!state->isFlashOn());
        QCOMPARE(m_camera->made.first()->flashMode(), platform::FlashMode::off);
        QVERIFY(log.lines().isEmpty());
    }

    void theViewShowsTheRecordingAndItsPreview()
    {
        QmlViewFixture view;
        // The camera page is loaded as the only page here; nothing is sent or popped, so it needs
        // none below it.
        QVERIFY(view.loadPage(core::Screen::type(QStringLiteral("CameraScreen"))));
        auto *state = view.find<CameraScreenState>(QStringLiteral("cameraState"));
        QTRY_COMPARE(state->view(), QStringLiteral("camera"));
        QVERIFY(view.click(QStringLiteral("videoModeButton")));
        QCOMPARE(state->captureMode(), QStringLiteral("video"));
        // The helper works on the state that the page shows, so the view has to follow changes it
        // did not start itself.
        record(*state);
        QVERIFY(view.isShown(view.find(QStringLiteral("recordingFrame"))));
        QVERIFY(view.isShown(view.find(QStringLiteral("recordingShutter"))));
        m_clock->advance(65'000);
        QVERIFY(view.waitForText(QStringLiteral("REC 01:05")));
        saveScreenshot(view, QStringLiteral("camera-recording"));
        awaitTask(state->_stopVideoRecording(), 30000);
        QVERIFY(view.waitForText(QStringLiteral("Video Önizlemesi")));
        QVERIFY(view.findText(QStringLiteral("Süre: 01:05")));
        saveScreenshot(view, QStringLiteral("camera-video-preview"));
        // The back button of the preview returns to the live camera and does not close the page.
        QVERIFY(view.click(QStringLiteral("previewBackButton")));
        QCOMPARE(state->view(), QStringLiteral("camera"));
    }
};

QTEST_MAIN(CameraScreenTest)
#include "test_camera_screen.moc"
