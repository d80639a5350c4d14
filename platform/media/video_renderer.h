#pragma once
#include <QObject>
#include <QSize>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>
#include <memory>
#include <qcoro/qcorotask.h>

#include "media/media_stream.h"

class QVideoSink;

namespace media {

class UiGate;

// Shows the first video track of a stream. Its frames go to its video sink, which a view watches
// (VideoFrameView { videoSink: renderer.videoSink }, media/view); the sink is made when a view first
// asks for it, since Qt Multimedia's backend loads with the first sink.
// Frames are converted on GStreamer's thread and handed over on the UI thread; a frame that
// arrives while the previous one is still on its way is dropped rather than queued.
class VideoRenderer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVideoSink *videoSink READ videoSink CONSTANT)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY sourceChanged)
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY initializedChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)

public:
    explicit VideoRenderer(QObject *parent = nullptr);
    ~VideoRenderer() override;

    // Makes the renderer ready to show frames; again after dispose().
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }

    StreamPtr srcObject() const { return m_source; }
    // Shows stream (its first video track), or nothing for null.
    void setSrcObject(StreamPtr stream);
    bool hasSource() const { return m_source != nullptr; }

    // Releases the source; the renderer shows nothing until initialised again.
    QCoro::Task<void> dispose();

    QVideoSink *videoSink();
    QSize videoSize() const { return m_size; }
    QVideoFrame lastFrame() const { return m_lastFrame; }
    quint64 renderedFrames() const { return m_rendered; }

signals:
    void sourceChanged();
    void initializedChanged();
    void videoSizeChanged();
    void frameRendered();

private:
    void detachTrack();
    void showFrame(const QVideoFrame &frame);

    std::shared_ptr<UiGate> m_gate;
    bool m_initialized = false;
    StreamPtr m_source;
    TrackPtr m_track;
    quint64 m_consumer = 0;
    QVideoSink *m_sink = nullptr; // a child, made on first use
    QVideoFrame m_lastFrame;
    QSize m_size;
    quint64 m_rendered = 0;
    std::shared_ptr<std::atomic<bool>> m_framePending = std::make_shared<std::atomic<bool>>(false);
};

} // namespace media
