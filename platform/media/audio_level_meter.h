#pragma once
#include <QObject>
#include <memory>

#include "media/media_stream.h"

namespace media {

class UiGate;

// Measures the loudness of an audio track: the RMS level in dBFS over 100 ms windows, and the same
// on a 0-100 scale (-60 dBFS and below is 0, full scale is 100).
class AudioLevelMeter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(double decibels READ decibels NOTIFY levelChanged)

public:
    explicit AudioLevelMeter(QObject *parent = nullptr);
    ~AudioLevelMeter() override;

    // Measures track from now on (null stops measuring).
    void setTrack(TrackPtr track);
    double decibels() const { return m_decibels; }
    double level() const;
    int measurements() const { return m_measurements; }

signals:
    void levelChanged();

private:
    void detach();
    struct Window;
    std::shared_ptr<UiGate> m_gate;
    TrackPtr m_track;
    quint64 m_consumer = 0;
    double m_decibels = -100.0;
    int m_measurements = 0;
};

} // namespace media
