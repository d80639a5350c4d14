#include "frame_sources.h"

#include <QFileInfo>
#include <QMediaDevices>
#include <QVideoFrame>
#include <coroutine>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "foundation/failure.h"
#include "foundation/log.h"

namespace platform {

// ---- camera ----------------------------------------------------------------------------------

namespace {
constexpr qint64 cameraStartTimeoutMs = 10'000;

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
        auto wait = std::make_shared<Wait>();
        wait->handle = handle;
        auto resume = [wait] {
            if (wait->resumed)
                return;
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
    void await_resume() const {}
};
} // namespace

CameraFrameSource::CameraFrameSource(CameraFacing facing) : m_facing(facing)
{
    m_session.setVideoSink(&m_sink);
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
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
    if (!m_camera) {
        m_camera = std::make_unique<QCamera>(chooseCamera(m_facing));
        m_session.setCamera(m_camera.get());
    }
    QPointer<QCamera> camera(m_camera.get());
    camera->start();
    co_await CameraStartAwaiter{camera};
    if (!camera)
        co_return;
    if (camera->error() != QCamera::NoError)
        throw Failure(camera->errorString(), QStringLiteral("camera-error"));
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

bool ImageFileFrameSource::reloadIfChanged()
{
    const QFileInfo info(m_path);
    if (!info.isFile())
        return false;
    if (info.lastModified() == m_modified && info.size() == m_size && !m_image.isNull())
        return true;
    QImage image(m_path);
    if (image.isNull())
        return false;
    m_image = image;
    m_modified = info.lastModified();
    m_size = info.size();
    return true;
}

QCoro::Task<> ImageFileFrameSource::start()
{
    if (!reloadIfChanged())
        throw Failure(QStringLiteral("Görüntü dosyası okunamadı"), QStringLiteral("no-image"));
    stop();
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

namespace {
GstFlowReturn onScreenSample(GstAppSink *sink, gpointer source)
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && buffer
        && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const QImage frame(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                           GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB32);
        static_cast<ScreenFrameSource *>(source)->deliverFromStreamingThread(frame.copy());
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

QString popErrorText(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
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
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    const QByteArray description =
        QByteArrayLiteral("ximagesrc name=grab use-damage=false show-pointer=false ! video/x-raw,framerate=")
        + QByteArray::number(m_framesPerSecond)
        + "/1 ! videoconvert ! video/x-raw,format=BGRx ! appsink name=sink max-buffers=1 drop=true sync=false";
    GError *error = nullptr;
    m_pipeline = gst_parse_launch(description.constData(), &error);
    if (error) {
        const QString text = QString::fromUtf8(error->message);
        g_error_free(error);
        stop();
        throw Failure(text, QStringLiteral("no-display"));
    }
    // The display name is set as a property, never spliced into the pipeline's text.
    GstElement *grab = gst_bin_get_by_name(GST_BIN(m_pipeline), "grab");
    g_object_set(grab, "display-name", m_displayName.toUtf8().constData(), nullptr);
    gst_object_unref(grab);
    GstElement *sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onScreenSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_object_unref(sink);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const QString text = popErrorText(m_pipeline);
        stop();
        throw Failure(text, QStringLiteral("no-display"));
    }
    co_return;
}

void ScreenFrameSource::stop()
{
    if (!m_pipeline)
        return;
    // Stopping joins the streaming thread, so no sample arrives after this.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

void ScreenFrameSource::deliverFromStreamingThread(const QImage &frame)
{
    QMetaObject::invokeMethod(this, [this, frame] { emit frameArrived(frame); }, Qt::QueuedConnection);
}

} // namespace platform
