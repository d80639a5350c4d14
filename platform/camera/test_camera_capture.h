#pragma once
#include <QPointer>
#include <optional>

#include "camera/camera_capture.h"
#include "foundation/scheduler.h"

typedef struct _GstElement GstElement;

// A camera kind for tests and for machines without a camera: it lists a chosen number of cameras
// whose live picture is a moving test pattern, writes every picture as a JPEG of that pattern and
// every recording as a short WebM made from GStreamer's test sources (VP8, and Opus when the
// recording has sound). Starts are confirmed a scheduler turn later, as a real camera confirms them.
namespace platform {

struct TestCameraOptions
{
    int cameraCount = 1;
    bool torchSupported = false;
    // A failure text makes initialize() of every controller fail with it.
    std::optional<QString> initializeFailure;
    qint64 startConfirmationDelayMs = 0;
    // The length of the written clips: the recording's time on the scheduler, kept within these.
    qint64 minimumClipMs = 1000;
    qint64 maximumClipMs = 4000;
};

class TestCameraController : public CameraController
{
    Q_OBJECT
public:
    TestCameraController(CameraDescription camera, bool enableAudio, TestCameraOptions options, QString folder);
    ~TestCameraController() override;

    CameraDescription description() const override { return m_description; }
    QCoro::Task<> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    bool isRecordingVideo() const override { return m_recording; }
    QCoro::Task<QString> takePicture() override;
    QCoro::Task<> startVideoRecording() override;
    QCoro::Task<QString> stopVideoRecording() override;
    QCoro::Task<> setFlashMode(FlashMode mode) override;
    QCoro::Task<> dispose() override;

    std::optional<FlashMode> flashMode() const { return m_flashMode; }
    bool audioEnabled() const { return m_audio; }
    // The pattern the camera shows now.
    QImage pattern() const;

private:
    void requireInitialized() const;
    CameraDescription m_description;
    bool m_audio;
    TestCameraOptions m_options;
    QString m_folder;
    bool m_initialized = false;
    bool m_disposed = false;
    bool m_recording = false;
    bool m_starting = false;
    bool m_stopping = false;
    qint64 m_recordingStartedMs = 0;
    int m_frameNumber = 0;
    std::optional<FlashMode> m_flashMode;
    core::TimerPtr m_frameTimer;
};

class TestCameraCapture : public CameraCapture
{
public:
    explicit TestCameraCapture(TestCameraOptions options = {}, QString folder = defaultCaptureFolder());
    QCoro::Task<QList<CameraDescription>> availableCameras() override;
    std::unique_ptr<CameraController> createController(const CameraDescription &camera, ResolutionPreset preset,
                                                       bool enableAudio) override;

    TestCameraOptions &options() { return m_options; }
    // Every controller made so far, in order (null once destroyed).
    QList<QPointer<TestCameraController>> made;
    QList<ResolutionPreset> presets;

private:
    TestCameraOptions m_options;
    QString m_folder;
};

// Writes a WebM clip of the given length from GStreamer's test sources; completes once the file is
// closed. Throws Failure when GStreamer cannot make or finish it.
QCoro::Task<> writeTestClip(QString path, qint64 lengthMs, bool withAudio);

} // namespace platform
