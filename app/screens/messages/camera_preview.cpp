/*
 * Holds the newest frame of the camera it is given: the video sink's signal replaces the image and
 * asks for a repaint, and paint() draws it centred.
 */
#include "camera_preview.h"

#include <QPainter>
#include <QVideoFrame>

#include "camera/camera_capture.h"

CameraPreview::CameraPreview(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFillColor(Qt::black);
}

QObject *CameraPreview::controller() const
{
    return m_controller;
}

void CameraPreview::setController(QObject *controller)
{
    auto *camera = qobject_cast<platform::CameraController *>(controller);
    if (camera == m_controller)
        return;
    // Otherwise frames from the former sink would still overwrite m_frame.
    if (m_controller)
        m_controller->videoSink()->disconnect(this);
    m_controller = camera;
    // Without this the old camera's last frame would stay visible, and hasFrame true, until the
    // new one delivers.
    m_frame = QImage();
    if (camera)
        connect(camera->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            m_frame = frame.toImage();
            emit frameChanged();
            update();
        });
    emit frameChanged();
    update();
    emit controllerChanged();
}

void CameraPreview::paint(QPainter *painter)
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return;
    // The smaller ratio fits both sides: a 1920x1080 frame in a 400x800 item becomes 400x225,
    // starting at y 287.5.
    const qreal scale = std::min(width() / m_frame.width(), height() / m_frame.height());
    const QSizeF shown(m_frame.width() * scale, m_frame.height() * scale);
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_frame);
}
