#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

// How much of a rectangle of a grabbed window differs from the rectangle's corner pixel: the ink
// of what was drawn there (text, an icon). 0 for a blank or empty rectangle.
namespace test_support {

inline double inkShare(const QImage &image, const QRect &rect)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    const QRgb background = image.pixel(r.topLeft());
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += image.pixel(x, y) != background;
    return double(ink) / (r.width() * r.height());
}

// How much of a rectangle of a grabbed window is drawn in colour (within a small tolerance): an
// indicator or icon of that colour there. 0 for an empty rectangle.
inline double colourShare(const QImage &image, const QRect &rect, const QColor &colour, int tolerance = 40)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    int near = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < tolerance;
        }
    return double(near) / (r.width() * r.height());
}

} // namespace test_support
