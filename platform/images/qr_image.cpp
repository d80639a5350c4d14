/*
 * Turns text into a grid of dark and light modules and draws that grid. encode() builds the
 * QrSymbol, paintQrSymbol() draws it into a rectangle of any painter, and renderQrSymbol() does
 * the same into an image of its own.
 */
#include "images/qr_image.h"

#include <QPainter>
#include <cmath>
#include <qrcodegen.hpp>

#include "foundation/failure.h"

namespace platform {

QrSymbol QrcodegenImage::encode(const QString &text) const
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    const QByteArray utf8 = text.toUtf8();
    try {
        // encodeText would raise the level when the data leaves room; level L is asked for, so
        // the error-correction boost stays off.
        const QrCode code = QrCode::encodeSegments(QrSegment::makeSegments(utf8.constData()), QrCode::Ecc::LOW,
                                                   QrCode::MIN_VERSION, QrCode::MAX_VERSION, -1, false);
        QrSymbol symbol;
        symbol.size = code.getSize();
        symbol.modules.reserve(std::size_t(symbol.size) * symbol.size);
        // Rows form the outer loop to match the index in isDark(): at size 21, module (3, 2) is
        // entry 2 * 21 + 3 = 45.
        for (int y = 0; y < symbol.size; ++y)
            for (int x = 0; x < symbol.size; ++x)
                symbol.modules.push_back(code.getModule(x, y));
        return symbol;
    } catch (const qrcodegen::data_too_long &) {
        throw Failure(QStringLiteral("QR code data too long (%1 bytes)").arg(utf8.size()));
    }
}

void paintQrSymbol(QPainter &painter, const QrSymbol &symbol, const QRectF &target, qreal margin)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(target, Qt::white);
    if (symbol.size > 0) {
        const QRectF area = target.adjusted(margin, margin, -margin, -margin);
        // The width alone sets the module size, so target should be square. With a width of 100,
        // margin 4 and 21 modules, a module is 92 / 21, about 4.38, and the edges fall on 4, 8 and
        // 13: columns of 4 and 5 pixels.
        const qreal module = area.width() / symbol.size;
        // Module edges are placed on rounded cumulative positions, so neighbouring modules
        // meet without gaps or overlaps at any scale.
        auto edge = [&](qreal origin, int index) { return std::round(origin + index * module); };
        for (int y = 0; y < symbol.size; ++y) {
            for (int x = 0; x < symbol.size; ++x) {
                if (!symbol.isDark(x, y))
                    continue;
                const qreal left = edge(area.left(), x), top = edge(area.top(), y);
                painter.fillRect(QRectF(left, top, edge(area.left(), x + 1) - left, edge(area.top(), y + 1) - top),
                                 Qt::black);
            }
        }
    }
    painter.restore();
}

QImage renderQrSymbol(const QrSymbol &symbol, int side, int margin)
{
    // The new image's pixels are undefined until paintQrSymbol() fills the whole target with
    // white, which it does even for an empty symbol.
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    paintQrSymbol(painter, symbol, QRectF(0, 0, side, side), margin);
    return image;
}

} // namespace platform
