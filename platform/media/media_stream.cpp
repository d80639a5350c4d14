/*
 * Runs local captures and fans their raw samples out to consumers. A CapturePipeline links a
 * source to a conversion bin that ends in an appsink; each sample goes from onNewSample into the
 * shared TrackFeed, which calls the consumers on the GStreamer thread. MediaStreamTrack puts an
 * identity and a lifetime on top: a local track owns its pipeline, while a remote one has only a
 * feed that others fill. The feed is shared between sink and track, so it outlives whichever goes
 * first. Stopping a track is final, whereas a pipeline can be stopped and started again for a new
 * source or new processing.
 */
#include "media_stream.h"

#include <QUuid>
#include <algorithm>
#include <cstring>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include "media/gst_support.h"

namespace media {

const char *const kRawAudioCaps = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";
const char *const kRawVideoCaps = "video/x-raw,format=I420";

namespace {
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A copy of sample with the same size and timing that carries silence or a black frame.
GstSample *blankSample(GstSample *sample, TrackKind kind)
{
    GstBuffer *in = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    // Fresh memory of the same size, because the captured buffer may be shared and must not be
    // overwritten. Only flags, timing and other metadata are copied into it.
    GstBuffer *out = gst_buffer_new_allocate(nullptr, gst_buffer_get_size(in), nullptr);
    gst_buffer_copy_into(out, in, GST_BUFFER_COPY_METADATA, 0, -1);
    GstVideoInfo info;
    if (kind == TrackKind::Video && caps && gst_video_info_from_caps(&info, caps)) {
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &info, out, GST_MAP_WRITE)) {
            for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
                const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane);
                // Black in I420 is luma 16 with both chroma planes at 128; zeros would show as
                // green. Each plane is filled by its full stride times its rows, so a 640x480
                // frame with unpadded rows gets 307200 bytes of 16 and twice 76800 bytes of 128.
                memset(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane), plane == 0 ? 16 : 128,
                       size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane)) * size_t(rows));
            }
            gst_video_frame_unmap(&frame);
        }
    } else {
        // Zero is silence in signed 16-bit audio.
        gst_buffer_memset(out, 0, 0, gst_buffer_get_size(out));
    }
    GstSample *blank = gst_sample_new(out, caps, gst_sample_get_segment(sample), nullptr);
    gst_buffer_unref(out);
    return blank;
}

GstFlowReturn onNewSample(GstAppSink *sink, gpointer data)
{
    // The pull hands over a reference, which is released after delivery. Consumers borrow the
    // sample, so one that keeps it must take its own reference. A null means the sink has ended or
    // is stopping.
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    (*static_cast<std::shared_ptr<TrackFeed> *>(data))->deliver(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}
} // namespace

// ---- TrackFeed ----

quint64 TrackFeed::addConsumer(Consumer consumer)
{
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and are not reused, which leaves 0 free for callers to mean "no consumer".
    const quint64 id = m_nextId++;
    m_consumers.emplace(id, std::move(consumer));
    return id;
}

void TrackFeed::removeConsumer(quint64 id)
{
    // deliver() holds this same lock while it calls consumers, so the erase waits for a running
    // call to finish. For the same reason a consumer must not add or remove consumers from inside
    // its callback: the mutex is not recursive.
    std::lock_guard lock(m_mutex);
    m_consumers.erase(id);
}

void TrackFeed::end()
{
    // Set before taking the lock, so deliveries that start from now on return at once while this
    // call waits for the current one to finish. The flag is not reset anywhere.
    m_ended = true;
    std::lock_guard lock(m_mutex);
    m_consumers.clear();
}

void TrackFeed::deliver(GstSample *sample)
{
    if (m_ended)
        return;
    std::lock_guard lock(m_mutex);
    if (m_consumers.empty())
        return;
    // Both branches yield one owned reference, released after the loop. The blank is built once
    // and shared by the consumers, and not at all when nobody listens.
    GstSample *delivered = m_enabled ? gst_sample_ref(sample) : blankSample(sample, m_kind);
    for (auto &[id, consumer] : m_consumers)
        consumer(delivered);
    gst_sample_unref(delivered);
}

void connectSinkToFeed(GstElement *appsink, std::shared_ptr<TrackFeed> feed)
{
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onNewSample;
    // The sink holds a heap-allocated shared_ptr, which is its share in the feed; the notify
    // deletes it together with the callbacks.
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new std::shared_ptr<TrackFeed>(std::move(feed)),
                               [](gpointer data) { delete static_cast<std::shared_ptr<TrackFeed> *>(data); });
}

// ---- CapturePipeline ----

CapturePipeline::CapturePipeline(TrackKind kind, CaptureSource source, const AudioProcessing &processing)
    : m_kind(kind), m_label(source.label), m_processing(processing), m_feed(std::make_shared<TrackFeed>(kind))
{
    // The caps filter pins the raw format ahead of webrtcdsp and volume. With sync=false samples
    // leave as they arrive instead of waiting for the clock, and drop=true discards the oldest
    // once 8 audio buffers or 2 video frames are queued, so a slow consumer costs samples rather
    // than growing delay.
    const QString chain = kind == TrackKind::Audio
        ? QStringLiteral("audioconvert ! audioresample ! %1 ! webrtcdsp name=dsp ! volume name=volume"
                         " ! appsink name=sink sync=false max-buffers=8 drop=true")
              .arg(QLatin1String(kRawAudioCaps))
        : QStringLiteral("videoconvert ! %1 ! appsink name=sink sync=false max-buffers=2 drop=true")
              .arg(QLatin1String(kRawVideoCaps));
    m_pipeline = gst_pipeline_new(nullptr);
    gst_object_ref_sink(m_pipeline);
    try {
        m_processingBin = makeBin(chain);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the source and the pipeline
        // are released here by hand.
        gst_object_unref(source.element);
        gst_object_unref(m_pipeline);
        throw;
    }
    m_source = source.element;
    // The pipeline takes ownership of both, so m_source and m_processingBin are borrowed pointers.
    gst_bin_add_many(GST_BIN(m_pipeline), m_source, m_processingBin, nullptr);
    gst_element_link(m_source, m_processingBin);
    // These lookups return owned references, or null in a video chain, which has no such elements.
    // That null is how the later code tells that there is no processing to set.
    m_dsp = gst_bin_get_by_name(GST_BIN(m_processingBin), "dsp");
    m_volume = gst_bin_get_by_name(GST_BIN(m_processingBin), "volume");
    GstElement *sink = gst_bin_get_by_name(GST_BIN(m_processingBin), "sink");
    connectSinkToFeed(sink, m_feed);
    gst_object_unref(sink);
    applyProcessingProperties();
}

CapturePipeline::~CapturePipeline()
{
    // GStreamer wants an element in the NULL state before its last reference goes. Reaching it
    // also ends the streaming threads.
    stop();
    if (m_dsp)
        gst_object_unref(m_dsp);
    if (m_volume)
        gst_object_unref(m_volume);
    gst_object_unref(m_pipeline);
}

void CapturePipeline::start()
{
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // A failed start may leave some elements opened; going back to NULL releases the device.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        m_running = false;
        throw Failure(QStringLiteral("NotReadableError: Could not start %1").arg(m_label),
                      QStringLiteral("NotReadableError"));
    }
    m_running = true;
}

void CapturePipeline::stop()
{
    m_running = false;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

void CapturePipeline::applyProcessingProperties()
{
    if (m_volume)
        g_object_set(m_volume, "volume", std::clamp(m_processing.volume, 0.0, 10.0), nullptr);
    if (m_dsp) {
        // The echo canceller needs the far end's playback as reference (webrtcechoprobe); this
        // application plays no far-end audio, so there is no echo to cancel and it stays off.
        g_object_set(m_dsp, "echo-cancel", FALSE, "noise-suppression", gboolean(m_processing.noiseSuppression),
                     "gain-control", gboolean(m_processing.autoGainControl), nullptr);
    }
}

void CapturePipeline::setProcessing(const AudioProcessing &processing)
{
    // Compared before m_processing is overwritten, as only a changed switch needs the restart.
    const bool dspChanged = processing.noiseSuppression != m_processing.noiseSuppression
        || processing.autoGainControl != m_processing.autoGainControl
        || processing.echoCancellation != m_processing.echoCancellation;
    m_processing = processing;
    if (!dspChanged) {
        applyProcessingProperties(); // volume changes apply live
        return;
    }
    // webrtcdsp reads its switches when it sets up: restart the capture around the change.
    const bool running = m_running;
    gst_element_set_state(m_pipeline, GST_STATE_READY);
    applyProcessingProperties();
    if (running)
        start();
}

void CapturePipeline::replaceSource(CaptureSource source)
{
    // The pipeline must be in NULL before its source is removed, since removing drops the
    // pipeline's reference to the old element. The processing bin and the feed stay, so consumers
    // remain attached across the swap.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(m_pipeline), m_source);
    m_source = source.element;
    m_label = source.label;
    gst_bin_add(GST_BIN(m_pipeline), m_source);
    gst_element_link(m_source, m_processingBin);
    start();
}

// ---- MediaStreamTrack ----

MediaStreamTrack::MediaStreamTrack(TrackKind kind, QString label, std::shared_ptr<TrackFeed> feed)
    : m_id(newId()), m_kind(kind), m_label(std::move(label)), m_feed(std::move(feed))
{
}

// m_feed is declared before m_capture and so is initialised first; the other way round, capture
// would already be moved from when its feed is read.
MediaStreamTrack::MediaStreamTrack(TrackKind kind, QString label, std::unique_ptr<CapturePipeline> capture)
    : m_id(newId()), m_kind(kind), m_label(std::move(label)), m_feed(capture->feed()), m_capture(std::move(capture))
{
}

MediaStreamTrack::~MediaStreamTrack()
{
    stop();
}

QString MediaStreamTrack::label() const
{
    return m_capture ? m_capture->label() : m_label;
}

void MediaStreamTrack::stop()
{
    if (!m_live)
        return;
    // Cleared first, so a second call, such as the one from the destructor, does nothing. The
    // capture stops before the feed ends.
    m_live = false;
    if (m_capture)
        m_capture->stop();
    m_feed->end();
}

QCoro::Task<void> MediaStreamTrack::applyConstraints(QVariantMap constraints)
{
    if (!m_live)
        throw Failure(QStringLiteral("InvalidStateError: the track has ended"), QStringLiteral("InvalidStateError"));
    if (m_kind != TrackKind::Audio || !m_capture)
        throw Failure(QStringLiteral("NotSupportedError: constraints cannot be changed on this track"),
                      QStringLiteral("NotSupportedError"));
    // Starts from the current values, so keys missing from the constraints keep their setting:
    // {"volume": 0.5} alone changes just the volume and needs no restart.
    AudioProcessing processing = m_capture->processing();
    if (constraints.contains(QStringLiteral("volume")))
        processing.volume = constraints.value(QStringLiteral("volume")).toDouble();
    auto readSwitch = [&](const char *key, bool &target) {
        if (constraints.contains(QLatin1String(key)))
            target = constraints.value(QLatin1String(key)).toBool();
    };
    readSwitch("echoCancellation", processing.echoCancellation);
    readSwitch("noiseSuppression", processing.noiseSuppression);
    readSwitch("autoGainControl", processing.autoGainControl);
    m_capture->setProcessing(processing);
    co_return;
}

QVariantMap MediaStreamTrack::getSettings() const
{
    QVariantMap settings{{QStringLiteral("deviceId"), m_label}};
    if (m_capture && m_kind == TrackKind::Audio) {
        const AudioProcessing &p = m_capture->processing();
        settings.insert({{QStringLiteral("volume"), p.volume},
                         {QStringLiteral("echoCancellation"), p.echoCancellation},
                         {QStringLiteral("noiseSuppression"), p.noiseSuppression},
                         {QStringLiteral("autoGainControl"), p.autoGainControl},
                         {QStringLiteral("sampleRate"), 48000},
                         {QStringLiteral("channelCount"), 1}});
    }
    return settings;
}

TrackPtr startCapture(TrackKind kind, CaptureSource source, const AudioProcessing &processing)
{
    const QString label = source.label;
    auto capture = std::make_unique<CapturePipeline>(kind, source, processing);
    // Started before the track exists: if this throws, the unique_ptr destroys the pipeline and
    // the caller gets no half-made track.
    capture->start();
    return std::make_shared<MediaStreamTrack>(kind, label, std::move(capture));
}

// ---- MediaStream ----

MediaStream::MediaStream(QString id) : m_id(id.isEmpty() ? newId() : std::move(id)) {}

void MediaStream::addTrack(TrackPtr track)
{
    // Null and already present tracks are ignored, so tracksOf() can use each entry without a
    // check.
    if (track && !m_tracks.contains(track))
        m_tracks.append(std::move(track));
}

void MediaStream::removeTrack(const TrackPtr &track)
{
    m_tracks.removeAll(track);
}

QList<TrackPtr> MediaStream::tracksOf(TrackKind kind) const
{
    QList<TrackPtr> found;
    for (const TrackPtr &track : m_tracks)
        if (track->trackKind() == kind)
            found.append(track);
    return found;
}

} // namespace media
