#include "camera_screen.h"

#include <QQuickItem>
#include <QVariantMap>

#include "core/navigator.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/registry.h"

CameraScreenState::CameraScreenState(QObject *parent) : QObject(parent) {}

CameraScreenState::~CameraScreenState()
{
    if (_hideControlsTimer)
        _hideControlsTimer->cancel();
    if (_recordingTimer)
        _recordingTimer->cancel();
    // Releasing the camera is not awaited; the disposal keeps the controller until it is done.
    if (_controller)
        fireAndForget(disposeLater(std::move(_controller)));
}

void CameraScreenState::fireAndForget(QCoro::Task<> task)
{
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (...) {
            core::log(QStringLiteral("Kamera hatası: ") + failureText(std::current_exception()));
        }
    }(std::move(task));
}

QCoro::Task<> CameraScreenState::disposeLater(std::shared_ptr<platform::CameraController> controller)
{
    try {
        co_await controller->dispose();
    } catch (...) {
        // The page is gone; there is nobody to tell.
    }
}

QString CameraScreenState::view() const
{
    if (!_isCameraInitialized || !_controller)
        return QStringLiteral("waiting");
    if (_showPreview)
        return QStringLiteral("preview");
    return QStringLiteral("camera");
}

QUrl CameraScreenState::capturedMediaUrl() const
{
    return _capturedMediaPath ? QUrl::fromLocalFile(*_capturedMediaPath) : QUrl();
}

void CameraScreenState::setCaptureMode(const QString &mode)
{
    if (mode != QLatin1String("photo") && mode != QLatin1String("video"))
        return;
    if (mode == _captureMode)
        return;
    _captureMode = mode;
    emit changed();
}

QString CameraScreenState::_formatDuration(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

void CameraScreenState::start()
{
    if (_started)
        return;
    _started = true;
    fireAndForget(_initializeCamera());
}

std::shared_ptr<platform::CameraController> CameraScreenState::makeController(int index)
{
    auto &capture = platform::require<platform::CameraCapture>();
    return std::shared_ptr<platform::CameraController>(
        capture.createController(_cameras->at(index), platform::ResolutionPreset::high, true));
}

// ---- camera ------------------------------------------------------------------------------------

QCoro::Task<> CameraScreenState::_initializeCamera()
{
    QPointer<CameraScreenState> self(this);
    try {
        auto &capture = platform::require<platform::CameraCapture>();
        const QList<platform::CameraDescription> cameras = co_await capture.availableCameras();
        if (!self)
            co_return;
        _cameras = cameras;
        emit changed();
        if (cameras.isEmpty())
            co_return;
        auto controller = makeController(_selectedCameraIndex);
        _controller = controller;
        emit changed();
        co_await controller->initialize();
        if (!self)
            co_return;
        _isCameraInitialized = true;
        emit changed();
    } catch (...) {
        core::log(QStringLiteral("Kamera başlatma hatası: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<> CameraScreenState::_takePicture()
{
    auto controller = _controller;
    if (!controller || !controller->isInitialized())
        co_return;
    QPointer<CameraScreenState> self(this);
    try {
        const QString path = co_await controller->takePicture();
        if (!self)
            co_return;
        _capturedMediaPath = path;
        _capturedMediaType = QStringLiteral("image");
        _showPreview = true;
        emit changed();
    } catch (...) {
        core::log(QStringLiteral("Fotoğraf çekme hatası: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<> CameraScreenState::_startVideoRecording()
{
    auto controller = _controller;
    if (!controller || !controller->isInitialized())
        co_return;
    QPointer<CameraScreenState> self(this);
    const bool alreadyPending = _startPending;
    if (!alreadyPending) {
        _startPending = true;
        _stopWhenStarted = false;
    }
    try {
        co_await controller->startVideoRecording();
    } catch (...) {
        core::log(QStringLiteral("Video kayıt başlatma hatası: ") + failureText(std::current_exception()));
        // A rejected second start leaves the first one's wait as it was.
        if (self && !alreadyPending)
            _startPending = _stopWhenStarted = false;
        co_return;
    }
    if (!self)
        co_return;
    _startPending = false;
    _isRecording = true;
    _recordingSeconds = 0;
    emit changed();
    if (_recordingTimer)
        _recordingTimer->cancel();
    _recordingTimer = core::scheduler().periodic(recordingTickMs, this, [this](core::Timer &) {
        ++_recordingSeconds;
        emit changed();
    });
    if (_stopWhenStarted) {
        _stopWhenStarted = false;
        co_await _stopVideoRecording();
    }
}

QCoro::Task<> CameraScreenState::_stopVideoRecording()
{
    if (_startPending) {
        // The camera has not confirmed the start yet: stop as soon as it does.
        _stopWhenStarted = true;
        co_return;
    }
    auto controller = _controller;
    if (!controller || !controller->isRecordingVideo())
        co_return;
    QPointer<CameraScreenState> self(this);
    try {
        const QString path = co_await controller->stopVideoRecording();
        if (!self)
            co_return;
        _isRecording = false;
        _capturedMediaPath = path;
        _capturedMediaType = QStringLiteral("video");
        _showPreview = true;
        emit changed();
        if (_recordingTimer)
            _recordingTimer->cancel();
        _recordingTimer.reset();
    } catch (...) {
        core::log(QStringLiteral("Video kayıt durdurma hatası: ") + failureText(std::current_exception()));
    }
}

void CameraScreenState::endRecordingState()
{
    _startPending = _stopWhenStarted = false;
    if (!_isRecording)
        return;
    _isRecording = false;
    if (_recordingTimer)
        _recordingTimer->cancel();
    _recordingTimer.reset();
}

QCoro::Task<> CameraScreenState::_switchCamera()
{
    if (!_cameras || _cameras->size() <= 1)
        co_return;
    QPointer<CameraScreenState> self(this);
    try {
        _selectedCameraIndex = (_selectedCameraIndex + 1) % int(_cameras->size());
        emit changed();
        auto previous = _controller;
        if (previous)
            co_await previous->dispose();
        if (!self)
            co_return;
        // Disposing the camera ended its recording: the page must not keep showing one.
        endRecordingState();
        auto controller = makeController(_selectedCameraIndex);
        _controller = controller;
        previous.reset();
        emit changed();
        co_await controller->initialize();
        if (!self)
            co_return;
        emit changed();
    } catch (...) {
        core::log(QStringLiteral("Kamera değiştirme hatası: ") + failureText(std::current_exception()));
        if (self)
            emit changed();
    }
}

QCoro::Task<> CameraScreenState::_toggleFlash()
{
    auto controller = _controller;
    if (!controller || !controller->isInitialized())
        co_return;
    QPointer<CameraScreenState> self(this);
    try {
        co_await controller->setFlashMode(_isFlashOn ? platform::FlashMode::off : platform::FlashMode::torch);
        if (!self)
            co_return;
        _isFlashOn = !_isFlashOn;
        emit changed();
    } catch (...) {
        core::log(QStringLiteral("Flaş açma/kapama hatası: ") + failureText(std::current_exception()));
    }
}

// ---- controls ----------------------------------------------------------------------------------

void CameraScreenState::_toggleControls()
{
    _showControls = !_showControls;
    emit changed();
    if (_showControls)
        _startHideControlsTimer();
}

void CameraScreenState::_startHideControlsTimer()
{
    if (_hideControlsTimer)
        _hideControlsTimer->cancel();
    _hideControlsTimer = core::scheduler().singleShot(hideControlsDelayMs, this, [this] {
        if (_showControls && !_isRecording)
            _toggleControls();
    });
}

void CameraScreenState::shutterTapped()
{
    if (_captureMode == QLatin1String("photo"))
        takePicture();
    else
        _toggleControls();
}

void CameraScreenState::shutterPressAndHold()
{
    if (_captureMode == QLatin1String("video"))
        fireAndForget(_startVideoRecording());
}

void CameraScreenState::shutterReleased()
{
    if (_isRecording || _startPending)
        fireAndForget(_stopVideoRecording());
}

// ---- preview -----------------------------------------------------------------------------------

void CameraScreenState::_sendMedia()
{
    if (!_capturedMediaPath || !_capturedMediaType)
        return;
    const QString path = *_capturedMediaPath;
    const QString type = *_capturedMediaType;
    if (_closed)
        return;
    emit mediaCaptured(path, type);
    closeWith(QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("type"), type}});
}

void CameraScreenState::_retakeMedia()
{
    _showPreview = false;
    _capturedMediaPath.reset();
    _capturedMediaType.reset();
    emit changed();
}

void CameraScreenState::close()
{
    closeWith({});
}

bool CameraScreenState::isOnTopPage() const
{
    QQuickItem *top = core::Navigator::instance().topItem();
    if (!top)
        return false;
    for (QObject *node = parent(); node; node = node->parent()) {
        for (auto *item = qobject_cast<QQuickItem *>(node); item; item = item->parentItem())
            if (item == top)
                return true;
    }
    return false;
}

void CameraScreenState::closeWith(const QVariant &result)
{
    if (_closed)
        return;
    _closed = true;
    if (isOnTopPage())
        core::Navigator::instance().pop(result);
}
