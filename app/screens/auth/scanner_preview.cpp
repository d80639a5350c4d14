/*
 * Paints the latest frame of a scanner controller it does not own, repainting whenever the
 * controller announces a new one.
 */
#include "scanner_preview.h"

#include <QPainter>

#include "scanner/barcode_scanner.h"

ScannerPreview::ScannerPreview(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFillColor(Qt::black);
}

QObject *ScannerPreview::controller() const
{
    return m_controller;
}

void ScannerPreview::setController(QObject *controller)
{
    // An object of another type becomes null here and clears the picture just as a null controller
    // does.
    auto *scanner = qobject_cast<platform::ScannerController *>(controller);
    if (scanner == m_controller)
        return;
    if (m_controller)
        m_controller->disconnect(this);
    m_controller = scanner;
    if (scanner)
        connect(scanner, &platform::ScannerController::frameChanged, this, [this] { update(); });
    update();
    emit controllerChanged();
}

void ScannerPreview::paint(QPainter *painter)
{
    if (!m_controller)
        return;
    const QImage frame = m_controller->lastFrame();
    if (frame.isNull() || width() <= 0 || height() <= 0)
        return;
    // Cover: the frame's part with the item's aspect ratio, centred.
    const qreal scale = std::max(width() / frame.width(), height() / frame.height());
    // The part of the frame that stays visible, in frame pixels. For an item of 360 by 720 and a
    // frame of 1280 by 720 the scale is 1, so 360 by 720 is shown, starting at x = 460.
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF sourceRect((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2, shown.width(),
                            shown.height());
    painter->drawImage(QRectF(0, 0, width(), height()), frame, sourceRect);
}
