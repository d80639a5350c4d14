#pragma once
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

// The platform's camera barcode scanner: a controller that is created, started, toggles the torch
// and is released, and reports every code it reads in the frames of its source.
namespace platform {

// One code read in a frame.
struct Barcode
{
    // The code's text; none when the code holds binary data rather than text.
    std::optional<QString> rawValue;
    // The symbology as the decoder names it ("QRCode", "EAN-13", ...).
    QString format;

    bool operator==(const Barcode &other) const = default;
};

// A detection report: the codes of one frame, in the order the decoder found them.
struct BarcodeCapture
{
    QList<Barcode> barcodes;
};

enum class CameraFacing { back, front };

struct ScannerOptions
{
    CameraFacing facing = CameraFacing::back;
    // A report whose codes equal those of the last report is not sent again.
    bool suppressDuplicates = true;
};

// Where a controller's frames come from: a camera, an image file or the screen. Frames are
// delivered on the UI thread.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Throws Failure when the source cannot start (no camera, unreadable file, no display).
    virtual QCoro::Task<> start() = 0;
    // Stops delivering frames; start() may be called again.
    virtual void stop() = 0;
    // Throws Failure when the source has no torch.
    virtual QCoro::Task<> setTorch(bool on);

signals:
    void frameArrived(const QImage &frame);
    // The source stopped on its own after a successful start (the device or display went away,
    // its pipeline failed); message says why. start() may be called again.
    void failed(const QString &message);
};

// A running scanner over one frame source. Decoding runs off the UI thread; when frames come
// faster than they are decoded, only the newest waiting frame is decoded next.
class ScannerController : public QObject
{
    Q_OBJECT
public:
    ScannerController(std::unique_ptr<FrameSource> source, ScannerOptions options, QObject *parent = nullptr);
    // Releasing the controller stops its source.
    ~ScannerController() override;

    // Throws the source's Failure when it cannot start.
    QCoro::Task<> start();
    void stop();
    bool isRunning() const { return m_running; }

    // Turns the torch on when it is off and off when it is on; throws Failure without a torch.
    QCoro::Task<> toggleTorch();
    bool isTorchOn() const { return m_torchOn; }

    // The newest frame, for the camera picture.
    QImage lastFrame() const { return m_lastFrame; }
    // How many frames were decoded so far, and whether one is being decoded now (diagnostics).
    int framesDecoded() const { return m_framesDecoded; }
    bool isDecoding() const { return m_decoding; }
    FrameSource *source() const { return m_source.get(); }

signals:
    // A frame held at least one code (and, with duplicate suppression, not the codes reported last).
    void detected(const platform::BarcodeCapture &capture);
    void frameChanged();
    // The running source stopped on its own; the controller is stopped too.
    void failed(const QString &message);

private:
    void onFrame(const QImage &frame);
    void onSourceFailed(const QString &message);
    void decodeWaitingFrame();
    void onDecoded(const QList<Barcode> &barcodes);

    std::unique_ptr<FrameSource> m_source;
    ScannerOptions m_options;
    bool m_running = false;
    bool m_torchOn = false;
    bool m_decoding = false;
    int m_framesDecoded = 0;
    QImage m_lastFrame;
    QImage m_waitingFrame;
    std::optional<QList<Barcode>> m_lastReported;
    class DecodeWatcher;
    std::unique_ptr<DecodeWatcher> m_watcher;
};

// Every code in an image, read with zxing in all its formats. Safe to call on any thread.
QList<Barcode> decodeBarcodes(const QImage &image);

class BarcodeScanner
{
public:
    static constexpr const char *kind = "barcode_scanner";
    virtual ~BarcodeScanner() = default;
    // A new controller that is not started yet.
    virtual std::unique_ptr<ScannerController> createController(const ScannerOptions &options) = 0;
};

// This system's scanner. The platform layer chooses the frames' source: the camera through Qt
// Multimedia, unless TOLVIX_SCANNER_SOURCE says "screen" (the X display through GStreamer) or
// "file:<path>" (an image file, read again whenever it changes).
class LinuxBarcodeScanner : public BarcodeScanner
{
public:
    std::unique_ptr<ScannerController> createController(const ScannerOptions &options) override;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::BarcodeCapture)
