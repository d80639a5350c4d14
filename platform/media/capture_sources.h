#pragma once
#include <QSize>
#include <QString>
#include <atomic>

#include <gst/gst.h>

#include "foundation/failure.h"

// Where local media comes from. The platform chooses the sources: the Linux implementation opens
// the real devices (PulseAudio, Video4Linux cameras, the X display); tests and benchmarks register
// GStreamer test patterns instead, so no device is needed.
namespace media {

// A capture element (a source or a bin with one source pad) giving raw audio or video, not yet
// in a pipeline, and the label its track shows.
struct CaptureSource
{
    GstElement *element = nullptr; // floating reference, taken over by the capture pipeline
    QString label;
};

// What a call asks of a camera; 0 means no preference. The values are ideals, not demands.
struct VideoRequest
{
    int width = 0;
    int height = 0;
    int frameRate = 0;
};

class CaptureSources
{
public:
    static constexpr const char *kind = "capture_sources";
    virtual ~CaptureSources() = default;

    // Each throws a Failure whose text starts with "NotFoundError" when there is no such device.
    virtual CaptureSource microphone() = 0;
    virtual int cameraCount() = 0;
    virtual CaptureSource camera(int index, const VideoRequest &request) = 0;
    virtual CaptureSource display() = 0;
};

// The failure of a capture with no device behind it.
Failure deviceNotFound(const QString &device);

// The machine's devices: the PulseAudio default source, /dev/video* cameras, the X display. On a
// machine without a camera, test cameras (moving test patterns) may stand in for the machine's:
// the same ones the chat's camera page shows (TOLVIX_TEST_CAMERAS), so video calls work there too.
class DeviceCaptureSources : public CaptureSources
{
public:
    DeviceCaptureSources() = default;
    // testCameras: how many test cameras stand in for the machine's (none of its own is used).
    explicit DeviceCaptureSources(int testCameras) : m_testCameras(testCameras) {}

    CaptureSource microphone() override;
    int cameraCount() override;
    CaptureSource camera(int index, const VideoRequest &request) override;
    CaptureSource display() override;

private:
    int m_testCameras = -1; // below 0: the machine's cameras
};

// A live test pattern as camera index (of a test camera set): small frames whatever is asked,
// scrolling, so that a view showing it moves.
CaptureSource testPatternCamera(int index, QSize size, int frameRate);

// Live GStreamer test patterns: a 440 Hz sine at half scale (-9 dBFS), one moving pattern per
// camera, and a noise pattern as the display. Each device can be switched off to make its capture
// fail as a missing device does.
class TestPatternCaptureSources : public CaptureSources
{
public:
    struct Options
    {
        bool microphone = true;
        int cameras = 2;
        bool display = true;
        QSize cameraSize{320, 240};
        int frameRate = 15;
    };
    TestPatternCaptureSources() = default;
    explicit TestPatternCaptureSources(Options options) : m_options(options) {}

    CaptureSource microphone() override;
    int cameraCount() override;
    CaptureSource camera(int index, const VideoRequest &request) override;
    CaptureSource display() override;

    Options &options() { return m_options; }
    // How many captures each device has handed out.
    int microphoneCaptures() const { return m_microphoneCaptures; }
    int displayCaptures() const { return m_displayCaptures; }

private:
    Options m_options;
    std::atomic<int> m_microphoneCaptures = 0;
    std::atomic<int> m_displayCaptures = 0;
};

} // namespace media
