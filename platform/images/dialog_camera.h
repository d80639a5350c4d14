#pragma once
#include <QObject>
#include <QString>
#include <QVideoSink>
#include <QCoroTask>
#include <memory>

#include "camera/camera_capture.h"

// The camera behind the image picker's camera dialog: one of the platform's cameras, started when
// made, its live picture in videoSink for the dialog's VideoFrameView, its pictures taken on the
// dialog's request. A failure to start or to take a picture comes as failed(message).
namespace platform {

class DialogCamera : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVideoSink *videoSink READ videoSink CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit DialogCamera(std::unique_ptr<CameraController> controller);

    QVideoSink *videoSink() const { return m_controller->videoSink(); }
    // True once the camera runs and no picture is being taken.
    bool ready() const { return m_ready; }
    Q_INVOKABLE void takePicture();
    // Stops the camera and releases it; the dialog shows no picture from then on.
    QCoro::Task<> close();

signals:
    void readyChanged();
    void pictureTaken(const QString &path);
    void failed(const QString &message);

private:
    QCoro::Task<> start();
    QCoro::Task<> shoot();
    void setReady(bool ready);
    // Runs task to its end; a failure becomes failed(message).
    void run(QCoro::Task<> task);

    std::unique_ptr<CameraController> m_controller;
    bool m_ready = false;
    bool m_closed = false;
};

} // namespace platform
