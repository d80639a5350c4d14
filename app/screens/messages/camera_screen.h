#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "camera/camera_capture.h"
#include "foundation/scheduler.h"

class QQuickItem;

// The chat's capture page: the live picture of a camera under a layer of controls, a photo mode
// and a video mode (recording while the shutter is held), the preview of the capture with
// "Gönder" and "Yeniden Çek". "Gönder" hands the file back to the opener as the page's pop result
// {"path", "type"} ("image" or "video"); every other way out pops with nothing. CameraScreen.qml
// makes it and only lays out what it holds; the animations are the view's own.
class CameraScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QObject *controller READ controllerObject NOTIFY changed)
    // The live picture of the camera in use (none before one is made).
    Q_PROPERTY(QVideoSink *videoSink READ videoSink NOTIFY changed)
    Q_PROPERTY(int cameraCount READ cameraCount NOTIFY changed)
    Q_PROPERTY(bool showsSwitchCamera READ showsSwitchCamera NOTIFY changed)
    Q_PROPERTY(bool isCameraInitialized READ isCameraInitialized NOTIFY changed)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
    Q_PROPERTY(bool isFlashOn READ isFlashOn NOTIFY changed)
    Q_PROPERTY(int selectedCameraIndex READ selectedCameraIndex NOTIFY changed)
    Q_PROPERTY(QString captureMode READ captureMode WRITE setCaptureMode NOTIFY changed)
    Q_PROPERTY(bool showControls READ showControls NOTIFY changed)
    Q_PROPERTY(int recordingSeconds READ recordingSeconds NOTIFY changed)
    Q_PROPERTY(bool showPreview READ showPreview NOTIFY changed)
    Q_PROPERTY(QString capturedMediaPath READ capturedMediaPath NOTIFY changed)
    Q_PROPERTY(QUrl capturedMediaUrl READ capturedMediaUrl NOTIFY changed)
    Q_PROPERTY(QString capturedMediaType READ capturedMediaType NOTIFY changed)
    Q_PROPERTY(QString recordingLabel READ recordingLabel NOTIFY changed)
    Q_PROPERTY(QString previewDurationLabel READ previewDurationLabel NOTIFY changed)

public:
    static constexpr qint64 hideControlsDelayMs = 3000;
    static constexpr qint64 recordingTickMs = 1000;

    explicit CameraScreenState(QObject *parent = nullptr);
    ~CameraScreenState() override;

    // "waiting", "camera" or "preview".
    QString view() const;
    QObject *controllerObject() const { return m_controller.get(); }
    platform::CameraController *controller() const { return m_controller.get(); }
    QVideoSink *videoSink() const { return m_controller ? m_controller->videoSink() : nullptr; }
    int cameraCount() const { return m_cameras ? int(m_cameras->size()) : 0; }
    bool showsSwitchCamera() const { return m_cameras && m_cameras->size() > 1; }
    bool isCameraInitialized() const { return m_isCameraInitialized; }
    bool isRecording() const { return m_isRecording; }
    bool isFlashOn() const { return m_isFlashOn; }
    int selectedCameraIndex() const { return m_selectedCameraIndex; }
    QString captureMode() const { return m_captureMode; }
    void setCaptureMode(const QString &mode);
    bool showControls() const { return m_showControls; }
    int recordingSeconds() const { return m_recordingSeconds; }
    bool showPreview() const { return m_showPreview; }
    QString capturedMediaPath() const { return m_capturedMediaPath.value_or(QString()); }
    QUrl capturedMediaUrl() const;
    QString capturedMediaType() const { return m_capturedMediaType.value_or(QString()); }
    bool hasCapturedMedia() const { return m_capturedMediaPath.has_value(); }
    QString recordingLabel() const { return QStringLiteral("REC ") + _formatDuration(m_recordingSeconds); }
    QString previewDurationLabel() const { return QStringLiteral("Süre: ") + _formatDuration(m_recordingSeconds); }
    bool hideTimerPending() const { return m_hideControlsTimer && m_hideControlsTimer->isActive(); }

    // The page was first shown: start the camera.
    Q_INVOKABLE void start();
    // The view's controls.
    Q_INVOKABLE void takePicture() { fireAndForget(_takePicture()); }
    Q_INVOKABLE void switchCamera() { fireAndForget(_switchCamera()); }
    Q_INVOKABLE void toggleFlash() { fireAndForget(_toggleFlash()); }
    Q_INVOKABLE void toggleControls() { _toggleControls(); }
    Q_INVOKABLE void sendMedia() { _sendMedia(); }
    Q_INVOKABLE void retakeMedia() { _retakeMedia(); }
    // The shutter: a tap takes a picture in photo mode and falls through to the page's tap in video
    // mode; a long press records in video mode until it ends.
    Q_INVOKABLE void shutterTapped();
    Q_INVOKABLE void shutterPressAndHold();
    Q_INVOKABLE void shutterReleased();
    // Leaves the page without handing anything back.
    Q_INVOKABLE void close();

    // The steps, awaitable by tests. None of them throws: failures are logged.
    QCoro::Task<> _initializeCamera();
    QCoro::Task<> _takePicture();
    QCoro::Task<> _startVideoRecording();
    QCoro::Task<> _stopVideoRecording();
    QCoro::Task<> _switchCamera();
    QCoro::Task<> _toggleFlash();
    void _toggleControls();
    void _startHideControlsTimer();
    void _sendMedia();
    void _retakeMedia();

    // Minutes and seconds, each at least two digits: 65 -> "01:05", 6000 -> "100:00".
    static QString _formatDuration(int seconds);

signals:
    void changed();
    // "Gönder": the capture handed to the opener, just before the page pops with it.
    void mediaCaptured(const QString &path, const QString &type);

private:
    static void fireAndForget(QCoro::Task<> task);
    static QCoro::Task<> disposeLater(std::shared_ptr<platform::CameraController> controller);
    std::shared_ptr<platform::CameraController> makeController(int index);
    void endRecordingState();
    // Pops this screen's own page (never another one on top) with result, once.
    void closeWith(const QVariant &result);
    bool isOnTopPage() const;

    std::shared_ptr<platform::CameraController> m_controller;
    std::optional<QList<platform::CameraDescription>> m_cameras;
    bool m_isCameraInitialized = false;
    bool m_isRecording = false;
    bool m_isFlashOn = false;
    int m_selectedCameraIndex = 0;
    QString m_captureMode = QStringLiteral("photo");
    bool m_showControls = true;
    core::TimerPtr m_hideControlsTimer;
    core::TimerPtr m_recordingTimer;
    int m_recordingSeconds = 0;
    bool m_showPreview = false;
    std::optional<QString> m_capturedMediaPath;
    std::optional<QString> m_capturedMediaType;
    // A start waits for the camera's confirmation; a release in that time stops the recording as
    // soon as it is confirmed.
    bool m_startPending = false;
    bool m_stopWhenStarted = false;
    bool m_started = false;
    bool m_closed = false;
};
