/*
 * Picks the folder and a free name for a capture file, and copies still images into video frames;
 * no state is kept between calls.
 */
#include "camera_capture.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <cstring>

#include "desktop/folders.h"
#include "foundation/scheduler.h"

namespace platform {

QString defaultCaptureFolder()
{
    return QDir(folders::documentsFolder()).filePath(QStringLiteral("camera"));
}

QString newCaptureFile(const QString &folder, const QString &prefix, const QString &suffix)
{
    folders::ensurePrivateFolder(folder);
    const QString stamp = core::scheduler().now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // A taken name draws a new random part: 32 bits as eight zero-padded hexadecimal digits, so
    // 0x3fa9 becomes "00003fa9".
    for (;;) {
        const QString random =
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString path = QDir(folder).filePath(prefix + stamp + QLatin1Char('_') + random + suffix);
        if (!QFileInfo::exists(path))
            return path;
    }
}

QVideoFrame videoFrameFromImage(const QImage &image)
{
    // On little-endian machines RGB32 lies in memory as B, G, R, X, the layout of the frame.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(source.size(), QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Padding can make the row strides differ, so rows are copied one by one, up to the shorter
    // stride.
    const int rowBytes = std::min<int>(source.bytesPerLine(), frame.bytesPerLine(0));
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), source.constScanLine(y), rowBytes);
    frame.unmap();
    return frame;
}

} // namespace platform
