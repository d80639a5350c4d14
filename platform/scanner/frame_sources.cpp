/*
 * Feeds pictures to a scanner from a camera, an image file or an X screen, each through the same
 * start(), stop() and frameArrived signal. A start that cannot work throws Failure with a short
 * code. Camera frames come through a video sink, file pictures from a periodic timer, and screen
 * pictures from a GStreamer pipeline whose callbacks run on other threads. Those callbacks reach
 * the source through a Link, which queues work onto the source's thread and is closed before its
 * pipeline is taken down. A pipeline whose streaming thread hangs in a broken X connection is set
 * aside instead of stopped.
 */
#include "frame_sources.h"

#include <QFileInfo>
#include <QMediaDevices>
#include <QVideoFrame>
#include <atomic>
#include <coroutine>
#include <mutex>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "foundation/failure.h"
#include "foundation/log.h"
#include "scanner/x_connection_loss.h"

namespace platform {

// ---- camera ----------------------------------------------------------------------------------

namespace {
constexpr qint64 cameraStartTimeoutMs = 10'000;

// Falls back to the system's default when no device reports the wanted position. With no camera at
// all the result is a null device, so start() checks the device list first.
QCameraDevice chooseCamera(CameraFacing facing)
{
    const QCameraDevice::Position wanted =
        facing == CameraFacing::back ? QCameraDevice::BackFace : QCameraDevice::FrontFace;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        if (device.position() == wanted)
            return device;
    return QMediaDevices::defaultVideoInput();
}

// Resumes once the camera is active, has failed, or the start has taken too long.
struct CameraStartAwaiter
{
    QCamera *camera;

    // A camera that became active or failed inside start() has already sent its signal; suspending
    // then would wait for the timeout.
    bool await_ready() const { return camera->isActive() || camera->error() != QCamera::NoError; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        struct Wait
        {
            std::coroutine_handle<> handle;
            QList<QMetaObject::Connection> connections;
            core::TimerPtr timer;
            bool resumed = false;
        };
        // Shared by the two signal handlers and the timer, since the awaiter cannot know which of
        // them comes first.
        auto wait = std::make_shared<Wait>();
        wait->handle = handle;
        auto resume = [wait] {
            if (wait->resumed)
                return;
            // Set before anything else: the resumed coroutine may cause further camera signals
            // within this same call, and a coroutine handle must not be resumed twice for one
            // wait.
            wait->resumed = true;
            for (const auto &connection : std::as_const(wait->connections))
                QObject::disconnect(connection);
            if (wait->timer)
                wait->timer->cancel();
            wait->handle.resume();
        };
        wait->connections << QObject::connect(camera, &QCamera::activeChanged, camera, resume)
                          << QObject::connect(camera, &QCamera::errorOccurred, camera, resume);
        wait->timer = core::scheduler().singleShot(cameraStartTimeoutMs, camera, resume);
    }
    // Carries no result: after a signal or a timeout alike, start() reads the outcome from the
    // camera itself.
    void await_resume() const {}
};
} // namespace

CameraFrameSource::CameraFrameSource(CameraFacing facing) : m_facing(facing)
{
    m_session.setVideoSink(&m_sink);
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        // A frame that cannot be converted gives a null image; it is dropped here, so listeners
        // get real pictures.
        const QImage image = frame.toImage();
        if (!image.isNull())
            emit frameArrived(image);
    });
}

CameraFrameSource::~CameraFrameSource()
{
    stop();
}

QCoro::Task<> CameraFrameSource::start()
{
    if (QMediaDevices::videoInputs().isEmpty())
        throw Failure(QStringLiteral("Kamera bulunamadı"), QStringLiteral("no-camera"));
    // The device is chosen at the first start and kept: stop() leaves the camera object in place,
    // and a later start reuses it.
    if (!m_camera) {
        m_camera = std::make_unique<QCamera>(chooseCamera(m_facing));
        m_session.setCamera(m_camera.get());
    }
    // The source may be destroyed during the wait, and its camera with it. After the co_await the
    // code therefore touches this local guard and no member.
    QPointer<QCamera> camera(m_camera.get());
    camera->start();
    co_await CameraStartAwaiter{camera};
    if (!camera)
        co_return;
    if (camera->error() != QCamera::NoError)
        throw Failure(camera->errorString(), QStringLiteral("camera-error"));
    // Neither active nor in error after the wait, as when the ten seconds ran out.
    if (!camera->isActive())
        throw Failure(QStringLiteral("Kamera açılamadı"), QStringLiteral("camera-timeout"));
}

void CameraFrameSource::stop()
{
    if (m_camera)
        m_camera->stop();
}

QCoro::Task<> CameraFrameSource::setTorch(bool on)
{
    if (!m_camera || !m_camera->isTorchModeSupported(QCamera::TorchOn))
        throw Failure(QStringLiteral("Bu kamerada fener yok"), QStringLiteral("no-torch"));
    m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    // Makes the function a coroutine, so the Failure above travels in the task to whoever awaits
    // it.
    co_return;
}

// ---- image file ------------------------------------------------------------------------------

ImageFileFrameSource::ImageFileFrameSource(QString path, qint64 intervalMs)
    : m_path(std::move(path)), m_intervalMs(intervalMs)
{
}

ImageFileFrameSource::~ImageFileFrameSource()
{
    stop();
}

// Returns true when m_image holds the file's current picture. On false the previous picture, time
// and size stay as they were.
bool ImageFileFrameSource::reloadIfChanged()
{
    const QFileInfo info(m_path);
    if (!info.isFile())
        return false;
    if (info.lastModified() == m_modified && info.size() == m_size && !m_image.isNull())
        return true;
    QImage image(m_path);
    // A file caught half written fails to decode. Its time and size are not recorded, so the next
    // tick tries again.
    if (image.isNull())
        return false;
    m_image = image;
    // The time was read before decoding and is cached in info. If the file is rewritten during the
    // decoding, the recorded time is the older one and the next tick reloads.
    m_modified = info.lastModified();
    m_size = info.size();
    return true;
}

QCoro::Task<> ImageFileFrameSource::start()
{
    // Loading must succeed once before the timer starts: from then on m_image is never null when a
    // tick emits it.
    if (!reloadIfChanged())
        throw Failure(QStringLiteral("Görüntü dosyası okunamadı"), QStringLiteral("no-image"));
    stop();
    // Each tick emits, changed or not: at the default 200 ms that is about five frames a second.
    m_timer = core::scheduler().periodic(m_intervalMs, this, [this](core::Timer &) {
        reloadIfChanged(); // a file that went away keeps showing its last picture
        emit frameArrived(m_image);
    });
    co_return;
}

void ImageFileFrameSource::stop()
{
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

// ---- X screen --------------------------------------------------------------------------------

class ScreenFrameSource::Link : public std::enable_shared_from_this<Link>
{
public:
    explicit Link(ScreenFrameSource *source) : m_source(source) {}

    // Runs work on the source's thread, unless this link is closed or no longer the source's own
    // by the time it gets there.
    void post(std::function<void(ScreenFrameSource &)> work)
    {
        // Held until the work is queued. close() takes the same mutex, so a source being destroyed
        // waits here and m_source stays valid for invokeMethod.
        std::lock_guard lock(m_mutex);
        if (!m_source)
            return;
        QMetaObject::invokeMethod(
            m_source,
            [source = m_source, link = shared_from_this(), work = std::move(work)] {
                // Work queued before a stop may run after it, even after a restart. By then m_link
                // is null or another link, so the work is dropped.
                if (source->m_link == link)
                    work(*source);
            },
            Qt::QueuedConnection);
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_source = nullptr;
    }

    // Set on the streaming thread when its X connection broke: that thread never returns, so the
    // pipeline must not be stopped (stopping joins it).
    std::atomic<bool> streamingThreadStuck = false;

private:
    std::mutex m_mutex;
    ScreenFrameSource *m_source;
};

namespace {
using Link = ScreenFrameSource::Link;

// GStreamer's callbacks each hold a reference to the link as their data.
Link *linkOf(gpointer data)
{
    return static_cast<std::shared_ptr<Link> *>(data)->get();
}
gpointer newLinkReference(const std::shared_ptr<Link> &link)
{
    // Each registration owns its own heap copy, released by dropLinkReference when GStreamer lets
    // go of the callback. The link can thus outlive the source's m_link.
    return new std::shared_ptr<Link>(link);
}
void dropLinkReference(gpointer data)
{
    delete static_cast<std::shared_ptr<Link> *>(data);
}

// Pipelines whose streaming thread is stuck in a broken X connection: never stopped nor freed.
QList<GstElement *> &abandonedPipelines()
{
    // Holds plain pointers: destroying the list at exit releases no pipeline.
    static QList<GstElement *> pipelines;
    return pipelines;
}

// Runs on the streaming thread, so it touches the source only through the link.
GstFlowReturn onScreenSample(GstAppSink *sink, gpointer data)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && buffer
        && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The first QImage merely wraps the mapped buffer, hence the deep copy before unmapping.
        // BGRx bytes match Format_RGB32 on little-endian machines; a row 1920 pixels wide takes
        // 7680 bytes, and the stride covers any padding.
        const QImage frame = QImage(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                    GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB32)
                                 .copy();
        gst_buffer_unmap(buffer, &map);
        linkOf(data)->post([frame](ScreenFrameSource &source) { emit source.frameArrived(frame); });
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

QString elementName(GstMessage *message)
{
    gchar *name = GST_MESSAGE_SRC(message) ? gst_object_get_name(GST_MESSAGE_SRC(message)) : nullptr;
    const QString text = name ? QString::fromUtf8(name) : QStringLiteral("?");
    g_free(name);
    return text;
}

// Errors and warnings posted after start, read on whichever thread posts them.
GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    Link *link = linkOf(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_WARNING: {
        const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        GError *error = nullptr;
        gchar *debug = nullptr;
        if (isError)
            gst_message_parse_error(message, &error, &debug);
        else
            gst_message_parse_warning(message, &error, &debug);
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("?");
        const QString detail =
            debug ? QString::fromUtf8(debug).replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString();
        g_clear_error(&error);
        g_free(debug);
        link->post([element = elementName(message), text, detail, isError](ScreenFrameSource &source) {
            source.onPipelineMessage(element, text, detail, isError);
        });
        // An error stays on the bus too: a start that fails reads it from there.
        return isError ? GST_BUS_PASS : GST_BUS_DROP;
    }
    case GST_MESSAGE_EOS:
        // A live screen has no natural end, so the end of the stream is passed on as an error and
        // stops the source.
        link->post([element = elementName(message)](ScreenFrameSource &source) {
            source.onPipelineMessage(element, QStringLiteral("the stream ended"), QString(), true);
        });
        return GST_BUS_DROP;
    case GST_MESSAGE_STREAM_STATUS: {
        // Posted by the streaming thread itself as it enters and leaves the grabbing loop.
        GstStreamStatusType type;
        GstElement *owner = nullptr;
        gst_message_parse_stream_status(message, &type, &owner);
        if (type == GST_STREAM_STATUS_TYPE_ENTER) {
            // The handler is thread-local, and a sync bus handler runs on the posting thread, so
            // this registers it for the streaming thread itself.
            setXConnectionLossHandlerForThisThread([link = link->shared_from_this()] {
                // Set before posting: onDisplayLost() leads to stop(), which must already see the
                // flag, or it would join a thread that never returns.
                link->streamingThreadStuck = true;
                link->post([](ScreenFrameSource &source) { source.onDisplayLost(); });
            });
        } else if (type == GST_STREAM_STATUS_TYPE_LEAVE) {
            clearXConnectionLossHandlerForThisThread();
        }
        return GST_BUS_DROP;
    }
    default:
        // Nobody reads the bus: what is not handled here would only pile up.
        return GST_BUS_DROP;
    }
}

QString popErrorText(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    // Does not wait, and discards other messages queued ahead of the error. With no error on the
    // bus the general text is returned.
    GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    QString text = QStringLiteral("ekran açılamadı");
    if (message) {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        if (error) {
            text = QString::fromUtf8(error->message);
            g_error_free(error);
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return text;
}

} // namespace

ScreenFrameSource::ScreenFrameSource(QString displayName, int framesPerSecond)
    : m_displayName(std::move(displayName)), m_framesPerSecond(framesPerSecond)
{
}

ScreenFrameSource::~ScreenFrameSource()
{
    stop();
}

QCoro::Task<> ScreenFrameSource::start()
{
    if (m_displayName.isEmpty())
        throw Failure(QStringLiteral("Ekran bulunamadı"), QStringLiteral("no-display"));
    stop();
    // Always through gst_init, which returns once GStreamer is up with its registry: a start-up
    // running on another thread counts as initialised while it still builds the registry, and
    // elements looked up meanwhile are missing.
    gst_init(nullptr, nullptr);
    // With 4 frames a second the caps read "framerate=4/1". The sink keeps one buffer and drops
    // older ones, so a slow reader gets the newest picture, not a backlog.
    const QByteArray description =
        QByteArrayLiteral("ximagesrc name=grab use-damage=false show-pointer=false ! video/x-raw,framerate=")
        + QByteArray::number(m_framesPerSecond)
        + "/1 ! videoconvert ! video/x-raw,format=BGRx ! appsink name=sink max-buffers=1 drop=true sync=false";
    GError *error = nullptr;
    m_pipeline = gst_parse_launch(description.constData(), &error);
    // The parser can report an error and still return a pipeline; stop() releases whatever it
    // made.
    if (error) {
        const QString text = QString::fromUtf8(error->message);
        g_error_free(error);
        stop();
        throw Failure(text, QStringLiteral("no-display"));
    }
    // Must exist before the callbacks are registered, and they before PLAYING, when the streaming
    // thread may start calling them.
    m_link = std::make_shared<Link>(this);
    // The display name is set as a property, never spliced into the pipeline's text.
    GstElement *grab = gst_bin_get_by_name(GST_BIN(m_pipeline), "grab");
    g_object_set(grab, "display-name", m_displayName.toUtf8().constData(), nullptr);
    gst_object_unref(grab);
    // The callbacks hold the link, not the source: an old pipeline's last words reach nobody.
    GstElement *sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onScreenSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, newLinkReference(m_link), dropLinkReference);
    gst_object_unref(sink);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, newLinkReference(m_link), dropLinkReference);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // Read before stop() frees the pipeline. stop() also retires the link, so the same error
        // queued by onBusMessage is dropped and the caller learns of it once, through the
        // exception.
        const QString text = popErrorText(m_pipeline);
        stop();
        throw Failure(text, QStringLiteral("no-display"));
    }
    co_return;
}

void ScreenFrameSource::stop()
{
    if (m_link)
        m_link->close();
    // The local copy keeps the stuck flag readable after the member is cleared.
    const std::shared_ptr<Link> link = std::exchange(m_link, nullptr);
    if (!m_pipeline)
        return;
    GstElement *pipeline = std::exchange(m_pipeline, nullptr);
    if (link && link->streamingThreadStuck) {
        abandonedPipelines() << pipeline;
        return;
    }
    // Stopping joins the streaming thread, so no sample arrives after this.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

void ScreenFrameSource::onPipelineMessage(const QString &element, const QString &text, const QString &detail,
                                          bool isError)
{
    core::log((isError ? QStringLiteral("❌ Screen capture error from ")
                       : QStringLiteral("⚠️ Screen capture warning from "))
              + element + QStringLiteral(": ") + text
              + (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + ')'));
    // A warning is logged and the capture goes on.
    if (isError)
        failWith(text);
}

void ScreenFrameSource::onDisplayLost()
{
    const QString text = QStringLiteral("Ekran bağlantısı koptu (%1)").arg(m_displayName);
    core::log(QStringLiteral("❌ Screen capture error: ") + text);
    failWith(text);
}

void ScreenFrameSource::failWith(const QString &message)
{
    // Stops first, so a listener to failed() finds the source idle and may start it again at once.
    stop();
    emit failed(message);
}

} // namespace platform
