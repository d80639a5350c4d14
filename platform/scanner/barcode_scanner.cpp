// Reads barcodes from a stream of frames. A frame goes from the source to onFrame(), waits in a
// single slot, is decoded on a pool thread and comes back through the watcher to onDecoded(),
// which reports it; the watcher's handler then starts on the frame waiting by that time. The
// controller's state is changed on its own thread, while the pool thread gets just an image. The
// define has to stand before the ZXing header, which reads it.
#define ZX_USE_UTF8 1
#include "barcode_scanner.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>
#include <ZXing/ReadBarcode.h>

#include "foundation/failure.h"
#include "scanner/frame_sources.h"

namespace platform {

QCoro::Task<> FrameSource::setTorch(bool)
{
    throw Failure(QStringLiteral("Bu kamerada fener yok"), QStringLiteral("no-torch"));
    // Never reached, but it makes the function a coroutine, so the Failure travels in the task and
    // is thrown where the task is awaited.
    co_return;
}

QList<Barcode> decodeBarcodes(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into grey, which must outlive it. The row length is passed because
    // QImage pads rows to 4 bytes: a picture 641 pixels wide has rows of 644 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    QList<Barcode> found;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        Barcode barcode;
        barcode.format = QString::fromStdString(ZXing::ToString(result.format()));
        if (result.contentType() != ZXing::ContentType::Binary)
            barcode.rawValue = QString::fromStdString(result.text());
        found << barcode;
    }
    return found;
}

class ScannerController::DecodeWatcher : public QFutureWatcher<QList<Barcode>>
{
};

ScannerController::ScannerController(std::unique_ptr<FrameSource> source, ScannerOptions options, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_options(options), m_watcher(std::make_unique<DecodeWatcher>())
{
    connect(m_source.get(), &FrameSource::frameArrived, this, &ScannerController::onFrame);
    connect(m_source.get(), &FrameSource::failed, this, &ScannerController::onSourceFailed);
    connect(m_watcher.get(), &DecodeWatcher::finished, this, [this] {
        // Cleared before decodeWaitingFrame() runs, so that the state is right when the next
        // decode sets it again.
        m_decoding = false;
        ++m_framesDecoded;
        onDecoded(m_watcher->result());
        decodeWaitingFrame();
    });
}

ScannerController::~ScannerController()
{
    // A decode still running finishes on its own thread; its result reaches nobody.
    m_watcher->disconnect(this);
    m_source->stop();
}

QCoro::Task<> ScannerController::start()
{
    // The controller may be released while the source starts, so its members are touched
    // afterwards only if it still exists. Until m_running is set, onFrame() drops what arrives.
    QPointer<ScannerController> self(this);
    co_await m_source->start();
    if (self)
        m_running = true;
}

void ScannerController::stop()
{
    m_running = false;
    m_waitingFrame = {};
    m_source->stop();
}

QCoro::Task<> ScannerController::toggleTorch()
{
    QPointer<ScannerController> self(this);
    const bool wanted = !m_torchOn;
    co_await m_source->setTorch(wanted);
    // Set only after the source accepted the change; when setTorch() throws, the old state stays.
    if (self)
        m_torchOn = wanted;
}

void ScannerController::onFrame(const QImage &frame)
{
    if (!m_running)
        return;
    m_lastFrame = frame;
    emit frameChanged();
    // Replaces a frame still waiting: if frames 2 and 3 arrive while 1 is decoded, 3 is decoded
    // next and 2 is skipped.
    m_waitingFrame = frame;
    if (!m_decoding)
        decodeWaitingFrame();
}

void ScannerController::onSourceFailed(const QString &message)
{
    if (!m_running)
        return;
    // The state is cleared before the signal, so a listener already sees the controller as
    // stopped.
    m_running = false;
    m_waitingFrame = {};
    emit failed(message);
}

void ScannerController::decodeWaitingFrame()
{
    if (!m_running || m_waitingFrame.isNull())
        return;
    m_decoding = true;
    // The exchange empties the slot, so the same frame is not decoded twice.
    m_watcher->setFuture(QtConcurrent::run(decodeBarcodes, std::exchange(m_waitingFrame, QImage())));
}

void ScannerController::onDecoded(const QList<Barcode> &barcodes)
{
    if (!m_running || barcodes.isEmpty())
        return;
    // Frames without codes return above and leave m_lastReported alone, so code A, an empty frame
    // and A again give one report.
    if (m_options.suppressDuplicates && m_lastReported == barcodes)
        return;
    m_lastReported = barcodes;
    emit detected(BarcodeCapture{barcodes});
}

std::unique_ptr<ScannerController> LinuxBarcodeScanner::createController(const ScannerOptions &options)
{
    const QString choice = qEnvironmentVariable("TOLVIX_SCANNER_SOURCE");
    std::unique_ptr<FrameSource> source;
    if (choice == QLatin1String("screen"))
        source = std::make_unique<ScreenFrameSource>(qEnvironmentVariable("DISPLAY"));
    else if (choice.startsWith(QLatin1String("file:")))
        source = std::make_unique<ImageFileFrameSource>(choice.mid(5));
    else
        source = std::make_unique<CameraFrameSource>(options.facing);
    return std::make_unique<ScannerController>(std::move(source), options);
}

} // namespace platform
