/*
 * Checks barcode scanning from a single picture up to a controller fed by a file, a camera or a
 * screen. The usual path is that a FrameSource delivers frames to a ScannerController, which
 * decodes them on the global thread pool and reports the codes through its detected signal. The
 * tests with image files replace time with a manual scheduler, so each frame comes from an
 * explicit advance, while decoding stays truly parallel and has to be waited for. The screen tests
 * run a real GStreamer pipeline against an X server and break it, by a posted message or by taking
 * the server away. Failures of a start come back through the awaited task, later ones through the
 * failed signal.
 */
#include <QtTest>

#include <QMediaDevices>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gst/gst.h>
#include <qcoro/qcorotask.h>

#include "scanner/barcode_scanner.h"
#include "foundation/failure.h"
#include "scanner/frame_sources.h"
#include "images/qr_image.h"
#include "foundation/scheduler.h"
#include "log_capture.h"
#include "real_window.h"

using namespace platform;

namespace {
QImage qrImage(const QString &text, int side = 300)
{
    return renderQrSymbol(QrcodegenImage().encode(text), side, 20);
}

// Runs a task to its end on the event loop and answers the failure's text, or "" when none.
QString failureOf(QCoro::Task<> task)
{
    // The coroutine below writes to these two locals by reference, which is how the result gets
    // out of it.
    QString failure;
    bool done = false;
    // The lambda is kept in a named variable because a coroutine reaches its captures through the
    // lambda object, which must outlive it. A temporary would be gone at the first suspension.
    auto body = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        done = true;
    };
    auto running = body();
    // On a timeout the answer is a text that equals neither "" nor an expected failure, so the
    // caller's comparison fails and shows the reason.
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return QStringLiteral("<still running>");
    return failure;
}

// Waits until every frame handed to a controller has been decoded and its result handled: the
// decoding runs on the global thread pool and its result comes back as a posted event.
bool finishDecoding()
{
    QThreadPool &pool = *QThreadPool::globalInstance();
    // Handling a posted result may put new work on the pool, so the two steps repeat until no
    // thread is active after a delivery. False means that the pool did not drain within five
    // seconds.
    do {
        if (!pool.waitForDone(5000))
            return false;
        QCoreApplication::sendPostedEvents();
    } while (pool.activeThreadCount() > 0);
    return true;
}

// Posts a message on the bus of a running screen source as its grabbing element would.
void postFromGrab(ScreenFrameSource &source, GstMessageType type, const char *text, const char *detail)
{
    // The source must be running, since a stopped one has no pipeline. The lookup by name returns
    // a new reference, which is given back at the end.
    GstElement *grab = gst_bin_get_by_name(GST_BIN(source.pipelineForTesting()), "grab");
    GError *error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, text);
    GstMessage *message = type == GST_MESSAGE_ERROR ? gst_message_new_error(GST_OBJECT(grab), error, detail)
                                                    : gst_message_new_warning(GST_OBJECT(grab), error, detail);
    // Posting takes over the message, so only the error, which the message has copied, and the
    // element reference remain to be released here.
    gst_element_post_message(grab, message);
    g_error_free(error);
    gst_object_unref(grab);
}

// Collects one row for each detected signal, with one text for each code in it. The number of rows
// is therefore the number of reports, whatever the number of codes in a frame.
struct Reports
{
    QList<QStringList> texts;
    // The connection keeps the address of this object, so it must not be copied or moved in place
    // of the original while the controller can still emit.
    void attach(ScannerController &controller)
    {
        QObject::connect(&controller, &ScannerController::detected, &controller, [this](const BarcodeCapture &capture) {
            QStringList row;
            for (const Barcode &code : capture.barcodes)
                row << code.rawValue.value_or(QStringLiteral("<none>"));
            texts << row;
        });
    }
};
} // namespace

// Three kinds of waiting occur here: clock.advance for the file source's timer, finishDecoding or
// a QTRY macro for results from the pool, and long QTRY limits for the screen pipeline, which runs
// in real time.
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
        // The Turkish letters lie outside ASCII, so this also checks that the text survives
        // encoding and decoding as Unicode.
        painter.drawImage(500, 40, qrImage(QStringLiteral("ikinci ğüşıöç")));
        // Painting has to be finished before the image is read by the decoder.
        painter.end();
        QStringList texts;
        for (const Barcode &code : decodeBarcodes(frame)) {
            QCOMPARE(code.format, QStringLiteral("QRCode"));
            texts << code.rawValue.value_or(QString());
        }
        // The order in which codes are found is not part of the check. Once sorted, "ikinci" comes
        // before "ilk", because k precedes l at the second letter.
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("ikinci ğüşıöç"), QStringLiteral("ilk")}));

        QImage blank(200, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        // A picture without codes and a null picture both give an empty list and no failure.
        QVERIFY(decodeBarcodes(blank).isEmpty());
        QVERIFY(decodeBarcodes(QImage()).isEmpty());
    }

    void fileFramesAreReportedOnceUntilTheCodeChanges()
    {
        core::ScopedManualScheduler clock;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frame.png"));
        QVERIFY(qrImage(QStringLiteral("birinci")).save(path));

        // The second argument is the interval in milliseconds: one frame for each 200 of the
        // manual clock.
        ScannerController controller(std::make_unique<ImageFileFrameSource>(path, 200), ScannerOptions{});
        Reports reports;
        reports.attach(controller);
        QCOMPARE(failureOf(controller.start()), QString());
        QVERIFY(controller.isRunning());

        clock.advance(200);
        // The clock only triggers the frame; the decoding happens on another thread, so the report
        // has to be waited for in real time.
        QTRY_COMPARE(reports.texts, (QList<QStringList>{{QStringLiteral("birinci")}}));
        QVERIFY(!controller.lastFrame().isNull());
        // The same code, still in view, is decoded again but not reported again.
        for (int i = 0; i < 3; ++i) {
            // Each frame is decoded and its result handled before the next one, so a wrong second
            // report would already be in the list when it is counted below.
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
        // At 200 ms a frame, a source still running would deliver five frames in this time.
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
        // With suppression off the unchanged picture has to be reported for each frame, in
        // contrast to the test above.
        options.suppressDuplicates = false;
        ScannerController controller(std::make_unique<ImageFileFrameSource>(path, 200), options);
        Reports reports;
        reports.attach(controller);
        QCOMPARE(failureOf(controller.start()), QString());
        for (int i = 1; i <= 3; ++i) {
            clock.advance(200);
            // Waiting for exactly i reports in each round shows that one frame gives one report,
            // not merely that three arrive in the end.
            QTRY_COMPARE(reports.texts.size(), i);
        }
    }

    // Each row names a source that cannot start and the exact text its start fails with. An empty
    // display name stands for having no display.
    void startFailures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing image file") << "file"
                                            << "Exception: Görüntü dosyası okunamadı";
        QTest::newRow("no camera on this machine") << "camera"
                                                   << "Exception: Kamera bulunamadı";
        QTest::newRow("no display") << "screen"
                                    << "Exception: Ekran bulunamadı";
    }
    void startFailures()
    {
        QFETCH(QString, source);
        QFETCH(QString, failure);
        // Only the camera row depends on the machine; the other rows run regardless.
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
        // A failed start must leave the controller stopped.
        QVERIFY(!controller.isRunning());
    }

    void aDisplayThatCannotBeOpenedFailsTheStart()
    {
        ScannerController controller(std::make_unique<ScreenFrameSource>(QStringLiteral(":987")), ScannerOptions{});
        const QString failure = failureOf(controller.start());
        // "Exception: " is 11 characters long, so the size check asks for some words after it
        // without fixing what they are.
        QVERIFY2(failure.startsWith(QStringLiteral("Exception: ")) && failure.size() > 11, qPrintable(failure));
        QVERIFY(!controller.isRunning());
    }

    // After the start, the pipeline's warnings are only logged; an error is logged with the element
    // that posted it, stops the source and reaches the controller's owner.
    void aPipelineErrorAfterTheStartStopsTheSource()
    {
        test_support::XServer &server = test_support::XServer::shared();
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        LogCapture log;
        // The controller takes ownership just below. The plain pointer is kept to reach the
        // pipeline and is valid only while the controller lives.
        auto *source = new ScreenFrameSource(server.display(), 20);
        ScannerController controller{std::unique_ptr<FrameSource>(source), ScannerOptions{}};
        QSignalSpy failures(&controller, &ScannerController::failed);
        int frames = 0;
        connect(&controller, &ScannerController::frameChanged, &controller, [&] { ++frames; });
        QCOMPARE(failureOf(controller.start()), QString());
        // A first frame proves that the start is over, so the messages posted next are treated as
        // those of a running pipeline.
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 30000);

        // The line break in the detail comes out as a space in the expected log text, which keeps
        // an entry on one line.
        postFromGrab(*source, GST_MESSAGE_WARNING, "slow grab", "first line\nsecond line");
        QTRY_VERIFY(log.contains(
            QStringLiteral("⚠️ Screen capture warning from grab: slow grab (first line second line)")));
        QVERIFY(controller.isRunning());
        QVERIFY(failures.isEmpty());

        postFromGrab(*source, GST_MESSAGE_ERROR, "Could not get image", "XShmGetImage failed");
        // The message goes through the pipeline's bus and is handled on the event loop, so the
        // signal does not come within the post itself.
        QTRY_COMPARE(failures.size(), 1);
        // The owner gets the short text only; the element's name and the detail go to the log.
        QCOMPARE(failures.first().first().toString(), QStringLiteral("Could not get image"));
        QVERIFY(log.contains(
            QStringLiteral("❌ Screen capture error from grab: Could not get image (XShmGetImage failed)")));
        QVERIFY(!controller.isRunning());
        QVERIFY(source->pipelineForTesting() == nullptr);
        // Stopping joined the streaming thread; frames it had posted before are dropped.
        const int framesAtTheError = frames;
        // Delivers whatever was still queued. A count that moved now would mean a frame had got
        // through after the stop.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(frames, framesAtTheError);

        // It starts again.
        QCOMPARE(failureOf(controller.start()), QString());
        QTRY_VERIFY_WITH_TIMEOUT(frames > framesAtTheError, 30000);
        QCOMPARE(failures.size(), 1);
    }

    // Xlib ends the process whose X connection breaks; a screen source's broken display is
    // reported instead, and the source can be started again (refused while the display is gone).
    void aDisplayThatGoesAwayUnderARunningSourceIsReported()
    {
        // This test takes its server down, so it uses a private one; the shared server has to stay
        // up for others.
        std::unique_ptr<test_support::XServer> server = test_support::XServer::startPrivate();
        QVERIFY2(server->isRunning(), qPrintable(server->error()));
        const QString display = server->display();
        LogCapture log;
        ScannerController controller{std::make_unique<ScreenFrameSource>(display, 20), ScannerOptions{}};
        QSignalSpy failures(&controller, &ScannerController::failed);
        int frames = 0;
        connect(&controller, &ScannerController::frameChanged, &controller, [&] { ++frames; });
        QCOMPARE(failureOf(controller.start()), QString());
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, 30000);

        // Held, so that no server another suite starts meanwhile answers on the number again.
        QVERIFY2(server->stopAndHoldDisplay(), "another X server took the display number as it went");
        QTRY_VERIFY_WITH_TIMEOUT(failures.size() == 1, 30000);
        // The message names the display, so the expected text is built from the name the private
        // server was given.
        const QString lost = QStringLiteral("Ekran bağlantısı koptu (%1)").arg(display);
        QCOMPARE(failures.first().first().toString(), lost);
        QVERIFY(log.contains(QStringLiteral("❌ Screen capture error: ") + lost));
        QVERIFY(!controller.isRunning());

        // The display number is still held with no server answering, so the restart fails through
        // the task and emits no frame. Its wording is left open, as with the unknown display
        // above.
        const QString again = failureOf(controller.start());
        QVERIFY2(again.startsWith(QStringLiteral("Exception: ")) && again.size() > 11, qPrintable(again));
        QVERIFY(!controller.isRunning());
    }

    void aSourceWithoutTorchRefusesTheToggle()
    {
        core::ScopedManualScheduler clock;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frame.png"));
        QVERIFY(qrImage(QStringLiteral("fener")).save(path));
        ScannerController controller(std::make_unique<ImageFileFrameSource>(path), ScannerOptions{});
        // The controller is started first, so that the refusal below is due to the missing torch
        // and not to a scanner that is not running.
        QCOMPARE(failureOf(controller.start()), QString());
        QCOMPARE(failureOf(controller.toggleTorch()), QStringLiteral("Exception: Bu kamerada fener yok"));
        QVERIFY(!controller.isTorchOn());
    }

    // Pairs each value of the environment variable with the class expected to be built. The text
    // after "file:" is the path of the picture.
    void thePlatformChoosesTheFrameSource_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("sourceClass");
        QTest::newRow("unset") << ""
                               << "platform::CameraFrameSource";
        QTest::newRow("camera") << "camera"
                                << "platform::CameraFrameSource";
        QTest::newRow("screen") << "screen"
                                << "platform::ScreenFrameSource";
        QTest::newRow("file") << "file:/tmp/frame.png"
                              << "platform::ImageFileFrameSource";
    }
    void thePlatformChoosesTheFrameSource()
    {
        QFETCH(QString, setting);
        QFETCH(QString, sourceClass);
        // The variable is read while the controller is created. It is removed again before the
        // comparison, which returns early on failure and would otherwise leave it set for the next
        // row.
        qputenv("TOLVIX_SCANNER_SOURCE", setting.toUtf8());
        auto controller = LinuxBarcodeScanner().createController(ScannerOptions{});
        qunsetenv("TOLVIX_SCANNER_SOURCE");
        // The source is only constructed, never started, so no camera, display or picture file is
        // needed. The meta-object gives the class name with its namespace.
        QCOMPARE(QString::fromLatin1(controller->source()->metaObject()->className()), sourceClass);
    }
};

QTEST_MAIN(BarcodeScannerTest)
#include "test_barcode_scanner.moc"
