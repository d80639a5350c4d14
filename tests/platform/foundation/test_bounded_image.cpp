// Pictures from the store or the disk are decoded at the size they are shown, and never more
// pixels than the ceiling unless the format decodes scaled down.
#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/bounded_image.h"
#include "log_capture.h"

namespace {

// A 12000 x 12000 PNG of one bit per pixel: 18 MB in memory, a few KB on disk, and seconds of
// decoding at full size whatever size is asked for.
QString writeHugePng(const QTemporaryDir &dir)
{
    QImage huge(12000, 12000, QImage::Format_Mono);
    huge.fill(0);
    const QString path = dir.filePath("huge.png");
    return huge.save(path) ? path : QString();
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestBoundedImage : public QObject
{
    Q_OBJECT

private slots:
    void decodeSizes_data()
    {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("covers the shown box") << QSize(4000, 3000) << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("covers, other aspect") << QSize(4000, 2000) << QSize(400, 300) << QSize(600, 300);
        QTest::newRow("never enlarged") << QSize(100, 80) << QSize(400, 300) << QSize(100, 80);
        QTest::newRow("no shown size: side limit") << QSize(8000, 4000) << QSize() << QSize(2048, 1024);
        QTest::newRow("small, no shown size") << QSize(640, 480) << QSize() << QSize(640, 480);
        QTest::newRow("a long strip") << QSize(1, 40000) << QSize(200, 200) << QSize(1, 2048);
    }
    void decodeSizes()
    {
        QFETCH(QSize, full);
        QFETCH(QSize, shown);
        QFETCH(QSize, decoded);
        QCOMPARE(core::boundedDecodeSize(full, shown), decoded);
    }

    void picturesComeAtTheirShownSize()
    {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QCOMPARE(core::readBoundedImage(encoded(picture, "PNG"), QSize(200, 150)).size(), QSize(200, 150));
        QCOMPARE(core::readBoundedImage(encoded(picture, "PNG")).size(), QSize(1600, 1200));
        QVERIFY(core::readBoundedImage(QByteArray("not a picture")).isNull());
    }

    // Over the ceiling: a PNG is not decoded at all (the placeholder shows); a JPEG is decoded
    // scaled down by its own decoder.
    void theCeilingHolds()
    {
        QTemporaryDir dir;
        const QString huge = writeHugePng(dir);
        QVERIFY(!huge.isEmpty());
        LogCapture log;
        QVERIFY(core::readBoundedImage(huge, QSize(400, 300)).isNull());
        QCOMPARE(log.lines(), QStringList{"⚠️ Picture not shown, 12000 x 12000 pixels is too large: " + huge});

        QImage photo(5000, 4000, QImage::Format_Grayscale8);
        photo.fill(128);
        const QImage decoded = core::readBoundedImage(encoded(photo, "JPEG"), QSize(400, 300));
        QCOMPARE(decoded.size(), QSize(400, 320));
    }
};

QTEST_GUILESS_MAIN(TestBoundedImage)
#include "test_bounded_image.moc"
