#include "bounded_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "foundation/log.h"

namespace core {

QSize boundedDecodeSize(const QSize &full, const QSize &shownSize)
{
    if (!full.isValid() || full.isEmpty())
        return full;
    QSize target = shownSize.isValid() && !shownSize.isEmpty()
        ? full.scaled(shownSize, Qt::KeepAspectRatioByExpanding)
        : full.scaled(QSize(maxDecodedSide, maxDecodedSide), Qt::KeepAspectRatio);
    // Never larger than the picture itself, nor than the side limit (a 1 x 20000 strip).
    if (target.width() > full.width() || target.height() > full.height())
        target = full;
    if (target.width() > maxDecodedSide || target.height() > maxDecodedSide)
        target = target.scaled(QSize(maxDecodedSide, maxDecodedSide), Qt::KeepAspectRatio);
    return target.expandedTo(QSize(1, 1));
}

QImage readBoundedImage(QIODevice *device, const QString &name, const QSize &shownSize)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    // The last guard for formats that do not tell their size before decoding.
    reader.setAllocationLimit(int(maxDecodedPixels * 4 / (1024 * 1024)));
    const QSize full = reader.size();
    // JPEG decodes straight at a fraction of its size; every other format (PNG included, which
    // claims scaling but scales after a full decode) pays for every pixel.
    const bool decodesScaled = reader.format() == "jpeg";
    if (full.isValid() && qint64(full.width()) * full.height() > maxDecodedPixels && !decodesScaled) {
        log(QStringLiteral("⚠️ Picture not shown, %1 x %2 pixels is too large: %3")
                .arg(full.width())
                .arg(full.height())
                .arg(name));
        return {};
    }
    const QSize target = boundedDecodeSize(full, shownSize);
    if (full.isValid() && target != full)
        reader.setScaledSize(target);
    QImage image = reader.read();
    // A format without a size in its header: scaled after the (limited) decode.
    if (!image.isNull() && !full.isValid()) {
        const QSize after = boundedDecodeSize(image.size(), shownSize);
        if (after != image.size())
            image = image.scaled(after, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QImage readBoundedImage(const QString &path, const QSize &shownSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readBoundedImage(&file, path, shownSize);
}

QImage readBoundedImage(const QByteArray &data, const QSize &shownSize)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readBoundedImage(&buffer, QStringLiteral("(received picture)"), shownSize);
}

} // namespace core
