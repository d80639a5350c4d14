#pragma once
#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QRect>
#include <algorithm>

#include "core/theme.h"

// How a text item reads on what is drawn beneath it, and where a grabbed window has ink: for
// views whose backgrounds are gradients, tints or cards that the item's own colours do not tell.
namespace test_support {

inline QRect sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// The colour most pixels of a small square of box at corner show (the square reaching into box):
// what is drawn there beneath, not a thin mark that crosses the corner, such as a field's text
// cursor beside its hint (2 px wide, blinking) or a glyph's edge.
inline QColor backgroundAtCorner(const QImage &shot, const QRect &box, const QPoint corner)
{
    constexpr int side = 5;
    const int left = corner.x() == box.left() ? box.left() : box.right() - side + 1;
    const int top = corner.y() == box.top() ? box.top() : box.bottom() - side + 1;
    const QRect square = QRect(left, top, side, side).intersected(box);
    QHash<QRgb, int> counts;
    QRgb common = shot.pixel(corner);
    int most = 0;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            const int count = ++counts[pixel];
            if (count > most) {
                most = count;
                common = pixel;
            }
        }
    return QColor::fromRgb(common);
}

// The WCAG contrast of a text item's colour (over what lies beneath, where it is translucent)
// against what is drawn at the four corners of its box, the worst of them: its background as
// the grab shows it, wherever the glyphs leave it.
inline double contrastOnDrawnBackground(const QImage &shot, const QQuickItem *text)
{
    const QColor colour = text->property("color").value<QColor>();
    const QRect box = sceneBox(text).adjusted(1, 1, -1, -1).intersected(shot.rect());
    if (box.isEmpty())
        return 1;
    double worst = 21;
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        const QColor under = backgroundAtCorner(shot, box, corner);
        const double a = colour.alphaF();
        const QColor shown =
            QColor::fromRgbF(colour.redF() * a + under.redF() * (1 - a), colour.greenF() * a + under.greenF() * (1 - a),
                             colour.blueF() * a + under.blueF() * (1 - a));
        worst = std::min(worst, core::Theme::contrastRatio(shown, under));
    }
    return worst;
}

// The middle of the rows of rect that hold ink (pixels unlike rect's corner pixel), in the grab's
// coordinates; -1 for a blank rectangle. Where a glyph or an icon is drawn, not its item's box.
inline double inkMiddleY(const QImage &shot, const QRect &rect)
{
    const QRect r = rect.intersected(shot.rect());
    if (r.isEmpty())
        return -1;
    const QRgb background = shot.pixel(r.topLeft());
    int top = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (shot.pixel(x, y) != background) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return top < 0 ? -1 : (top + bottom) / 2.0;
}

// Pixels of rect in warm, saturated colours (reds, oranges, yellows): what the colour emoji
// (☀️, 😀, ❤️) show and a monochrome glyph, or a blue card, never does.
inline int warmColourPixels(const QImage &shot, const QRect &rect)
{
    const QRect r = rect.intersected(shot.rect());
    int warm = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int hue = c.hsvHue();
            warm += c.hsvSaturation() > 120 && c.value() > 120 && hue >= 0 && (hue <= 60 || hue >= 330);
        }
    return warm;
}

} // namespace test_support
