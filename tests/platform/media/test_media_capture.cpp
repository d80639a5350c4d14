// Local capture, tracks, renderers and level measurement over test-pattern sources.
#include <QtTest>

#include "media/audio_level_meter.h"
#include "await_task.h"
#include "media/capture_sources.h"
#include "media/media_devices.h"
#include "foundation/registry.h"
#include "media/video_renderer.h"

using namespace media;
using test_support::awaitTask;
using test_support::failureOf;

namespace {
// Turns off all three processing steps, so the meter sees the test tone as it was generated. The
// decibel figures below hold only under that condition.
const QVariantMap rawMicrophone{
    {"audio", QVariantMap{{"echoCancellation", false}, {"noiseSuppression", false}, {"autoGainControl", false}}}};
}

// The tests steer capture from outside: they change the options of the shared sources object and
// then ask getUserMedia or switchCamera again, which take their devices from the registered
// instance.
class TestMediaCapture : public QObject
{
    Q_OBJECT
    std::shared_ptr<TestPatternCaptureSources> sources;

private slots:
    // Qt Test calls this before each test function. A fresh registry and fresh sources keep one
    // test's changes, such as zero cameras, out of the next.
    void init()
    {
        platform::resetRegistry();
        sources = std::make_shared<TestPatternCaptureSources>();
        platform::provideInstance<CaptureSources>(sources);
    }

    void captureRefusals()
    {
        // The microphone is still there, so this shows that one missing device refuses the whole
        // request instead of giving a stream with audio alone.
        sources->options().cameras = 0;
        QCOMPARE(failureOf(getUserMedia({{"audio", true}, {"video", true}})),
                 QStringLiteral("Exception: NotFoundError: Requested device not found (camera)"));
        QCOMPARE(failureOf(getUserMedia({{"audio", false}, {"video", false}})),
                 QStringLiteral("Exception: TypeError: neither audio nor video requested"));
        sources->options().microphone = false;
        QVERIFY(failureOf(getUserMedia({{"audio", true}})).contains("NotFoundError"));
        // With the registry emptied there is no CaptureSources at all, which is reported
        // differently from a source that lacks the device.
        platform::resetRegistry();
        QVERIFY(failureOf(getUserMedia({{"audio", true}})).contains("MissingPluginException"));
    }

    void noCameraOnThisMachineFailsAtOnce()
    {
        // Device nodes are listed only with QDir::System. Without that filter the list would be
        // empty even on a machine with a camera, and the test would not be skipped there.
        if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
            QSKIP("this machine has a camera");
        DeviceCaptureSources devices;
        QCOMPARE(devices.cameraCount(), 0);
        QVERIFY_THROWS_EXCEPTION(Failure, devices.camera(0, {}));
    }

    void tracksLevelsAndEnabledFlag()
    {
        StreamPtr stream = awaitTask(getUserMedia(rawMicrophone));
        QCOMPARE(stream->getAudioTracks().size(), 1);
        TrackPtr microphone = stream->getAudioTracks().first();
        QCOMPARE(microphone->kind(), QStringLiteral("audio"));
        QCOMPARE(microphone->label(), QStringLiteral("Test microphone"));
        QVERIFY(microphone->isLive() && microphone->enabled());

        AudioLevelMeter meter;
        meter.setTrack(microphone);
        // A sine at half scale is -9 dBFS.
        QTRY_VERIFY_WITH_TIMEOUT(meter.measurements() >= 2, 5000);
        // The RMS of a sine is its peak divided by the square root of two: 0.5 / 1.414 = 0.354,
        // and 20 * log10(0.354) = -9.03.
        QVERIFY2(qAbs(meter.decibels() + 9.03) < 0.5, qPrintable(QString::number(meter.decibels())));
        QVERIFY(meter.level() > 80 && meter.level() < 90);

        // Volume applies live: half the amplitude is 6 dB less.
        awaitTask(microphone->applyConstraints({{"volume", 0.5}, {"noiseSuppression", true}}));
        QCOMPARE(microphone->getSettings().value("volume").toDouble(), 0.5);
        QCOMPARE(microphone->getSettings().value("noiseSuppression").toBool(), true);
        awaitTask(microphone->applyConstraints({{"noiseSuppression", false}}));
        // Counting on from here by three measurements keeps a window that was partly filled at the
        // old volume from being judged.
        const int before = meter.measurements();
        QTRY_VERIFY_WITH_TIMEOUT(meter.measurements() >= before + 3, 5000);
        // Halving adds 20 * log10(0.5) = -6.02, so -9.03 becomes -15.05.
        QVERIFY2(qAbs(meter.decibels() + 15.05) < 1.0, qPrintable(QString::number(meter.decibels())));

        microphone->setEnabled(false);
        // The logarithm of zero has no finite value; the meter answers silence with exactly -100,
        // so comparing for equality works here.
        QTRY_VERIFY_WITH_TIMEOUT(meter.decibels() == -100.0, 5000);
        microphone->setEnabled(true);
        // The volume is still 0.5, so the tone comes back at about -15; -20 lies between that and
        // silence.
        QTRY_VERIFY_WITH_TIMEOUT(meter.decibels() > -20.0, 5000);

        microphone->stop();
        QVERIFY(!microphone->isLive());
        QVERIFY(failureOf(microphone->applyConstraints({{"volume", 1.0}})).contains("InvalidStateError"));
    }

    void rendererAndCameraSwitch()
    {
        StreamPtr stream = awaitTask(getUserMedia({{"video", QVariantMap{{"width", QVariantMap{{"ideal", 1280}}}}}}));
        TrackPtr camera = stream->getVideoTracks().first();
        // Unlike the microphone above, a running camera track takes no new constraints.
        QVERIFY(failureOf(camera->applyConstraints({{"width", 640}})).contains("NotSupportedError"));

        VideoRenderer renderer;
        awaitTask(renderer.initialize());
        renderer.setSrcObject(stream);
        QVERIFY(renderer.hasSource());
        QTRY_VERIFY_WITH_TIMEOUT(renderer.renderedFrames() >= 3, 5000);
        // The picture has the pattern's own size although a width of 1280 was asked for: "ideal"
        // is a wish, not a condition.
        QCOMPARE(renderer.videoSize(), QSize(320, 240));
        QCOMPARE(renderer.lastFrame().pixelFormat(), QVideoFrameFormat::Format_YUV420P);

        // The switch happens inside the same track, so the stream and the renderer need no new
        // wiring.
        awaitTask(switchCamera(camera));
        QCOMPARE(camera->capture()->cameraIndex, 1);
        // The condition below needs at least three further frames, so a single one still on its
        // way at the switch does not satisfy it.
        const quint64 seen = renderer.renderedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(renderer.renderedFrames() > seen + 2, 5000); // frames go on

        // With one camera left there is nothing to switch to.
        sources->options().cameras = 1;
        QVERIFY(failureOf(switchCamera(camera)).contains("NotFoundError"));

        awaitTask(renderer.dispose());
        QVERIFY(!renderer.hasSource() && !renderer.isInitialized());
        const quint64 frozen = renderer.renderedFrames();
        // The camera goes on: a second renderer of the stream shows new frames, the disposed one none.
        VideoRenderer witness;
        awaitTask(witness.initialize());
        witness.setSrcObject(stream);
        QTRY_VERIFY_WITH_TIMEOUT(witness.renderedFrames() >= 3, 5000);
        QCOMPARE(renderer.renderedFrames(), frozen);
        camera->stop();
    }
};

QTEST_GUILESS_MAIN(TestMediaCapture)
#include "test_media_capture.moc"
