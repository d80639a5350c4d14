/*
 * Paints the latest frame of a video sink as an item, scaled, optionally mirrored and with rounded
 * corners. Work is split in three: takeFrame only stores the frame and asks for a polish,
 * updatePolish converts it to an image, and paint draws that image. Frames that arrive between two
 * polishes replace each other, so only the last is converted. The waiting flag stays set while the
 * view is hidden.
 */
#include "media/view/video_frame_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

uchar clampedByte(int value)
{
    return uchar(std::clamp(value, 0, 255));
}

// A mapped planar 4:2:0 frame (BT.601, limited range) as RGB, on the CPU.
QImage fromYuv420(const QVideoFrame &frame)
{
    QImage image(frame.width(), frame.height(), QImage::Format_RGB32);
    const uchar *yPlane = frame.bits(0);
    const uchar *uPlane = frame.bits(1);
    const uchar *vPlane = frame.bits(2);
    for (int row = 0; row < frame.height(); ++row) {
        const uchar *y = yPlane + row * frame.bytesPerLine(0);
        const uchar *u = uPlane + (row / 2) * frame.bytesPerLine(1);
        const uchar *v = vPlane + (row / 2) * frame.bytesPerLine(2);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int column = 0; column < frame.width(); ++column) {
            // Fixed-point arithmetic with factors scaled by 256; adding 128 rounds before the
            // shift. With neutral chroma (128), luma 235 gives 298 * 219 + 128 = 65390, and >> 8
            // makes 255. Luma 255 would give 278 and luma 0 would give -19, hence the clamping.
            const int luma = 298 * (y[column] - 16);
            // Two neighbouring columns, like two neighbouring rows, share one chroma sample:
            // columns 6 and 7 both read index 3.
            const int blue = u[column / 2] - 128;
            const int red = v[column / 2] - 128;
            out[column] = qRgb(clampedByte((luma + 409 * red + 128) >> 8),
                               clampedByte((luma - 100 * blue - 208 * red + 128) >> 8),
                               clampedByte((luma + 516 * blue + 128) >> 8));
        }
    }
    return image;
}

// The frame as a picture. RGB frames and the calls' 4:2:0 frames are copied on the CPU: Qt's own
// conversion (QVideoFrame::toImage) opens an OpenGL context for it, which on a machine without a
// GPU loads Mesa's software rasteriser (tens of MB) that the software scene graph avoids.
QImage pictureOf(QVideoFrame frame)
{
    QImage picture;
    if (frame.map(QVideoFrame::ReadOnly)) {
        const QImage::Format rgb = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
        // The QImage only wraps the mapped memory, so the deep copy must be made before unmap.
        if (rgb != QImage::Format_Invalid)
            picture = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), rgb).copy();
        else if (frame.pixelFormat() == QVideoFrameFormat::Format_YUV420P)
            picture = fromYuv420(frame);
        frame.unmap();
    }
    // Reached without a picture when mapping failed or the format is neither of the two above; Qt
    // then converts the frame.
    return picture.isNull() ? frame.toImage() : picture;
}

} // namespace

VideoFrameView::VideoFrameView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFillColor(Qt::black);
    setFlag(ItemHasContents);
    // A hidden view keeps only the latest frame; it turns it into a picture once shown again.
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (m_frameWaiting && isVisible())
            polish();
    });
}

void VideoFrameView::setVideoSink(QVideoSink *sink)
{
    if (sink == m_sink)
        return;
    if (m_sink)
        m_sink->disconnect(this);
    m_sink = sink;
    if (m_sink)
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameView::takeFrame);
    // Takes over what the new sink already shows, without waiting for its next frame. A null sink
    // delivers an empty frame, which clears the picture.
    takeFrame(m_sink ? m_sink->videoFrame() : QVideoFrame());
    emit videoSinkChanged();
}

void VideoFrameView::setFillMode(FillMode mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    update();
    emit fillModeChanged();
}

void VideoFrameView::setMirrored(bool mirrored)
{
    if (mirrored == m_mirrored)
        return;
    m_mirrored = mirrored;
    update();
    emit mirroredChanged();
}

void VideoFrameView::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

void VideoFrameView::takeFrame(const QVideoFrame &frame)
{
    m_frame = frame;
    m_frameWaiting = true;
    if (isVisible())
        polish();
}

void VideoFrameView::updatePolish()
{
    if (!m_frameWaiting || !isVisible())
        return;
    m_frameWaiting = false;
    m_picture = m_frame.isValid() ? pictureOf(m_frame) : QImage();
    // Drops the view's hold on the frame, as the picture is now a copy of its own.
    m_frame = {};
    emit frameChanged();
    update();
}

// Centres the picture at one scale for both axes. A 400x200 picture in a 200x200 view has ratios
// 0.5 and 1: Crop takes 1 and starts at x = -100, cutting both sides, while otherwise 0.5 gives
// 200x100 at y = 50. The picture must not be null, since its size is the divisor; paint checks
// that first.
QRectF VideoFrameView::pictureRect() const
{
    const qreal across = width() / m_picture.width();
    const qreal down = height() / m_picture.height();
    const qreal scale = m_fillMode == FillMode::Crop ? std::max(across, down) : std::min(across, down);
    const QSizeF shown(m_picture.width() * scale, m_picture.height() * scale);
    return {(width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height()};
}

void VideoFrameView::paint(QPainter *painter)
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
        painter->setClipPath(rounded);
    }
    if (m_mirrored) {
        // Together these map x to width - x, so the picture flips within the item. Scaling alone
        // would draw it left of the visible area.
        painter->translate(width(), 0);
        painter->scale(-1, 1);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(pictureRect(), m_picture);
}
