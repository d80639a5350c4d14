/*
 * Encodes texts into QR symbols, draws them and reads the images back with a decoder. The round
 * trip passes each text through encode, renderQrSymbol and decodeQr, then compares the text and
 * the error correction level. The other cases look at single stages: the symbol's size, the pixels
 * of the margin and the failure for a text that does not fit.
 */
#include <QtTest>

#include "foundation/failure.h"
#include "qr_decode.h"
#include "images/qr_image.h"

// The QR code image kind: level L, automatic version, and an image a scanner reads back.
class TestQrImage : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        QTest::newRow("login payload") << QStringLiteral(
            R"({"sessionId":"0123456789abcdef0123456789abcdef","timestamp":1736942400000,)"
            R"("expirationTime":1736942700000,"platform":"web_desktop","status":"pending",)"
            R"("type":"auth_request","version":"1.0"})")
                                       << 200;
        // Letters outside ASCII must survive both encoding and decoding.
        QTest::newRow("turkish text") << QStringLiteral("Giriş isteğini onaylayın: ğüşıöç İĞÜŞÖÇ") << 200;
        QTest::newRow("one character") << QStringLiteral("x") << 200;
        QTest::newRow("large image") << QString(600, QLatin1Char('a')) << 420;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        platform::QrcodegenImage qr;
        const platform::QrSymbol symbol = qr.encode(text);
        const DecodedQr decoded = decodeQr(platform::renderQrSymbol(symbol, side, 10));
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.level, QStringLiteral("L"));
    }

    // The version grows with the text (automatic version), never raising the level.
    void versionFollowsLength()
    {
        platform::QrcodegenImage qr;
        const int small = qr.encode(QStringLiteral("abc")).size;
        const int large = qr.encode(QString(300, QLatin1Char('z'))).size;
        // Each QR version adds four modules a side, so any higher version is larger than 21.
        QCOMPARE(small, 21); // version 1
        QVERIFY(large > small);
    }

    void quietMarginIsWhite()
    {
        platform::QrcodegenImage qr;
        const QImage image = platform::renderQrSymbol(qr.encode(QStringLiteral("margin")), 200, 10);
        // With a side of 200 and a margin of 10, pixel 5 lies in the top and left margins and
        // pixel 195 in the bottom one (190 to 199).
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(image.pixelColor(i, 5), QColor(Qt::white));
            QCOMPARE(image.pixelColor(5, i), QColor(Qt::white));
            QCOMPARE(image.pixelColor(i, 195), QColor(Qt::white));
        }
        // The finder pattern's corner module is dark, right inside the margin.
        QCOMPARE(image.pixelColor(11, 11), QColor(Qt::black));
    }

    void tooLongTextFails()
    {
        platform::QrcodegenImage qr;
        try {
            // The largest QR symbol holds 2953 bytes at level L, so 8000 letters fit no version.
            qr.encode(QString(8000, QLatin1Char('a')));
            // Reached only when encode returns normally, which must count as a failed test.
            QFAIL("no failure");
        } catch (const Failure &failure) {
            QVERIFY(failure.toString().startsWith(QStringLiteral("Exception: QR code data too long")));
        }
    }
};

QTEST_GUILESS_MAIN(TestQrImage)
#include "test_qr_image.moc"
