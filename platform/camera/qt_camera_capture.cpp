/*
 * Drives one camera through Qt Multimedia, with a capture session joining the camera, the still
 * capture, the recorder and the sink of the live picture. Opening the camera, taking a picture and
 * starting or stopping a recording are answered by signals, so each is a coroutine that waits for
 * its signal, an error or a time limit, and throws a Failure for the last two. initialize() has to
 * succeed before pictures, recordings or the torch are allowed. The controller can be destroyed
 * during a wait, so each wait is followed by a check of a QPointer before any member is touched.
 */
#include "qt_camera_capture.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMimeType>
#include <QPointer>
#include <QUrl>

#include "foundation/failure.h"
#include "foundation/signal_wait.h"

namespace platform {

namespace {
constexpr qint64 startLimitMs = 10'000;
// Bounds both the saving of a picture and the stop of a recording, the two waits that end with a
// written file.
constexpr qint64 captureLimitMs = 15'000;

// Waits until recorder is in state, or reports an error (its text goes to failed), or limitMs pass.
WaitUntil recorderReaches(QMediaRecorder *recorder, QMediaRecorder::RecorderState state,
                          std::shared_ptr<QString> failed, qint64 limitMs)
{
    // failed is shared by the condition, the error listener and the caller, because this function
    // returns before the wait is over. The caller must look at it first: an error ends the wait as
    // well as the wanted state does.
    return WaitUntil{recorder,
                     [recorder, state, failed] { return recorder->recorderState() == state || !failed->isEmpty(); },
                     [recorder, failed](QObject *listener, const std::function<void()> &check) {
                         QObject::connect(recorder, &QMediaRecorder::recorderStateChanged, listener, check);
                         // An empty failed means that no error came, so an error without a text is
                         // given one; otherwise the condition would not see it.
                         QObject::connect(recorder, &QMediaRecorder::errorOccurred, listener,
                                          [failed, check](QMediaRecorder::Error, const QString &text) {
                                              *failed = text.isEmpty() ? QStringLiteral("Kayıt hatası") : text;
                                              check();
                                          });
                     },
                     limitMs};
}

QString lensDirection(QCameraDevice::Position position)
{
    switch (position) {
    case QCameraDevice::FrontFace:
        return QStringLiteral("front");
    case QCameraDevice::BackFace:
        return QStringLiteral("back");
    // Also taken by a camera that does not tell its position.
    default:
        return QStringLiteral("external");
    }
}

// The picture height a preset asks for.
int presetHeight(ResolutionPreset preset)
{
    switch (preset) {
    case ResolutionPreset::low:
        return 240;
    case ResolutionPreset::medium:
        return 480;
    case ResolutionPreset::high:
        return 720;
    case ResolutionPreset::veryHigh:
        return 1080;
    case ResolutionPreset::ultraHigh:
        return 2160;
    case ResolutionPreset::max:
        return 100000;
    }
    // Reached only by a value outside the enumeration, which is treated like high.
    return 720;
}

// The camera's format nearest to the preset's height (the larger one on a tie), fastest first.
QCameraFormat chooseFormat(const QCameraDevice &device, ResolutionPreset preset)
{
    // Goes once over the formats and keeps the best so far. For medium (480), heights of 360, 480
    // and 720 have distances of 120, 0 and 240, so 480 wins. A device without formats gives a null
    // format, and the constructor then sets none.
    const int wanted = presetHeight(preset);
    QCameraFormat best;
    int bestDistance = INT_MAX;
    for (const QCameraFormat &format : device.videoFormats()) {
        const int height = format.resolution().height();
        // For max the wanted height lies far above real ones, so the tallest format has the
        // smallest distance: 100000 - 2160 = 97840 beats 100000 - 1080 = 98920.
        const int distance = preset == ResolutionPreset::max ? wanted - height : std::abs(height - wanted);
        // At the same distance a higher frame rate replaces the best so far: 60 frames a second
        // win over 30.
        if (distance < bestDistance
            || (distance == bestDistance && !best.isNull() && format.maxFrameRate() > best.maxFrameRate())) {
            best = format;
            bestDistance = distance;
        }
    }
    return best;
}

// Compares ids in the same UTF-8 text form that availableCameras() hands out. An id no present
// camera has gives a null device.
QCameraDevice findDevice(const QString &id)
{
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        if (QString::fromUtf8(device.id()) == id)
            return device;
    return {};
}

// WebM with VP8 where the recorder can write it, else the recorder's own default.
QMediaFormat recordingFormat(bool withAudio)
{
    QMediaFormat format(QMediaFormat::WebM);
    format.setVideoCodec(QMediaFormat::VideoCodec::VP8);
    if (withAudio)
        format.setAudioCodec(QMediaFormat::AudioCodec::Opus);
    if (format.isSupported(QMediaFormat::Encode))
        return format;
    // Starts from an unspecified format and lets Qt fill in container and codecs; RequiresVideo
    // keeps it from settling on a format for sound alone.
    QMediaFormat fallback;
    fallback.resolveForEncoding(QMediaFormat::RequiresVideo);
    return fallback;
}
} // namespace

QtCameraController::QtCameraController(const CameraDescription &camera, ResolutionPreset preset, bool enableAudio,
                                       QString folder)
    : m_description(camera), m_folder(std::move(folder))
{
    const QCameraDevice device = findDevice(camera.id);
    m_camera = std::make_unique<QCamera>(device);
    const QCameraFormat format = chooseFormat(device, preset);
    if (!format.isNull())
        m_camera->setCameraFormat(format);
    m_session.setCamera(m_camera.get());
    m_session.setImageCapture(&m_imageCapture);
    m_session.setRecorder(&m_recorder);
    m_session.setVideoSink(videoSink());
    // The sound of a recording only where the machine has an input; without one the video is silent.
    if (enableAudio && !QMediaDevices::audioInputs().isEmpty()) {
        m_audioInput = std::make_unique<QAudioInput>();
        m_session.setAudioInput(m_audioInput.get());
    }
    m_recorder.setQuality(QMediaRecorder::HighQuality);
    // Has to follow the choice of the audio input: a sound codec is asked for only when there is
    // an input to record from.
    m_recorder.setMediaFormat(recordingFormat(m_audioInput != nullptr));
}

QtCameraController::~QtCameraController()
{
    // The recorder is stopped while the camera that feeds it is still running.
    if (m_recorder.recorderState() != QMediaRecorder::StoppedState)
        m_recorder.stop();
    m_camera->stop();
}

// The common guard of takePicture(), startVideoRecording() and setFlashMode(); it throws until
// initialize() has succeeded, and again after dispose().
void QtCameraController::requireInitialized() const
{
    if (!m_initialized)
        throw Failure(QStringLiteral("Kamera hazır değil"), QStringLiteral("not-initialized"));
}

QCoro::Task<> QtCameraController::initialize()
{
    if (m_camera->cameraDevice().isNull())
        throw Failure(QStringLiteral("Kamera bulunamadı"), QStringLiteral("no-camera"));
    QPointer<QtCameraController> self(this);
    QCamera *camera = m_camera.get();
    camera->start();
    // An error ends the wait too, so a camera that fails to open is reported at once and not after
    // the ten seconds of startLimitMs.
    const WaitUntil waiting{camera, [camera] { return camera->isActive() || camera->error() != QCamera::NoError; },
                            [camera](QObject *listener, const std::function<void()> &check) {
                                QObject::connect(camera, &QCamera::activeChanged, listener, check);
                                QObject::connect(camera, &QCamera::errorOccurred, listener, check);
                            },
                            startLimitMs};
    co_await waiting;
    // camera belongs to the controller, so it may be used again only once self shows that the
    // controller still exists.
    if (!self)
        throw Failure(QStringLiteral("Kamera kapatıldı"), QStringLiteral("disposed"));
    if (camera->error() != QCamera::NoError)
        throw Failure(camera->errorString(), QStringLiteral("camera-error"));
    // Neither active nor in error: the time limit passed.
    if (!camera->isActive())
        throw Failure(QStringLiteral("Kamera açılamadı"), QStringLiteral("camera-timeout"));
    m_initialized = true;
}

QCoro::Task<QString> QtCameraController::takePicture()
{
    requireInitialized();
    if (!m_imageCapture.isReadyForCapture())
        throw Failure(QStringLiteral("Önceki fotoğraf henüz çekilmedi"), QStringLiteral("capture-busy"));
    QPointer<QtCameraController> self(this);
    struct Outcome
    {
        bool done = false;
        QString path;
        QString error;
    };
    // Shared with the listeners and the condition, which write and read the result apart from this
    // function's own locals.
    auto outcome = std::make_shared<Outcome>();
    const QString path = newCaptureFile(m_folder, QStringLiteral("IMG_"), QStringLiteral(".jpg"));
    const int id = m_imageCapture.captureToFile(path);
    QImageCapture *capture = &m_imageCapture;
    const WaitUntil waiting{capture, [outcome] { return outcome->done; },
                            [capture, outcome, id](QObject *listener, const std::function<void()> &check) {
                                QObject::connect(capture, &QImageCapture::imageSaved, listener,
                                                 [outcome, id, check](int savedId, const QString &fileName) {
                                                     // A signal can belong to another capture, such as an
                                                     // earlier one whose wait timed out; only the id
                                                     // given by captureToFile() counts.
                                                     if (savedId != id)
                                                         return;
                                                     outcome->done = true;
                                                     outcome->path = fileName;
                                                     check();
                                                 });
                                QObject::connect(
                                    capture, &QImageCapture::errorOccurred, listener,
                                    [outcome, id, check](int failedId, QImageCapture::Error, const QString &text) {
                                        // An error with the id -1 names no capture and is taken as
                                        // this one's.
                                        if (failedId != id && failedId != -1)
                                            return;
                                        outcome->done = true;
                                        outcome->error = text;
                                        check();
                                    });
                            },
                            captureLimitMs};
    co_await waiting;
    if (!self)
        throw Failure(QStringLiteral("Kamera kapatıldı"), QStringLiteral("disposed"));
    // Tested before the error text, which is empty after a timeout as well as after a success.
    if (!outcome->done)
        throw Failure(QStringLiteral("Fotoğraf zamanında kaydedilmedi"), QStringLiteral("capture-timeout"));
    if (!outcome->error.isEmpty())
        throw Failure(outcome->error, QStringLiteral("capture-error"));
    co_return outcome->path;
}

QCoro::Task<> QtCameraController::startVideoRecording()
{
    requireInitialized();
    // m_startingRecording covers the time between record() and its confirmation, when m_recording
    // is still false. The recorder's own state covers one that has not come to rest after an
    // earlier stop.
    if (m_recording || m_startingRecording || m_recorder.recorderState() != QMediaRecorder::StoppedState)
        throw Failure(QStringLiteral("Video kaydı zaten sürüyor"), QStringLiteral("recording-busy"));
    // The file's ending follows the format chosen in the constructor, with "webm" when its MIME
    // type has no preferred suffix.
    const QString suffix = m_recorder.mediaFormat().mimeType().preferredSuffix();
    const QString path = newCaptureFile(m_folder, QStringLiteral("VID_"),
                                        QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("webm") : suffix));
    m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
    QPointer<QtCameraController> self(this);
    QMediaRecorder *recorder = &m_recorder;
    auto failed = std::make_shared<QString>();
    // Set before the wait, during which a second call can come in.
    m_startingRecording = true;
    recorder->record();
    const WaitUntil waiting = recorderReaches(recorder, QMediaRecorder::RecordingState, failed, startLimitMs);
    co_await waiting;
    if (!self)
        throw Failure(QStringLiteral("Kamera kapatıldı"), QStringLiteral("disposed"));
    // Cleared before the results are looked at, so that a failed start does not block the next
    // try.
    m_startingRecording = false;
    if (!failed->isEmpty())
        throw Failure(*failed, QStringLiteral("recording-error"));
    if (recorder->recorderState() != QMediaRecorder::RecordingState) {
        // Stops a recorder that may still begin after the limit; it would otherwise record while
        // m_recording says that nothing runs.
        recorder->stop();
        throw Failure(QStringLiteral("Video kaydı başlamadı"), QStringLiteral("recording-timeout"));
    }
    // Set only after the confirmation, so stopVideoRecording() refuses a recording that is still
    // starting.
    m_recording = true;
}

QCoro::Task<QString> QtCameraController::stopVideoRecording()
{
    if (!m_recording)
        throw Failure(QStringLiteral("Süren bir video kaydı yok"), QStringLiteral("not-recording"));
    if (m_stoppingRecording)
        throw Failure(QStringLiteral("Video kaydı zaten durduruluyor"), QStringLiteral("recording-busy"));
    QPointer<QtCameraController> self(this);
    QMediaRecorder *recorder = &m_recorder;
    auto failed = std::make_shared<QString>();
    // A second stop during the wait is refused, since m_recording stays true until the recorder
    // has come to rest.
    m_stoppingRecording = true;
    recorder->stop();
    const WaitUntil waiting = recorderReaches(recorder, QMediaRecorder::StoppedState, failed, captureLimitMs);
    co_await waiting;
    if (!self)
        throw Failure(QStringLiteral("Kamera kapatıldı"), QStringLiteral("disposed"));
    m_stoppingRecording = false;
    if (!failed->isEmpty())
        throw Failure(*failed, QStringLiteral("recording-error"));
    if (recorder->recorderState() != QMediaRecorder::StoppedState)
        throw Failure(QStringLiteral("Video kaydı durmadı"), QStringLiteral("recording-timeout"));
    m_recording = false;
    // The path is asked of the recorder, which knows where it really wrote, and not remembered
    // from the start.
    const QString path = recorder->actualLocation().toLocalFile();
    if (!QFileInfo(path).isFile())
        throw Failure(QStringLiteral("Video dosyası yazılmadı"), QStringLiteral("no-file"));
    co_return path;
}

QCoro::Task<> QtCameraController::setFlashMode(FlashMode mode)
{
    requireInitialized();
    if (mode == FlashMode::torch) {
        if (!m_camera->isTorchModeSupported(QCamera::TorchOn))
            throw Failure(QStringLiteral("Bu kamerada fener yok"), QStringLiteral("no-torch"));
        m_camera->setTorchMode(QCamera::TorchOn);
    } else {
        // Turning the light off is no failure on a camera without one: each mode is set only where
        // it is supported.
        if (m_camera->isTorchModeSupported(QCamera::TorchOff))
            m_camera->setTorchMode(QCamera::TorchOff);
        if (m_camera->isFlashModeSupported(QCamera::FlashOff))
            m_camera->setFlashMode(QCamera::FlashOff);
    }
    // Nothing is awaited here; co_return is what makes the function a coroutine, so its failures
    // reach the caller through the task.
    co_return;
}

QCoro::Task<> QtCameraController::dispose()
{
    // Cleared first, so pictures, recordings and the torch are refused from here on. The recorder
    // is told to stop before the camera, but its confirmation is not awaited. A later initialize()
    // can start the camera again.
    m_initialized = false;
    if (m_recorder.recorderState() != QMediaRecorder::StoppedState)
        m_recorder.stop();
    m_recording = false;
    m_camera->stop();
    co_return;
}

QtCameraCapture::QtCameraCapture(QString folder) : m_folder(std::move(folder)) {}

QCoro::Task<QList<CameraDescription>> QtCameraCapture::availableCameras()
{
    QList<CameraDescription> cameras;
    // The list is read anew on each call, so it follows cameras being plugged in and out.
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        cameras << CameraDescription{QString::fromUtf8(device.id()), device.description(),
                                     lensDirection(device.position())};
    co_return cameras;
}

std::unique_ptr<CameraController> QtCameraCapture::createController(const CameraDescription &camera,
                                                                    ResolutionPreset preset, bool enableAudio)
{
    return std::make_unique<QtCameraController>(camera, preset, enableAudio, m_folder);
}

} // namespace platform
