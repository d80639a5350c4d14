#include <QtTest>

#include <QMediaDevices>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include "scanner/barcode_scanner.h"
#include "foundation/failure.h"
#include "scanner/frame_sources.h"
#include "images/qr_image.h"
#include "foundation/scheduler.h"

using namespace platform;

namespace {
QImage qrImage(const QString &text, int side = 300)
{
    return renderQrSymbol(QrcodegenImage().encode(text), side, 20);
}

// Runs a task to its end on the event loop and answers the failure's text, or "" when none.
QString failureOf(QCoro::Task<> task)
{
    QString failure;
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        done = true;
    };
    auto running = body();
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return QStringLiteral("<still running>");
    return failure;
}

// Waits until every frame handed to a controller has been decoded and its result handled: the
// decoding runs on the global thread pool and its result comes back as a posted event.
bool finishDecoding()
{
    QThreadPool &pool = *QThreadPool::globalInstance();
    do {
        if (!pool.waitForDone(5000))
            return false;
        QCoreApplication::sendPostedEvents();
    } while (pool.activeThreadCount() > 0);
    return true;
}

struct Reports
{
    QList<QStringList> texts;
    void attach(ScannerController &controller)
    {
        QObject::connect(&controller, &ScannerController::detected, &controller,
                         [this](const BarcodeCapture &capture) {
                             QStringList row;
                             for (const Barcode &code : capture.barcodes)
                                 row << code.rawValue.value_or(QStringLiteral("<none>"));
                             texts << row;
                         });
    }
};
} // namespace

class BarcodeScannerTest : public QObject
{
    Q_OBJECT
private slots:
    void decodesEveryCodeOfAFrame()
    {
        QImage frame(900, 400, QImage::Format_RGB32);
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.drawImage(20, 40, qrImage(QStringLiteral("ilk")));
        painter.drawImage(500, 40, qrImage(QStringLiteral("ikinci ğüşıöç")));
        painter.end();
        QStringList texts;
        for (const Barcode &code : decodeBarcodes(frame)) {
            QCOMPARE(code.format, QStringLiteral("QRCode"));
            texts << code.rawValue.value_or(QString());
        }
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("ikinci ğüşıöç"), QStringLiteral("ilk")}));

        QImage blank(200, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(decodeBarcodes(blank).isEmpty());
        QVERIFY(decodeBarcodes(QImage()).isEmpty());
    }

    void fileFramesAreReportedOnceUntilTheCodeChanges()
    {
        core::ScopedManualScheduler clock;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frame.png"));
        QVERIFY(qrImage(QStringLiteral("birinci")).save(path));

        ScannerController controller(std::make_unique<ImageFileFrameSource>(path, 200), ScannerOptions{});
        Reports reports;
        reports.attach(controller);
        QCOMPARE(failureOf(controller.start()), QString());
        QVERIFY(controller.isRunning());

        clock.advance(200);
        QTRY_COMPARE(reports.texts, (QList<QStringList>{{QStringLiteral("birinci")}}));
        QVERIFY(!controller.lastFrame().isNull());
        // The same code, still in view, is decoded again but not reported again.
        for (int i = 0; i < 3; ++i) {
            clock.advance(200);
            QVERIFY(finishDecoding());
        }
        QCOMPARE(reports.texts.size(), 1);

        // Another code in view is reported.
        QVERIFY(qrImage(QStringLiteral("ikinci"), 320).save(path));
        clock.advance(200);
        QTRY_COMPARE(reports.texts.size(), 2);
        QCOMPARE(reports.texts.last(), QStringList{QStringLiteral("ikinci")});

        // A stopped controller reports nothing more.
        controller.stop();
        QVERIFY(qrImage(QStringLiteral("üçüncü"), 300).save(path));
        clock.advance(1000);
        QCOMPARE(clock.pendingCount(), 0); // no frame is coming
        QVERIFY(finishDecoding());
        QCOMPARE(reports.texts.size(), 2);
    }

    void withoutSuppressionEveryFrameIsReported()
    {
        core::ScopedManualScheduler clock;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frame.png"));
        QVERIFY(qrImage(QStringLiteral("tekrar")).save(path));
        ScannerOptions options;
        options.suppressDuplicates = false;
        ScannerController controller(std::make_unique<ImageFileFrameSource>(path, 200), options);
        Reports reports;
        reports.attach(controller);
        QCOMPARE(failureOf(controller.start()), QString());
        for (int i = 1; i <= 3; ++i) {
            clock.advance(200);
            QTRY_COMPARE(reports.texts.size(), i);
        }
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing image file") << "file" << "Exception: Görüntü dosyası okunamadı";
        QTest::newRow("no camera on this machine") << "camera" << "Exception: Kamera bulunamadı";
        QTest::newRow("no display") << "screen" << "Exception: Ekran bulunamadı";
    }
    void startFailures()
    {
        QFETCH(QString, source);
        QFETCH(QString, failure);
        if (source == "camera" && !QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        std::unique_ptr<FrameSource> frames;
        if (source == "file")
            frames = std::make_unique<ImageFileFrameSource>(QStringLiteral("/nonexistent/frame.png"));
        else if (source == "camera")
            frames = std::make_unique<CameraFrameSource>(CameraFacing::back);
        else
            frames = std::make_unique<ScreenFrameSource>(QString());
        ScannerController controller(std::move(frames), ScannerOptions{});
        QCOMPARE(failureOf(controller.start()), failure);
        QVERIFY(!controller.isRunning());
    }

    void aDisplayThatCannotBeOpenedFailsTheStart()
    {
        ScannerController controller(std::make_unique<ScreenFrameSource>(QStringLiteral(":987")),
                                     ScannerOptions{});
        const QString failure = failureOf(controller.start());
        QVERIFY2(failure.startsWith(QStringLiteral("Exception: ")) && failure.size() > 11, qPrintable(failure));
        QVERIFY(!controller.isRunning());
    }

    void aSourceWithoutTorchRefusesTheToggle()
    {
        core::ScopedManualScheduler clock;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frame.png"));
        QVERIFY(qrImage(QStringLiteral("fener")).save(path));
        ScannerController controller(std::make_unique<ImageFileFrameSource>(path), ScannerOptions{});
        QCOMPARE(failureOf(controller.start()), QString());
        QCOMPARE(failureOf(controller.toggleTorch()), QStringLiteral("Exception: Bu kamerada fener yok"));
        QVERIFY(!controller.isTorchOn());
    }

    void thePlatformChoosesTheFrameSource_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("sourceClass");
        QTest::newRow("unset") << "" << "platform::CameraFrameSource";
        QTest::newRow("camera") << "camera" << "platform::CameraFrameSource";
        QTest::newRow("screen") << "screen" << "platform::ScreenFrameSource";
        QTest::newRow("file") << "file:/tmp/frame.png" << "platform::ImageFileFrameSource";
    }
    void thePlatformChoosesTheFrameSource()
    {
        QFETCH(QString, setting);
        QFETCH(QString, sourceClass);
        qputenv("TOLVIX_SCANNER_SOURCE", setting.toUtf8());
        auto controller = LinuxBarcodeScanner().createController(ScannerOptions{});
        qunsetenv("TOLVIX_SCANNER_SOURCE");
        QCOMPARE(QString::fromLatin1(controller->source()->metaObject()->className()), sourceClass);
    }
};

QTEST_MAIN(BarcodeScannerTest)
#include "test_barcode_scanner.moc"
