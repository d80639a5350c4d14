/*
 * Declares a camera list and a per-camera controller on top of Qt Multimedia. QtCameraCapture
 * hands out controllers and gives ownership to the caller; a controller holds one camera's capture
 * objects for its whole life. Preview, stills and video share the one capture session, and
 * pictures and recordings come back as file paths through coroutines.
 */
#pragma once
#include <QAudioInput>
#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaRecorder>
#include <memory>

#include "camera/camera_capture.h"

// The machine's cameras through Qt Multimedia (QCamera, QImageCapture, QMediaRecorder).
namespace platform {

class QtCameraController : public CameraController
{
    Q_OBJECT
public:
    QtCameraController(const CameraDescription &camera, ResolutionPreset preset, bool enableAudio, QString folder);
    ~QtCameraController() override;

    CameraDescription description() const override { return m_description; }
    QCoro::Task<> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    bool isRecordingVideo() const override { return m_recording; }
    QCoro::Task<QString> takePicture() override;
    QCoro::Task<> startVideoRecording() override;
    QCoro::Task<QString> stopVideoRecording() override;
    QCoro::Task<> setFlashMode(FlashMode mode) override;
    QCoro::Task<> dispose() override;

private:
    void requireInitialized() const;
    CameraDescription m_description;
    QString m_folder;
    bool m_initialized = false;
    bool m_recording = false;
    // isRecordingVideo() reads m_recording alone, so callers of the public interface do not see
    // this flag or the next one.
    bool m_startingRecording = false;
    bool m_stoppingRecording = false;
    // Empty after construction, like m_audioInput, while the image capture, recorder and session
    // below are built together with the controller.
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QAudioInput> m_audioInput;
    QImageCapture m_imageCapture;
    QMediaRecorder m_recorder;
    // Destroyed first, while everything it refers to still exists.
    QMediaCaptureSession m_session;
};

class QtCameraCapture : public CameraCapture
{
public:
    explicit QtCameraCapture(QString folder = defaultCaptureFolder());
    QCoro::Task<QList<CameraDescription>> availableCameras() override;
    // The caller owns the returned controller; this object keeps just the folder and no list of
    // what it made.
    std::unique_ptr<CameraController> createController(const CameraDescription &camera, ResolutionPreset preset,
                                                       bool enableAudio) override;

private:
    QString m_folder;
};

} // namespace platform
