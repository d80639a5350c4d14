#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Pictures that come from the store or the disk are decoded no larger than they are shown, and a
// picture of more pixels than the ceiling is decoded only where its format can decode it scaled
// down (JPEG can, PNG cannot): a 12k x 12k PNG costs seconds of decoding, whatever is shown.
namespace core {

// More pixels than this are decoded only by a format that decodes scaled down.
constexpr qint64 maxDecodedPixels = qint64(4096) * 4096;
// The longest side of a decoded picture when no shown size is given.
constexpr int maxDecodedSide = 2048;

// The picture, scaled (never up) to cover shownSize when it is valid, else to fit within
// maxDecodedSide; a null image when it cannot be read or is over the ceiling (logged).
QImage readBoundedImage(const QString &path, const QSize &shownSize = {});
QImage readBoundedImage(const QByteArray &data, const QSize &shownSize = {});
QImage readBoundedImage(QIODevice *device, const QString &name, const QSize &shownSize = {});

// The size a picture of size full is decoded at for shownSize (rules above).
QSize boundedDecodeSize(const QSize &full, const QSize &shownSize);

} // namespace core
