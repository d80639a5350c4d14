#pragma once
#define ZX_USE_UTF8 1
#include <QImage>
#include <QString>
#include <ZXing/ReadBarcode.h>

// What zxing reads from a QR code in an image, as a camera scanner would.
struct DecodedQr
{
    QString text;  // empty when no code was found
    QString level; // error-correction level: "L", "M", "Q" or "H"
};

inline DecodedQr decodeQr(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return {};
    return {QString::fromStdString(result.text()), QString::fromStdString(result.ecLevel())};
}
