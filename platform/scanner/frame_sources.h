#pragma once
#include <QCamera>
#include <QDateTime>
#include <QImage>
#include <QMediaCaptureSession>
#include <QPointer>
#include <QVideoSink>
#include <memory>

#include "scanner/barcode_scanner.h"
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

// The X display of DISPLAY, grabbed through GStreamer's ximagesrc a few times a second. Once
// started, its pipeline's errors and warnings are logged; an error, the end of the stream or a
// broken connection to the display stops it and is reported as failed().
class ScreenFrameSource : public FrameSource
{
    Q_OBJECT
public:
    explicit ScreenFrameSource(QString displayName, int framesPerSecond = 4);
    ~ScreenFrameSource() override;
    QCoro::Task<> start() override;
    void stop() override;

    // The running pipeline, or null: tests post bus messages on it.
    GstElement *pipelineForTesting() const { return m_pipeline; }

    // The way from GStreamer's threads to this source, one per pipeline: closed when the pipeline
    // stops, so nothing of an old pipeline reaches a new one.
    class Link;
    // Called through the link, on this source's thread.
    void onPipelineMessage(const QString &element, const QString &text, const QString &detail, bool isError);
    void onDisplayLost();

private:
    void failWith(const QString &message);

    QString m_displayName;
    int m_framesPerSecond;
    GstElement *m_pipeline = nullptr;
    std::shared_ptr<Link> m_link;
};

} // namespace platform
