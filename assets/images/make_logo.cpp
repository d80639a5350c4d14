// Draws assets/images/logo.png: a rounded indigo square with a white speech bubble holding a "T";
// and logo-100.png beside it: the logo as the views decode it for sizes up to 100 px (read from
// logo.png scaled, as an Image with that sourceSize reads it), so that start-up reads 4 KB instead
// of decoding and scaling 512 x 512 pixels to the same picture.
// Build and run with make_logo.sh (needs only Qt Gui).
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("logo.png");
    const int size = 512;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Tile: the seed colour 0xFF6366F1 running into a deeper indigo.
    QLinearGradient tile(0, 0, size, size);
    tile.setColorAt(0, QColor(0x81, 0x84, 0xF8));
    tile.setColorAt(0.5, QColor(0x63, 0x66, 0xF1));
    tile.setColorAt(1, QColor(0x43, 0x38, 0xCA));
    QPainterPath square;
    square.addRoundedRect(QRectF(16, 16, size - 32, size - 32), 112, 112);
    p.fillPath(square, tile);

    // Bubble with its tail at the lower left.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(104, 116, 304, 232), 72, 72);
    QPainterPath tail;
    tail.moveTo(150, 320);
    tail.lineTo(136, 410);
    tail.lineTo(240, 340);
    tail.closeSubpath();
    p.fillPath(bubble.united(tail), Qt::white);

    // The "T", drawn as two bars in the tile's colour.
    const QColor ink(0x4F, 0x46, 0xE5);
    QPainterPath bar, stem;
    bar.addRoundedRect(QRectF(176, 160, 160, 40), 20, 20);
    stem.addRoundedRect(QRectF(236, 160, 40, 148), 20, 20);
    p.fillPath(bar.united(stem), ink);
    p.end();
    if (!image.save(output))
        return 1;

    QImageReader reader(output);
    reader.setScaledSize(QSize(100, 100));
    const QImage small = reader.read();
    return small.save(QFileInfo(output).dir().filePath(QStringLiteral("logo-100.png"))) ? 0 : 1;
}
