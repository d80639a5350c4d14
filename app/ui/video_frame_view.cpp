/*
 * Paints the latest frame of a video sink. takeFrame only stores a frame and asks for a polish;
 * updatePolish turns it into m_picture, and paint draws that picture. Frames that arrive before
 * the polish replace one another, so only the last is converted. Fill mode, mirroring and radius
 * just repaint the picture already held.
 */
#include "video_frame_view.h"

#include <QPainter>
#include <QPainterPath>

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
    // The sink's current frame is taken at once rather than at its next change; without a sink an
    // invalid frame clears the picture.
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
    m_picture = m_frame.isValid() ? m_frame.toImage() : QImage();
    // Lets go of the frame once its picture is made, rather than holding it until the next one
    // arrives.
    m_frame = {};
    emit frameChanged();
    update();
}

// Needs a picture that isn't null, as it divides by its size; paint checks that first. For a 400 x
// 200 picture in a 200 x 200 item the ratios are 0.5 and 1: Crop takes 1 and overhangs by 100 on
// the left and right, otherwise 0.5 leaves 50 free above and below.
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
        // Together these send x to width - x; the scale alone would draw the picture left of the
        // item.
        painter->translate(width(), 0);
        painter->scale(-1, 1);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(pictureRect(), m_picture);
}
