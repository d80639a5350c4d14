#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <qcoro/qcorotask.h>

#include <gst/gst.h>

#include "media/capture_sources.h"

// Media streams and tracks, as a WebRTC stack has them. A track is a live feed of raw samples
// (mono 48 kHz 16-bit audio, or I420 video) that any number of consumers read: a peer connection's
// sender, a video renderer, a level meter. A local track runs its own capture pipeline; a remote
// track is fed by its peer connection.
namespace media {

enum class TrackKind { Audio, Video };

// The raw formats every track carries.
extern const char *const kRawAudioCaps;
extern const char *const kRawVideoCaps;

// Fans a track's samples out to its consumers. Thread-safe: samples arrive on GStreamer threads.
// A disabled feed hands out silence (audio) or black frames (video), as a disabled track sends.
class TrackFeed
{
public:
    using Consumer = std::function<void(GstSample *sample)>;
    explicit TrackFeed(TrackKind kind) : m_kind(kind) {}

    TrackKind kind() const { return m_kind; }
    // Consumers are called on a GStreamer thread; after removeConsumer returns, that one is not
    // running and is never called again.
    quint64 addConsumer(Consumer consumer);
    void removeConsumer(quint64 id);
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Stops all delivery for good.
    void end();
    void deliver(GstSample *sample);

private:
    const TrackKind m_kind;
    std::mutex m_mutex;
    std::map<quint64, Consumer> m_consumers;
    quint64 m_nextId = 1;
    std::atomic<bool> m_enabled = true;
    std::atomic<bool> m_ended = false;
};

// The microphone processing a track applies (webrtcdsp and volume).
struct AudioProcessing
{
    double volume = 1.0;
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
};

class CapturePipeline;

class MediaStreamTrack
{
public:
    // A remote track, fed by a peer connection.
    MediaStreamTrack(TrackKind kind, QString label, std::shared_ptr<TrackFeed> feed);
    // A local track that owns its capture pipeline.
    MediaStreamTrack(TrackKind kind, QString label, std::unique_ptr<CapturePipeline> capture);
    ~MediaStreamTrack();
    MediaStreamTrack(const MediaStreamTrack &) = delete;
    MediaStreamTrack &operator=(const MediaStreamTrack &) = delete;

    QString id() const { return m_id; }
    TrackKind trackKind() const { return m_kind; }
    QString kind() const { return m_kind == TrackKind::Audio ? QStringLiteral("audio") : QStringLiteral("video"); }
    // The capture's device (it changes with a camera switch).
    QString label() const;
    bool enabled() const { return m_feed->isEnabled(); }
    void setEnabled(bool enabled) { m_feed->setEnabled(enabled); }
    // readyState "live" until stop() (or the end of its capture).
    bool isLive() const { return m_live; }
    // Stops the capture for good; the track delivers nothing any more.
    void stop();

    // Audio: "volume" (0-1, more amplifies), "echoCancellation", "noiseSuppression",
    // "autoGainControl". Throws on a stopped track, on a video track and on a remote track.
    QCoro::Task<void> applyConstraints(QVariantMap constraints);
    // The values in force ("volume", the processing switches; "width"/"height" once known).
    QVariantMap getSettings() const;

    const std::shared_ptr<TrackFeed> &feed() const { return m_feed; }
    CapturePipeline *capture() const { return m_capture.get(); }

private:
    const QString m_id;
    const TrackKind m_kind;
    QString m_label;
    std::shared_ptr<TrackFeed> m_feed;
    std::unique_ptr<CapturePipeline> m_capture;
    bool m_live = true;
};
using TrackPtr = std::shared_ptr<MediaStreamTrack>;

// Connects an appsink's samples to a feed; the sink keeps the feed alive.
void connectSinkToFeed(GstElement *appsink, std::shared_ptr<TrackFeed> feed);

// Starts a capture from source for a new local track; throws when the source cannot start.
TrackPtr startCapture(TrackKind kind, CaptureSource source, const AudioProcessing &processing = {});

class MediaStream
{
public:
    explicit MediaStream(QString id = {});
    QString id() const { return m_id; }
    QList<TrackPtr> getTracks() const { return m_tracks; }
    QList<TrackPtr> getAudioTracks() const { return tracksOf(TrackKind::Audio); }
    QList<TrackPtr> getVideoTracks() const { return tracksOf(TrackKind::Video); }
    void addTrack(TrackPtr track);
    void removeTrack(const TrackPtr &track);

private:
    QList<TrackPtr> tracksOf(TrackKind kind) const;
    QString m_id;
    QList<TrackPtr> m_tracks;
};
using StreamPtr = std::shared_ptr<MediaStream>;

// The running capture of one local track: source -> conversion [-> webrtcdsp -> volume] -> feed.
class CapturePipeline
{
public:
    CapturePipeline(TrackKind kind, CaptureSource source, const AudioProcessing &processing);
    ~CapturePipeline();
    const std::shared_ptr<TrackFeed> &feed() const { return m_feed; }
    QString label() const { return m_label; }
    // Throws when the pipeline cannot start (the device cannot be opened).
    void start();
    void stop();
    void setProcessing(const AudioProcessing &processing);
    const AudioProcessing &processing() const { return m_processing; }
    // Swaps the source (camera switch); throws when the new one cannot start.
    void replaceSource(CaptureSource source);
    // Which camera feeds a video capture, and what was asked of it (for a camera switch).
    int cameraIndex = 0;
    VideoRequest videoRequest;

private:
    void applyProcessingProperties();
    const TrackKind m_kind;
    GstElement *m_pipeline = nullptr;
    GstElement *m_source = nullptr;
    GstElement *m_processingBin = nullptr;
    GstElement *m_dsp = nullptr;
    GstElement *m_volume = nullptr;
    QString m_label;
    AudioProcessing m_processing;
    std::shared_ptr<TrackFeed> m_feed;
    bool m_running = false;
};

} // namespace media
