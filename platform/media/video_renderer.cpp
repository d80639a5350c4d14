/*
 * Turns decoded samples from a stream's first video track into frames for a video sink. A consumer
 * registered on the track's feed converts each accepted sample and posts it through the gate to
 * showFrame, which updates the size, the counter and the sink. The shared pending flag links the
 * two ends: the consumer raises it, and showFrame or detachTrack lowers it.
 */
#include "video_renderer.h"

#include <QVideoFrameFormat>
#include <cstring>
#include <gst/video/video.h>

#include "media/gst_support.h"

namespace media {
namespace {

// Copies an I420 sample into a frame Qt can show.
QVideoFrame toVideoFrame(GstSample *sample)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return {};
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return {};
    QVideoFrame frame(QVideoFrameFormat(QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)),
                                        QVideoFrameFormat::Format_YUV420P));
    if (frame.map(QVideoFrame::WriteOnly)) {
        // Rows are copied one at a time because source and target may pad their lines differently.
        // Chroma planes are rounded up: a 5x3 picture has 3x2 samples in planes 1 and 2.
        for (int plane = 0; plane < 3 && plane < frame.planeCount(); ++plane) {
            const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&source, plane);
            const int width =
                std::min(GST_VIDEO_FRAME_COMP_WIDTH(&source, plane) * GST_VIDEO_FRAME_COMP_PSTRIDE(&source, plane),
                         frame.bytesPerLine(plane));
            const auto *from = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&source, plane));
            uchar *to = frame.bits(plane);
            for (int row = 0; row < rows; ++row)
                memcpy(to + row * frame.bytesPerLine(plane), from + row * GST_VIDEO_FRAME_PLANE_STRIDE(&source, plane),
                       size_t(width));
        }
        frame.unmap();
    }
    gst_video_frame_unmap(&source);
    return frame;
}

} // namespace

VideoRenderer::VideoRenderer(QObject *parent) : QObject(parent), m_gate(std::make_shared<UiGate>(this)) {}

VideoRenderer::~VideoRenderer()
{
    m_gate->close();
    detachTrack();
}

QCoro::Task<void> VideoRenderer::initialize()
{
    if (!m_initialized) {
        m_initialized = true;
        emit initializedChanged();
    }
    co_return;
}

void VideoRenderer::setSrcObject(StreamPtr stream)
{
    if (stream == m_source)
        return;
    detachTrack();
    m_source = std::move(stream);
    const QList<TrackPtr> video = m_source ? m_source->getVideoTracks() : QList<TrackPtr>{};
    if (!video.isEmpty()) {
        m_track = video.first();
        std::shared_ptr<UiGate> gate = m_gate;
        std::shared_ptr<std::atomic<bool>> pending = m_framePending;
        m_consumer = m_track->feed()->addConsumer([this, gate, pending](GstSample *sample) {
            if (pending->exchange(true))
                return; // the UI thread has not taken the previous frame yet
            QVideoFrame frame = toVideoFrame(sample);
            // An empty frame from a failed conversion is posted too, since showFrame is what
            // lowers the flag again.
            gate->post([this, frame] { showFrame(frame); });
        });
    }
    emit sourceChanged();
}

void VideoRenderer::detachTrack()
{
    if (m_track && m_consumer)
        m_track->feed()->removeConsumer(m_consumer);
    m_track.reset();
    m_consumer = 0;
    m_framePending->store(false);
}

void VideoRenderer::showFrame(const QVideoFrame &frame)
{
    // Lowered before the early return; otherwise one invalid frame would block every later one
    // from this track. The track check drops a frame that arrives after the source was cleared.
    m_framePending->store(false);
    if (!m_track || !frame.isValid())
        return;
    m_lastFrame = frame;
    ++m_rendered;
    if (frame.size() != m_size) {
        m_size = frame.size();
        emit videoSizeChanged();
    }
    if (m_sink)
        m_sink->setVideoFrame(frame);
    emit frameRendered();
}

QCoro::Task<void> VideoRenderer::dispose()
{
    // The source goes first, so a frame still on its way finds no track and cannot refill the sink
    // cleared below.
    setSrcObject(nullptr);
    if (m_sink)
        m_sink->setVideoFrame({});
    m_lastFrame = {};
    if (m_initialized) {
        m_initialized = false;
        emit initializedChanged();
    }
    co_return;
}

QVideoSink *VideoRenderer::videoSink()
{
    if (!m_sink) {
        m_sink = new QVideoSink(this);
        // A sink made after frames have already arrived starts with the latest one, so its view
        // need not wait for the next.
        if (m_lastFrame.isValid())
            m_sink->setVideoFrame(m_lastFrame);
    }
    return m_sink;
}

} // namespace media
