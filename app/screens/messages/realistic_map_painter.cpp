/*
 * Draws the map in layers, from parks up to points of interest, each covering what lies below it.
 * Fixed shapes are placed as fractions of the size, while blocks, streets and dots take their
 * positions from a seeded generator. The order of the random draws is therefore part of the
 * picture: adding, removing or moving one shifts everything drawn after it.
 */
#include "realistic_map_painter.h"

#include <QPainter>
#include <QPainterPath>

double SeededRandom::nextDouble()
{
    // Unsigned addition wraps by definition, and since the step is odd the state visits all 2^64
    // values before it repeats.
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits as a double in [0, 1).
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

void RealisticMapPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    SeededRandom random(seed);
    auto r = [&random] { return random.nextDouble(); };

    const QColor park(0xE8, 0xF5, 0xE8);
    const QColor block(0xF0, 0xF0, 0xF0);
    const QColor water(0xB3, 0xD9, 0xFF);
    const QColor mainRoad(0xFE, 0xBF, 0x00);
    const QColor poi(0x42, 0x85, 0xF4);

    // Paired with the restore at the end, so the caller's pen, brush and hints come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    painter.setBrush(park);
    painter.drawRoundedRect(QRectF(0.1 * w, 0.6 * h, 0.25 * w, 0.3 * h), 8, 8);
    painter.drawRoundedRect(QRectF(0.7 * w, 0.1 * h, 0.25 * w, 0.2 * h), 6, 6);

    painter.setBrush(block);
    for (int i = 0; i < 8; ++i) {
        // Each draw has its own statement because C++ does not fix the order in which function
        // arguments are evaluated. Positions scale with the map, but sizes stay at 20 to 50 by 15
        // to 40 units.
        const double left = r() * 0.8 * w;
        const double top = r() * 0.8 * h;
        const double width = 20 + r() * 30;
        const double height = 15 + r() * 25;
        painter.drawRoundedRect(QRectF(left, top, width, height), 2, 2);
    }

    painter.setBrush(water);
    painter.drawEllipse(QRectF(0.6 * w, 0.4 * h, 0.2 * w, 0.15 * h));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mainRoad, 5));
    painter.drawLine(QPointF(0, 0.3 * h), QPointF(w, 0.4 * h));
    painter.drawLine(QPointF(0.6 * w, 0), QPointF(0.4 * w, h));

    painter.setPen(QPen(Qt::white, 3));
    for (int i = 0; i < 12; ++i) {
        // Every third street is horizontal. Integer division turns i = 0, 3, 6, 9 into rows 0 to
        // 3; at a height of 200 these start at 0, 50, 100 and 150, each moved down by less than
        // 20.
        if (i % 3 == 0) {
            const double y = (i / 3) * (h / 4) + r() * 20;
            const double x1 = r() * 0.1 * w;
            const double x2 = w - r() * 0.1 * w;
            painter.drawLine(QPointF(x1, y), QPointF(x2, y));
        } else {
            const int k = (i % 3) - 1;
            const double x = k * (w / 4) + r() * 20;
            const double y1 = r() * 0.1 * h;
            const double y2 = h - r() * 0.1 * h;
            painter.drawLine(QPointF(x, y1), QPointF(x, y2));
        }
    }

    painter.setPen(QPen(Qt::white, 1));
    // Dashes of 10 with gaps of 10: a width of 200 gives ten. They use no random draws, so their
    // number does not disturb the dots below.
    for (double x = 0; x < w; x += 20)
        painter.drawLine(QPointF(x, 0.3 * h - 1), QPointF(x + 10, 0.3 * h - 1));
    for (double y = 0; y < h; y += 15)
        painter.drawLine(QPointF(0.6 * w - 1, y), QPointF(0.6 * w - 1, y + 8));

    // Without this the dots would get the white outline of the dash pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(poi);
    for (int i = 0; i < 6; ++i) {
        const double x = r() * w;
        const double y = r() * h;
        painter.drawEllipse(QPointF(x, y), 2, 2);
    }
    painter.restore();
}

QImage RealisticMapPainter::render(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QSizeF(size));
    // Ends painting before the image is handed out, so no painter is still active on it.
    painter.end();
    return image;
}

RealisticMap::RealisticMap(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RealisticMap::paint(QPainter *painter)
{
    // The painter class holds no state, so a temporary one for each repaint is enough.
    RealisticMapPainter().paint(*painter, size());
}
