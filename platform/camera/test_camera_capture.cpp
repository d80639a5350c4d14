/*
 * Simulates cameras: a scheduler timer redraws a test pattern into the video sink, a still saves
 * that same pattern, and a stop encodes a fresh clip with GStreamer. The clip is not a capture of
 * the preview; just its length comes from the recording, measured on the scheduler and clamped.
 * Controller methods are coroutines guarded by the initialized, starting, recording, stopping and
 * disposed flags, which they set before suspending and check again after resuming. GStreamer
 * reports from its own threads, so the end of a clip is queued over to the waiting coroutine's
 * side.
 */
#include "test_camera_capture.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <gst/gst.h>

#include "foundation/failure.h"
#include "foundation/signal_wait.h"

namespace platform {

namespace {
constexpr int patternWidth = 1280;
constexpr int patternHeight = 720;
constexpr qint64 frameIntervalMs = 100;
// Upper bound on the wait for one clip; past it writeTestClip() gives up with "encoder-timeout".
constexpr qint64 clipLimitMs = 30'000;

// The bus of a clip's pipeline: the end or the first error, handed to the UI thread.
class ClipBus : public QObject
{
public:
    bool finished = false;
    QString error;
    std::function<void()> notify;
};

// Data owned by the bus handler. It holds the ClipBus weakly, so a message that finds it gone does
// nothing.
struct ClipBusLink
{
    QPointer<ClipBus> bus;
};

// Runs on whichever GStreamer thread posts the message, so it does not touch the ClipBus fields
// itself; it queues a call that sets them on the ClipBus's own thread. Messages other than
// end-of-stream and error are discarded.
GstBusSyncReply onClipMessage(GstBus *, GstMessage *message, gpointer data)
{
    auto *link = static_cast<ClipBusLink *>(data);
    QString error;
    bool ended = false;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        ended = true;
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *gerror = nullptr;
        gst_message_parse_error(message, &gerror, nullptr);
        error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("GStreamer hatası");
        if (gerror)
            g_error_free(gerror);
        ended = true;
    }
    if (ended) {
        QPointer<ClipBus> bus = link->bus;
        if (bus)
            QMetaObject::invokeMethod(
                bus.data(),
                [bus, error] {
                    // The first ending wins: an end-of-stream that follows an error finds finished
                    // set and cannot replace the error text. The fields are filled before notify,
                    // because the waiter's check reads them.
                    if (!bus || bus->finished)
                        return;
                    bus->finished = true;
                    bus->error = error;
                    if (bus->notify)
                        bus->notify();
                },
                Qt::QueuedConnection);
    }
    // A sync handler that answers GST_BUS_DROP keeps the message's reference and has to release
    // it, or every message would leak.
    gst_message_unref(message);
    return GST_BUS_DROP;
}
} // namespace

// The parameters are taken by value because the coroutine suspends and a reference could outlive
// the caller's string.
QCoro::Task<> writeTestClip(QString path, qint64 lengthMs, bool withAudio)
{
    // Always through gst_init, which returns once GStreamer is up with its registry: a start-up
    // running on another thread counts as initialised while it still builds the registry, and
    // elements looked up meanwhile are missing.
    gst_init(nullptr, nullptr);
    constexpr int framesPerSecond = 10;
    constexpr int samplesPerBuffer = 960; // 20 ms at 48 kHz
    // At 10 frames a second, 1000 ms gives 10 frames and 50 audio buffers of 20 ms, so both tracks
    // end together. The lower bound of 1 keeps a length under 100 ms from asking for zero frames.
    const qint64 frames = std::max<qint64>(1, lengthMs * framesPerSecond / 1000);
    const qint64 audioBuffers = std::max<qint64>(1, lengthMs / 20);
    // The element names matter: "mux." in the audio branch links into the same webmmux, and "sink"
    // is looked up below to set the path.
    QByteArray description = "videotestsrc num-buffers=" + QByteArray::number(frames)
        + " pattern=ball ! video/x-raw,width=320,height=240,framerate=" + QByteArray::number(framesPerSecond)
        + "/1 ! videoconvert ! vp8enc deadline=1 ! queue ! webmmux name=mux ! filesink name=sink";
    if (withAudio)
        description += " audiotestsrc num-buffers=" + QByteArray::number(audioBuffers)
            + " samplesperbuffer=" + QByteArray::number(samplesPerBuffer)
            + " ! audio/x-raw,rate=48000,channels=1 ! audioconvert ! opusenc ! queue ! mux.";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.constData(), &error);
    // gst_parse_launch can report an error and still return a partly built pipeline, so both the
    // error and the pipeline need releasing here.
    if (error) {
        const QString text = QString::fromUtf8(error->message);
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        throw Failure(text, QStringLiteral("no-encoder"));
    }
    // The path is a property, never part of the pipeline's text.
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_object_set(sink, "location", path.toUtf8().constData(), nullptr);
    // gst_bin_get_by_name returned a new reference; the pipeline keeps its own.
    gst_object_unref(sink);

    auto bus = std::make_unique<ClipBus>();
    ClipBus *busObject = bus.get();
    GstBus *gstBus = gst_element_get_bus(pipeline);
    // The link belongs to the handler from here on; the deleter runs when release() replaces the
    // handler with null.
    gst_bus_set_sync_handler(gstBus, onClipMessage, new ClipBusLink{busObject},
                             [](gpointer data) { delete static_cast<ClipBusLink *>(data); });
    // Every way out after this point has to call it once. The order counts: the handler and its
    // link may go away only after the streaming threads have stopped.
    auto release = [pipeline, gstBus] {
        // Stopping joins the streaming threads: no message comes after this.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_bus_set_sync_handler(gstBus, nullptr, nullptr, nullptr);
        gst_object_unref(gstBus);
        gst_object_unref(pipeline);
    };
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        release();
        throw Failure(QStringLiteral("Test videosu başlatılamadı"), QStringLiteral("no-encoder"));
    }
    const WaitUntil waiting{busObject, [busObject] { return busObject->finished; },
                            [busObject](QObject *, const std::function<void()> &check) { busObject->notify = check; },
                            clipLimitMs};
    co_await waiting;
    // The outcome is copied before the pipeline is torn down. A false value here means the wait
    // ran out, which is told apart from an encoder error below.
    const bool finished = busObject->finished;
    const QString failure = busObject->error;
    release();
    if (!finished)
        throw Failure(QStringLiteral("Test videosu zamanında bitmedi"), QStringLiteral("encoder-timeout"));
    if (!failure.isEmpty())
        throw Failure(failure, QStringLiteral("encoder-error"));
    // Checked after release(), since going to the NULL state is what closes the file.
    if (QFileInfo(path).size() <= 0)
        throw Failure(QStringLiteral("Video dosyası yazılmadı"), QStringLiteral("no-file"));
}

TestCameraController::TestCameraController(CameraDescription camera, bool enableAudio, TestCameraOptions options,
                                           QString folder)
    : m_description(std::move(camera)), m_audio(enableAudio), m_options(std::move(options)), m_folder(std::move(folder))
{
}

TestCameraController::~TestCameraController()
{
    // The timer callback captures this, and the controller may be destroyed without dispose().
    if (m_frameTimer)
        m_frameTimer->cancel();
}

// Draws the picture for the current m_frameNumber, so the preview and a still taken between two
// ticks show the same image.
QImage TestCameraController::pattern() const
{
    QImage image(patternWidth, patternHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // Rounded up so the bars cover the full width: 1280 / 7 + 1 is 183, and seven bars reach 1281.
    // With 182 they would end at 1274 and leave unpainted pixels, as the image is not cleared
    // first.
    const int barWidth = patternWidth / 7 + 1;
    for (int i = 0; i < 7; ++i)
        painter.fillRect(i * barWidth, 0, barWidth, patternHeight * 2 / 3, bars[i]);
    painter.fillRect(0, patternHeight * 2 / 3, patternWidth, patternHeight / 3, QColor(0x20, 0x20, 0x20));
    // A moving block shows that the picture is live.
    const int x = (m_frameNumber * 24) % patternWidth;
    painter.fillRect(x, patternHeight * 2 / 3 + 20, 80, 80, Qt::white);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(QRect(0, patternHeight * 2 / 3 + 110, patternWidth, 100), Qt::AlignCenter, m_description.name);
    return image;
}

void TestCameraController::requireInitialized() const
{
    if (!m_initialized)
        throw Failure(QStringLiteral("Kamera hazır değil"), QStringLiteral("not-initialized"));
}

// Disposal is final, so it is tested before the configured failure. The first frame is shown at
// once; the timer then advances the pattern every 100 ms.
QCoro::Task<> TestCameraController::initialize()
{
    if (m_disposed)
        throw Failure(QStringLiteral("Kamera kapatıldı"), QStringLiteral("disposed"));
    if (m_options.initializeFailure)
        throw Failure(*m_options.initializeFailure, QStringLiteral("camera-error"));
    m_initialized = true;
    videoSink()->setVideoFrame(videoFrameFromImage(pattern()));
    m_frameTimer = core::scheduler().periodic(frameIntervalMs, this, [this](core::Timer &) {
        ++m_frameNumber;
        videoSink()->setVideoFrame(videoFrameFromImage(pattern()));
    });
    co_return;
}

QCoro::Task<QString> TestCameraController::takePicture()
{
    requireInitialized();
    const QString path = newCaptureFile(m_folder, QStringLiteral("IMG_"), QStringLiteral(".jpg"));
    if (!pattern().save(path, "JPG", 90))
        throw Failure(QStringLiteral("Fotoğraf yazılamadı: ") + path, QStringLiteral("no-file"));
    co_return path;
}

QCoro::Task<> TestCameraController::startVideoRecording()
{
    requireInitialized();
    if (m_recording || m_starting || m_stopping)
        throw Failure(QStringLiteral("Video kaydı zaten sürüyor"), QStringLiteral("recording-busy"));
    // The controller can be destroyed during the sleep, so self is tested before any member is
    // touched again. m_starting holds the place meanwhile, making a second start fail as busy.
    QPointer<TestCameraController> self(this);
    m_starting = true;
    co_await core::sleep(m_options.startConfirmationDelayMs);
    if (!self)
        throw Failure(QStringLiteral("Kamera kapatıldı"), QStringLiteral("disposed"));
    m_starting = false;
    // dispose() may have run during the delay; without this test a closed camera would be marked
    // as recording.
    if (m_disposed)
        throw Failure(QStringLiteral("Kamera kapatıldı"), QStringLiteral("disposed"));
    m_recording = true;
    // Taken after the confirmation, so the start delay does not count towards the clip's length.
    m_recordingStartedMs = core::scheduler().nowMs();
}

QCoro::Task<QString> TestCameraController::stopVideoRecording()
{
    if (!m_recording)
        throw Failure(QStringLiteral("Süren bir video kaydı yok"), QStringLiteral("not-recording"));
    if (m_stopping)
        throw Failure(QStringLiteral("Video kaydı zaten durduruluyor"), QStringLiteral("recording-busy"));
    QPointer<TestCameraController> self(this);
    m_stopping = true;
    // With the default limits a 300 ms recording gives a 1000 ms clip and a 10 s one gives 4000
    // ms. std::clamp requires minimumClipMs not to exceed maximumClipMs.
    const qint64 length =
        std::clamp(core::scheduler().nowMs() - m_recordingStartedMs, m_options.minimumClipMs, m_options.maximumClipMs);
    const QString path = newCaptureFile(m_folder, QStringLiteral("VID_"), QStringLiteral(".webm"));
    // The exception is kept rather than passed straight on, so that self is checked and m_stopping
    // cleared on success and failure alike.
    std::exception_ptr failure;
    try {
        co_await writeTestClip(path, length, m_audio);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw Failure(QStringLiteral("Kamera kapatıldı"), QStringLiteral("disposed"));
    m_stopping = false;
    if (failure)
        std::rethrow_exception(failure);
    // Reached only when the clip was written. After a failure m_recording stays set, so stopping
    // can be tried again.
    m_recording = false;
    co_return path;
}

QCoro::Task<> TestCameraController::setFlashMode(FlashMode mode)
{
    requireInitialized();
    // Torch is the one mode that depends on the options; the others are simply stored for
    // flashMode() to report.
    if (mode == FlashMode::torch && !m_options.torchSupported)
        throw Failure(QStringLiteral("Bu kamerada fener yok"), QStringLiteral("no-torch"));
    m_flashMode = mode;
    co_return;
}

QCoro::Task<> TestCameraController::dispose()
{
    // Makes a later initialize() fail, and also a start that is still waiting for its
    // confirmation.
    m_disposed = true;
    m_initialized = false;
    m_recording = false;
    if (m_frameTimer)
        m_frameTimer->cancel();
    co_return;
}

TestCameraCapture::TestCameraCapture(TestCameraOptions options, QString folder)
    : m_options(std::move(options)), m_folder(std::move(folder))
{
}

QCoro::Task<QList<CameraDescription>> TestCameraCapture::availableCameras()
{
    QList<CameraDescription> cameras;
    // Three cameras come out as back, front and external, numbered from 1; a count of zero gives
    // an empty list.
    for (int i = 0; i < m_options.cameraCount; ++i)
        cameras << CameraDescription{QStringLiteral("test-camera-%1").arg(i + 1),
                                     QStringLiteral("Test Kamera %1").arg(i + 1),
                                     i == 0       ? QStringLiteral("back")
                                         : i == 1 ? QStringLiteral("front")
                                                  : QStringLiteral("external")};
    co_return cameras;
}

std::unique_ptr<CameraController> TestCameraCapture::createController(const CameraDescription &camera,
                                                                      ResolutionPreset preset, bool enableAudio)
{
    // The controller gets its own copy of the options, so changes made through options() reach
    // only controllers created afterwards.
    auto controller = std::make_unique<TestCameraController>(camera, enableAudio, m_options, m_folder);
    made << controller.get();
    // Kept at the same index as the controller in made. The preset is just recorded; the pattern
    // keeps its size.
    presets << preset;
    return controller;
}

} // namespace platform
