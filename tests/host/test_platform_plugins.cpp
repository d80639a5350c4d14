// The host's platform plug-ins on a machine without a camera: the test cameras of
// TOLVIX_TEST_CAMERAS serve the chat's camera page and calls alike.
#include <QtTest>

#include "await_task.h"
#include "camera/camera_capture.h"
#include "foundation/registry.h"
#include "media/capture_sources.h"
#include "media/media_devices.h"
#include "media/media_stream.h"
#include "media/video_renderer.h"
#include "platform_plugins.h"

using test_support::awaitTask;

class TestPlatformPlugins : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        qunsetenv("TOLVIX_TEST_CAMERAS");
        platform::resetRegistry();
    }

    void testCamerasFeedCallsAsTheyFeedTheCameraPage()
    {
        qputenv("TOLVIX_TEST_CAMERAS", "2");
        platform::resetRegistry();
        registerPlatformPlugins();
        QCOMPARE(awaitTask(platform::require<platform::CameraCapture>().availableCameras()).size(), 2);
        QCOMPARE(platform::require<media::CaptureSources>().cameraCount(), 2);

        // A video call's capture: moving pictures from the first test camera, then the second.
        media::StreamPtr stream = awaitTask(media::getUserMedia({{"audio", false}, {"video", true}}));
        QCOMPARE(stream->getVideoTracks().size(), 1);
        media::TrackPtr camera = stream->getVideoTracks().first();
        QCOMPARE(camera->label(), QStringLiteral("Test camera 1"));
        media::VideoRenderer renderer;
        awaitTask(renderer.initialize());
        renderer.setSrcObject(stream);
        QTRY_VERIFY_WITH_TIMEOUT(renderer.renderedFrames() >= 3, 5000);
        awaitTask(media::switchCamera(camera));
        const quint64 seen = renderer.renderedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(renderer.renderedFrames() > seen + 2, 5000);
    }

    void withNoTestCamerasNoneIsMade()
    {
        // "0": a machine with no camera at all, for the camera page and calls alike.
        qputenv("TOLVIX_TEST_CAMERAS", "0");
        platform::resetRegistry();
        registerPlatformPlugins();
        QCOMPARE(platform::require<media::CaptureSources>().cameraCount(), 0);
        QVERIFY(test_support::failureOf(media::getUserMedia({{"video", true}})).contains("NotFoundError"));
    }
};

QTEST_MAIN(TestPlatformPlugins)
#include "test_platform_plugins.moc"
