#pragma once
#include <QImage>
#include <QQuickItem>
#include <QRect>
#include <cmath>

// What a video view shows in a grabbed window: whether its picture varies (a view that draws
// nothing is one flat colour) and whether two grabs of it differ (the picture moves).
namespace test_support {

// The part of the window an item covers, in the grab's pixels, less a margin on each side.
inline QRect windowRect(const QQuickItem *item, const QImage &grab, int margin = 0)
{
    const qreal ratio = grab.devicePixelRatio();
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect pixels = QRectF(scene.topLeft() * ratio, scene.size() * ratio).toRect();
    return pixels.adjusted(margin, margin, -margin, -margin).intersected(grab.rect());
}

// The standard deviation of the grey level (0-255) over a rectangle: 0 for one flat colour.
inline double greySpread(const QImage &image, const QRect &rect)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    double sum = 0, sumOfSquares = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const double grey = qGray(image.pixel(x, y));
            sum += grey;
            sumOfSquares += grey * grey;
        }
    const double count = double(r.width()) * r.height();
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, sumOfSquares / count - mean * mean));
}

// The mean difference of the grey level (0-255) between two grabs over a rectangle.
inline double greyChange(const QImage &before, const QImage &after, const QRect &rect)
{
    const QRect r = rect.intersected(before.rect()).intersected(after.rect());
    if (r.isEmpty())
        return 0;
    double total = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            total += std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y)));
    return total / (double(r.width()) * r.height());
}

// The share (0-1) of a rectangle's pixels whose grey level differs by more than tolerance between
// two grabs: near 1 for a noise pattern, small for a scrolling picture with flat areas.
inline double changedShare(const QImage &before, const QImage &after, const QRect &rect, int tolerance = 8)
{
    const QRect r = rect.intersected(before.rect()).intersected(after.rect());
    if (r.isEmpty())
        return 0;
    int changed = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            changed += std::abs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > tolerance;
    return double(changed) / (double(r.width()) * r.height());
}

} // namespace test_support
