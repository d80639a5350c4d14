/*
 * Checks the platform's camera capture and position source against what a caller gets from them.
 * The real camera kind is only compared with Qt's own device list, so it works with no camera too.
 * The test kind is taken through its whole life: a controller is created, initialized, takes a
 * picture, and starts and stops a recording under a manual clock, with calls out of order refused
 * on the way. The files it writes are opened again to prove that they are real media.
 */
#include <QtTest>

#include <QImageReader>
#include <QMediaDevices>
#include <QTemporaryDir>

#include "await_task.h"
#include "positioning/positioning.h"
#include "camera/qt_camera_capture.h"
#include "foundation/scheduler.h"
#include "camera/test_camera_capture.h"

using test_support::awaitTask;
using test_support::failureOf;

// The camera kinds and the positioning kind of the platform layer.
class CameraCaptureTest : public QObject
{
    Q_OBJECT

private slots:
    void theRealKindListsTheMachinesCameras()
    {
        // Both counts are zero on a machine without cameras, so the test needs no hardware.
        platform::QtCameraCapture capture;
        const QList<platform::CameraDescription> cameras = awaitTask(capture.availableCameras());
        QCOMPARE(cameras.size(), QMediaDevices::videoInputs().size());
    }

    // Runs the same sequence with and without sound; the flag decides whether an audio track must
    // appear in the clip.
    void theTestKindWritesRealFiles_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::newRow("with sound") << true;
        QTest::newRow("silent") << false;
    }
    void theTestKindWritesRealFiles()
    {
        QFETCH(bool, audio);
        core::ScopedManualScheduler clock;
        QTemporaryDir folder;
        platform::TestCameraOptions options;
        options.cameraCount = 2;
        platform::TestCameraCapture capture(options, folder.path());
        const auto cameras = awaitTask(capture.availableCameras());
        QCOMPARE(cameras.size(), 2);
        auto controller = capture.createController(cameras[1], platform::ResolutionPreset::high, audio);
        // A controller has to be initialized before it can take a picture.
        QCOMPARE(failureOf(controller->takePicture()), QStringLiteral("Exception: Kamera hazır değil"));
        awaitTask(controller->initialize());
        // The clock has not moved yet, so a first frame must be on the sink as soon as initialize
        // completes.
        QVERIFY(controller->videoSink()->videoFrame().isValid());

        const QString photo = awaitTask(controller->takePicture());
        QVERIFY(photo.endsWith(".jpg"));
        // The file name proves nothing about the content, so the picture is recognised and fully
        // decoded.
        QImageReader reader(photo);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QVERIFY(!reader.read().isNull());

        // The task is held instead of awaited at once: the start waits for work on the manual
        // scheduler, which runs only when runDue is called. Awaiting here would block the step
        // that lets it finish.
        QCoro::Task<> starting = controller->startVideoRecording();
        QVERIFY(!controller->isRecordingVideo());
        clock.runDue();
        awaitTask(std::move(starting));
        QVERIFY(controller->isRecordingVideo());
        // A second start while recording is rejected.
        QCOMPARE(failureOf(controller->startVideoRecording()), QStringLiteral("Exception: Video kaydı zaten sürüyor"));
        // The recording's two seconds pass on the manual clock.
        clock.advance(2000);
        const QString clip = awaitTask(controller->stopVideoRecording(), 30000);
        QVERIFY(!controller->isRecordingVideo());
        QVERIFY(clip.endsWith(".webm"));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith(QByteArray::fromHex("1a45dfa3")));
        // WebM stores its codec names as plain text in the track entries, so a search through the
        // bytes tells which tracks exist.
        QVERIFY(bytes.contains("V_VP8"));
        // Compares both ways: the sound track must be there when asked for and absent when not.
        QCOMPARE(bytes.contains("A_OPUS"), audio);
        QVERIFY(photo != clip);
        // The recording has ended, so a second stop is refused.
        QCOMPARE(failureOf(controller->stopVideoRecording()), QStringLiteral("Exception: Süren bir video kaydı yok"));
    }

    void theDefaultPositionSourceIsOffWithoutGeoclue()
    {
        // The expectations below are those of a machine without the service, so others skip the
        // test.
        if (platform::QtPositionSource::geoclueAvailable())
            QSKIP("this machine runs GeoClue");
        platform::QtPositionSource source;
        QVERIFY(!awaitTask(source.isLocationServiceEnabled()));
        // With the service off the request ends in a failure, not in a position.
        QCOMPARE(failureOf(source.getCurrentPosition(15000)), QStringLiteral("Exception: Konum servisi yok"));
    }
};

QTEST_MAIN(CameraCaptureTest)
#include "test_camera_capture.moc"
