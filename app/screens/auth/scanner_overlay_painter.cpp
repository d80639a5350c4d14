#include "scanner_overlay_painter.h"

#include <QPainter>

ScannerOverlayPainter::ScannerOverlayPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ScannerOverlayPainter::paint(QPainter *painter)
{
    paintOverlay(*painter, size());
}

QRectF ScannerOverlayPainter::window(const QSizeF &area)
{
    const qreal half = windowSide / 2;
    return QRectF(area.width() / 2 - half, area.height() / 2 - half, windowSide, windowSide);
}

QPainterPath ScannerOverlayPainter::mask(const QSizeF &area)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(QPointF(0, 0), area));
    path.addEllipse(window(area));
    return path;
}

QList<QPainterPath> ScannerOverlayPainter::cornerBars(const QSizeF &area)
{
    const QRectF square = window(area);
    const qreal l = square.left(), r = square.right(), t = square.top(), b = square.bottom();
    const qreal n = barLength, w = barThickness;
    const QList<QRectF> rects{
        {l, t, w, n},         {l, t, n, w},         // top left
        {r - w, t, w, n},     {r - n, t, n, w},     // top right
        {l, b - n, w, n},     {l, b - w, n, w},     // bottom left
        {r - w, b - n, w, n}, {r - n, b - w, n, w}, // bottom right
    };
    QList<QPainterPath> bars;
    for (const QRectF &rect : rects) {
        QPainterPath bar;
        bar.addRect(rect); // a closed path
        bars << bar;
    }
    return bars;
}

void ScannerOverlayPainter::paintOverlay(QPainter &painter, const QSizeF &area)
{
    // This item paints into a layer of its own above the camera picture, where erasing with
    // destination-out would find nothing to erase. Over the screen's black background a plain
    // 72 % black fill gives the same picture: the camera shows at 28 % outside the circle.
    painter.fillPath(mask(area), QColor::fromRgbF(0, 0, 0, 0.72));
    for (const QPainterPath &bar : cornerBars(area))
        painter.fillPath(bar, Qt::white);
}
