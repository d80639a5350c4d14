/*
 * Turns a track's raw 16-bit audio into a loudness reading. A feed consumer sums squared samples
 * on the streaming thread; a full window becomes one decibel value, posted through the gate to the
 * members behind levelChanged, and level() derives its scale from that value when asked.
 */
#include "audio_level_meter.h"

#include <algorithm>
#include <cmath>

#include "media/gst_support.h"

namespace media {

// Sums squares on the streaming thread until a window is full.
struct AudioLevelMeter::Window
{
    double sumOfSquares = 0;
    qint64 samples = 0;
};

namespace {
constexpr qint64 kWindowSamples = 4800; // 100 ms of mono 48 kHz
}

AudioLevelMeter::AudioLevelMeter(QObject *parent) : QObject(parent), m_gate(std::make_shared<UiGate>(this)) {}

AudioLevelMeter::~AudioLevelMeter()
{
    m_gate->close();
    detach();
}

double AudioLevelMeter::level() const
{
    // A half-scale sine, about -9 dBFS, gives (-9 + 60) / 60 * 100 = 85.
    return std::clamp((m_decibels + 60.0) / 60.0 * 100.0, 0.0, 100.0);
}

void AudioLevelMeter::setTrack(TrackPtr track)
{
    detach();
    m_track = std::move(track);
    if (!m_track || m_track->trackKind() != TrackKind::Audio)
        return;
    // Owned by the consumer's closure, so a new track starts with an empty window.
    auto window = std::make_shared<Window>();
    std::shared_ptr<UiGate> gate = m_gate;
    m_consumer = m_track->feed()->addConsumer([this, window, gate](GstSample *sample) {
        GstMapInfo map;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto *samples = reinterpret_cast<const qint16 *>(map.data);
        const qint64 count = qint64(map.size / sizeof(qint16));
        for (qint64 i = 0; i < count; ++i) {
            const double value = samples[i] / 32768.0;
            window->sumOfSquares += value * value;
        }
        window->samples += count;
        gst_buffer_unmap(buffer, &map);
        // Windows end on buffer boundaries: with 1024-sample buffers the fifth closes the window
        // at 5120, and the mean divides by that real count.
        if (window->samples < kWindowSamples)
            return;
        const double rms = std::sqrt(window->sumOfSquares / double(window->samples));
        // Silence has no finite logarithm, so it takes the -100 floor directly.
        const double decibels = rms > 0 ? std::max(20.0 * std::log10(rms), -100.0) : -100.0;
        *window = Window{};
        gate->post([this, decibels] {
            m_decibels = decibels;
            ++m_measurements;
            emit levelChanged();
        });
    });
}

void AudioLevelMeter::detach()
{
    if (m_track && m_consumer)
        m_track->feed()->removeConsumer(m_consumer);
    m_track.reset();
    m_consumer = 0;
}

} // namespace media
