/*
 * Runs the capture page as coroutines over one shared camera controller. start() lists the cameras
 * and opens the first; the photo, recording, switch and flash steps then await the controller,
 * update the members and emit changed() for the view to read again. A finished photo or video puts
 * the page in preview, from where it is sent, which closes the page, or retaken. The steps guard
 * against the page being destroyed while they wait, and log their failures.
 */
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
    // Both timers call back into this object, so they are stopped before its members go.
    if (m_hideControlsTimer)
        m_hideControlsTimer->cancel();
    if (m_recordingTimer)
        m_recordingTimer->cancel();
    // Releasing the camera is not awaited; the disposal keeps the controller until it is done.
    if (m_controller)
        fireAndForget(disposeLater(std::move(m_controller)));
}

void CameraScreenState::fireAndForget(QCoro::Task<> task)
{
    // The task is passed as a parameter because a coroutine moves its parameters into its own
    // frame; a capture would die with the temporary lambda while the task may still be suspended.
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
    if (!m_isCameraInitialized || !m_controller)
        return QStringLiteral("waiting");
    if (m_showPreview)
        return QStringLiteral("preview");
    return QStringLiteral("camera");
}

QUrl CameraScreenState::capturedMediaUrl() const
{
    return m_capturedMediaPath ? QUrl::fromLocalFile(*m_capturedMediaPath) : QUrl();
}

void CameraScreenState::setCaptureMode(const QString &mode)
{
    if (mode != QLatin1String("photo") && mode != QLatin1String("video"))
        return;
    if (mode == m_captureMode)
        return;
    m_captureMode = mode;
    emit changed();
}

QString CameraScreenState::_formatDuration(int seconds)
{
    // There is no hours part: 3725 gives 62 minutes and 5 seconds, so "62:05".
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

void CameraScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    fireAndForget(_initializeCamera());
}

// Needs m_cameras filled and index within it; both callers check that first. The result is shared
// so that a suspended step can keep the controller alive while the page replaces or gives up its
// own pointer.
std::shared_ptr<platform::CameraController> CameraScreenState::makeController(int index)
{
    auto &capture = platform::require<platform::CameraCapture>();
    return std::shared_ptr<platform::CameraController>(
        capture.createController(m_cameras->at(index), platform::ResolutionPreset::high, true));
}

// ---- camera ------------------------------------------------------------------------------------

QCoro::Task<> CameraScreenState::_initializeCamera()
{
    // The page can be destroyed during any co_await. The QPointer then turns null, and no member
    // may be touched after a wait until it has been tested.
    QPointer<CameraScreenState> self(this);
    try {
        auto &capture = platform::require<platform::CameraCapture>();
        const QList<platform::CameraDescription> cameras = co_await capture.availableCameras();
        if (!self)
            co_return;
        m_cameras = cameras;
        emit changed();
        if (cameras.isEmpty())
            co_return;
        auto controller = makeController(m_selectedCameraIndex);
        // Set before initialize() so the view can attach to the video sink early; view() still
        // answers "waiting" until the flag below is set.
        m_controller = controller;
        emit changed();
        co_await controller->initialize();
        if (!self)
            co_return;
        m_isCameraInitialized = true;
        emit changed();
    } catch (...) {
        core::log(QStringLiteral("Kamera başlatma hatası: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<> CameraScreenState::_takePicture()
{
    // The local copy keeps this controller alive through the wait, even if the page goes or
    // switches cameras.
    auto controller = m_controller;
    if (!controller || !controller->isInitialized())
        co_return;
    QPointer<CameraScreenState> self(this);
    try {
        const QString path = co_await controller->takePicture();
        if (!self)
            co_return;
        m_capturedMediaPath = path;
        m_capturedMediaType = QStringLiteral("image");
        m_showPreview = true;
        emit changed();
    } catch (...) {
        core::log(QStringLiteral("Fotoğraf çekme hatası: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<> CameraScreenState::_startVideoRecording()
{
    auto controller = m_controller;
    if (!controller || !controller->isInitialized())
        co_return;
    QPointer<CameraScreenState> self(this);
    // A second start during the first one's wait must not clear m_stopWhenStarted, or a release
    // already noted would be lost and the recording would run on.
    const bool alreadyPending = m_startPending;
    if (!alreadyPending) {
        m_startPending = true;
        m_stopWhenStarted = false;
    }
    try {
        co_await controller->startVideoRecording();
    } catch (...) {
        core::log(QStringLiteral("Video kayıt başlatma hatası: ") + failureText(std::current_exception()));
        // A rejected second start leaves the first one's wait as it was.
        if (self && !alreadyPending)
            m_startPending = m_stopWhenStarted = false;
        co_return;
    }
    if (!self)
        co_return;
    // Must be cleared before the stop below: _stopVideoRecording() would take the start for still
    // pending and only set m_stopWhenStarted again.
    m_startPending = false;
    m_isRecording = true;
    m_recordingSeconds = 0;
    emit changed();
    if (m_recordingTimer)
        m_recordingTimer->cancel();
    m_recordingTimer = core::scheduler().periodic(recordingTickMs, this, [this](core::Timer &) {
        ++m_recordingSeconds;
        emit changed();
    });
    if (m_stopWhenStarted) {
        m_stopWhenStarted = false;
        co_await _stopVideoRecording();
    }
}

QCoro::Task<> CameraScreenState::_stopVideoRecording()
{
    if (m_startPending) {
        // The camera has not confirmed the start yet: stop as soon as it does.
        m_stopWhenStarted = true;
        co_return;
    }
    auto controller = m_controller;
    if (!controller || !controller->isRecordingVideo())
        co_return;
    QPointer<CameraScreenState> self(this);
    try {
        const QString path = co_await controller->stopVideoRecording();
        if (!self)
            co_return;
        m_isRecording = false;
        m_capturedMediaPath = path;
        m_capturedMediaType = QStringLiteral("video");
        m_showPreview = true;
        emit changed();
        if (m_recordingTimer)
            m_recordingTimer->cancel();
        // m_recordingSeconds keeps its last count, which the preview's duration label shows.
        m_recordingTimer.reset();
    } catch (...) {
        core::log(QStringLiteral("Video kayıt durdurma hatası: ") + failureText(std::current_exception()));
    }
}

void CameraScreenState::endRecordingState()
{
    // Emits nothing itself; _switchCamera() emits changed() afterwards, on success and on failure.
    m_startPending = m_stopWhenStarted = false;
    if (!m_isRecording)
        return;
    m_isRecording = false;
    if (m_recordingTimer)
        m_recordingTimer->cancel();
    m_recordingTimer.reset();
}

QCoro::Task<> CameraScreenState::_switchCamera()
{
    if (!m_cameras || m_cameras->size() <= 1)
        co_return;
    QPointer<CameraScreenState> self(this);
    try {
        // Wraps round: with two cameras, index 1 becomes (1 + 1) % 2 = 0.
        m_selectedCameraIndex = (m_selectedCameraIndex + 1) % int(m_cameras->size());
        emit changed();
        auto previous = m_controller;
        if (previous)
            co_await previous->dispose();
        if (!self)
            co_return;
        // Disposing the camera ended its recording: the page must not keep showing one.
        endRecordingState();
        auto controller = makeController(m_selectedCameraIndex);
        m_controller = controller;
        // Otherwise this coroutine would hold the old controller until initialize() finishes.
        previous.reset();
        emit changed();
        co_await controller->initialize();
        if (!self)
            co_return;
        emit changed();
    } catch (...) {
        core::log(QStringLiteral("Kamera değiştirme hatası: ") + failureText(std::current_exception()));
        // The index, and perhaps the recording flags, changed before the failure, so the view must
        // read them again.
        if (self)
            emit changed();
    }
}

QCoro::Task<> CameraScreenState::_toggleFlash()
{
    auto controller = m_controller;
    if (!controller || !controller->isInitialized())
        co_return;
    QPointer<CameraScreenState> self(this);
    try {
        co_await controller->setFlashMode(m_isFlashOn ? platform::FlashMode::off : platform::FlashMode::torch);
        if (!self)
            co_return;
        // Flipped only once the camera has accepted the mode, so a failure leaves the flag as it
        // was.
        m_isFlashOn = !m_isFlashOn;
        emit changed();
    } catch (...) {
        core::log(QStringLiteral("Flaş açma/kapama hatası: ") + failureText(std::current_exception()));
    }
}

// ---- controls ----------------------------------------------------------------------------------

void CameraScreenState::_toggleControls()
{
    m_showControls = !m_showControls;
    emit changed();
    if (m_showControls)
        _startHideControlsTimer();
}

void CameraScreenState::_startHideControlsTimer()
{
    if (m_hideControlsTimer)
        m_hideControlsTimer->cancel();
    m_hideControlsTimer = core::scheduler().singleShot(hideControlsDelayMs, this, [this] {
        // Checked when the timer fires: if the controls were hidden in the meantime, a toggle
        // would bring them back. During a recording they stay.
        if (m_showControls && !m_isRecording)
            _toggleControls();
    });
}

void CameraScreenState::shutterTapped()
{
    if (m_captureMode == QLatin1String("photo"))
        takePicture();
    else
        _toggleControls();
}

void CameraScreenState::shutterPressAndHold()
{
    if (m_captureMode == QLatin1String("video"))
        fireAndForget(_startVideoRecording());
}

void CameraScreenState::shutterReleased()
{
    // A pending start counts too, or a quick release before the camera confirms would be lost. The
    // mode is not asked, so changing it mid-recording does not block the stop.
    if (m_isRecording || m_startPending)
        fireAndForget(_stopVideoRecording());
}

// ---- preview -----------------------------------------------------------------------------------

void CameraScreenState::_sendMedia()
{
    if (!m_capturedMediaPath || !m_capturedMediaType)
        return;
    // Copied because a slot on mediaCaptured could call retakeMedia(), which resets both members
    // before the pop needs them.
    const QString path = *m_capturedMediaPath;
    const QString type = *m_capturedMediaType;
    if (m_closed)
        return;
    emit mediaCaptured(path, type);
    closeWith(QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("type"), type}});
}

void CameraScreenState::_retakeMedia()
{
    m_showPreview = false;
    m_capturedMediaPath.reset();
    m_capturedMediaType.reset();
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
    // This object is not an item itself, so the search climbs its QObject parents and, from each
    // that is an item, the visual parents, which can form a different chain.
    for (QObject *node = parent(); node; node = node->parent()) {
        for (auto *item = qobject_cast<QQuickItem *>(node); item; item = item->parentItem())
            if (item == top)
                return true;
    }
    return false;
}

void CameraScreenState::closeWith(const QVariant &result)
{
    if (m_closed)
        return;
    // Set before the pop, so a call made during it returns above.
    m_closed = true;
    if (isOnTopPage())
        core::Navigator::instance().pop(result);
}
