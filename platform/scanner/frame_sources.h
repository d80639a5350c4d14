#pragma once
#include <QCamera>
#include <QDateTime>
#include <QImage>
#include <QMediaCaptureSession>
#include <QPointer>
#include <QVideoSink>
#include <memory>

#include "barcode_scanner.h"
#include "foundation/scheduler.h"

typedef struct _GstElement GstElement;

// The frame sources the platform layer can give a scanner.
namespace platform {

// The camera through Qt Multimedia: the back camera when one says so, else the default one.
class CameraFrameSource : public FrameSource
{
    Q_OBJECT
public:
    explicit CameraFrameSource(CameraFacing facing);
    ~CameraFrameSource() override;
    QCoro::Task<> start() override;
    void stop() override;
    QCoro::Task<> setTorch(bool on) override;

private:
    CameraFacing m_facing;
    // The session goes first, while the camera and the sink it refers to still exist.
    QVideoSink m_sink;
    std::unique_ptr<QCamera> m_camera;
    QMediaCaptureSession m_session;
};

// An image file, delivered a few times a second and read again whenever the file changes.
class ImageFileFrameSource : public FrameSource
{
    Q_OBJECT
public:
    explicit ImageFileFrameSource(QString path, qint64 intervalMs = 200);
    ~ImageFileFrameSource() override;
    QCoro::Task<> start() override;
    void stop() override;

private:
    bool reloadIfChanged();
    QString m_path;
    qint64 m_intervalMs;
    QImage m_image;
    QDateTime m_modified;
    qint64 m_size = -1;
    core::TimerPtr m_timer;
};

// The X display of DISPLAY, grabbed through GStreamer's ximagesrc a few times a second.
class ScreenFrameSource : public FrameSource
{
    Q_OBJECT
public:
    explicit ScreenFrameSource(QString displayName, int framesPerSecond = 4);
    ~ScreenFrameSource() override;
    QCoro::Task<> start() override;
    void stop() override;

    // Called on GStreamer's streaming thread.
    void deliverFromStreamingThread(const QImage &frame);

private:
    QString m_displayName;
    int m_framesPerSecond;
    GstElement *m_pipeline = nullptr;
};

} // namespace platform
