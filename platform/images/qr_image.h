#pragma once
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

// The platform's QR code image renderer: turns a text payload into a QR symbol.
namespace platform {

// A QR symbol: a square of `size` by `size` modules, dark or light.
struct QrSymbol
{
    int size = 0;
    std::vector<bool> modules; // row by row

    bool isDark(int x, int y) const { return modules[std::size_t(y) * size + x]; }
};

class QrImage
{
public:
    static constexpr const char *kind = "qr_image";
    virtual ~QrImage() = default;

    // The symbol of text at error-correction level L, in the smallest version that holds it.
    // Throws Failure when the text is too long for any version.
    virtual QrSymbol encode(const QString &text) const = 0;
};

// Paints the symbol with square black modules on white into target, leaving a white quiet
// margin of `margin` on each side.
void paintQrSymbol(QPainter &painter, const QrSymbol &symbol, const QRectF &target, qreal margin);

// The symbol as a square image `side` pixels wide (tests and image exports).
QImage renderQrSymbol(const QrSymbol &symbol, int side, int margin);

// The implementation on this system, over the qrcodegen library.
class QrcodegenImage : public QrImage
{
public:
    QrSymbol encode(const QString &text) const override;
};

} // namespace platform
