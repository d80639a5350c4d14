#pragma once
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>
#include <qcoro/qcorotask.h>

// The platform's camera capture: the cameras of the machine, and a controller per camera that
// shows its live picture, takes pictures and records videos into files. Every failure is a thrown
// Failure; a controller rejects a second picture while one is being taken and a start while a
// recording runs.
namespace platform {

struct CameraDescription
{
    QString id;
    QString name;
    // "front", "back" or "external"
    QString lensDirection;
};

enum class ResolutionPreset { low, medium, high, veryHigh, ultraHigh, max };
enum class FlashMode { off, torch };

class CameraController : public QObject
{
    Q_OBJECT
public:
    virtual ~CameraController() = default;

    virtual CameraDescription description() const = 0;
    // Starts the camera; the live picture flows into videoSink() from then on.
    virtual QCoro::Task<> initialize() = 0;
    virtual bool isInitialized() const = 0;
    // True from the confirmation of a start until the stop.
    virtual bool isRecordingVideo() const = 0;

    // Answers with the path of the written picture.
    virtual QCoro::Task<QString> takePicture() = 0;
    // Completes when the camera confirms that the recording runs.
    virtual QCoro::Task<> startVideoRecording() = 0;
    // Answers with the path of the finished recording.
    virtual QCoro::Task<QString> stopVideoRecording() = 0;
    virtual QCoro::Task<> setFlashMode(FlashMode mode) = 0;
    // Stops whatever the camera is doing and releases it.
    virtual QCoro::Task<> dispose() = 0;

    // Where the live picture goes.
    QVideoSink *videoSink() { return &m_sink; }

private:
    QVideoSink m_sink;
};

class CameraCapture
{
public:
    static constexpr const char *kind = "camera_capture";
    virtual ~CameraCapture() = default;

    virtual QCoro::Task<QList<CameraDescription>> availableCameras() = 0;
    virtual std::unique_ptr<CameraController> createController(const CameraDescription &camera, ResolutionPreset preset,
                                                               bool enableAudio) = 0;
};

// Where captures are written unless told otherwise: "camera" in the application's documents folder.
QString defaultCaptureFolder();
// A new file name in folder that does not exist yet: prefix, the local time, a random part, suffix
// ("IMG_20250115_120000_3fa9c1d2.jpg").
QString newCaptureFile(const QString &folder, const QString &prefix, const QString &suffix);
// The picture as a video frame (for sinks fed from images).
QVideoFrame videoFrameFromImage(const QImage &image);

} // namespace platform
