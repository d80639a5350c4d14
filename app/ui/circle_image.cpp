#include "circle_image.h"

#include <QPainter>
#include <QPainterPath>

#include "foundation/bounded_image.h"

namespace {
// Profile circles are at most a few hundred pixels wide: decoded to cover this, never larger.
constexpr int decodedSide = 512;
} // namespace

CircleImage::CircleImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CircleImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    m_image = QImage();
    if (source.isLocalFile()) {
        m_image = core::readBoundedImage(source.toLocalFile(), QSize(decodedSide, decodedSide));
    }
    emit sourceChanged();
    update();
}

void CircleImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF target = boundingRect();
    QPainterPath circle;
    circle.addEllipse(target);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(circle);
    // Cover the circle: the shorter side of the picture spans it.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF drawn(target.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    painter->drawImage(drawn, m_image);
}
