/*
 * Builds the GStreamer elements that local capture starts from, each paired with a label. One set
 * of sources opens the machine's devices, the other makes live test patterns, and both report an
 * absent device through deviceNotFound. Camera sources share videoCaps, which turns the wanted
 * size and rate into the caps filter ending their bin; testPatternCamera serves both sets.
 */
#include "capture_sources.h"

#include <QDir>
#include <QRegularExpression>

#include "media/gst_support.h"

namespace media {

Failure deviceNotFound(const QString &device)
{
    return Failure(QStringLiteral("NotFoundError: Requested device not found (%1)").arg(device),
                   QStringLiteral("NotFoundError"));
}

// ---- the machine's devices ----

CaptureSource DeviceCaptureSources::microphone()
{
    // pulsesrc connects to the sound server when it opens: try that now, so that a machine without
    // a sound server fails here, with a clear reason, instead of in the middle of a call set-up.
    GstElement *source = makeElement("pulsesrc");
    // Takes ownership of the floating reference, so the unref on either path below frees this
    // trial element.
    gst_object_ref_sink(source);
    const bool opened = gst_element_set_state(source, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    // An element must be back in the NULL state before its last reference goes, whether or not it
    // opened.
    gst_element_set_state(source, GST_STATE_NULL);
    if (!opened) {
        gst_object_unref(source);
        throw deviceNotFound(QStringLiteral("microphone"));
    }
    // Hand back a floating reference like every other source.
    GstElement *fresh = makeElement("pulsesrc");
    gst_object_unref(source);
    return {fresh, QStringLiteral("Default microphone")};
}

namespace {
QStringList cameraDevices()
{
    // The glob below also lets through names such as video-old; only video followed by digits is
    // kept, since the name ends up in a pipeline description.
    static const QRegularExpression videoNode(QStringLiteral("^video[0-9]+$"));
    QStringList devices;
    // Device nodes are listed only with the System filter. The name order decides which camera an
    // index means: with video0 and video2 present, index 1 is /dev/video2.
    const QStringList entries =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (videoNode.match(entry).hasMatch())
            devices << QStringLiteral("/dev/") + entry;
    return devices;
}

QString videoCaps(int width, int height, int frameRate)
{
    QString caps = QStringLiteral("video/x-raw");
    // Size counts only when both sides are given. 640, 480 and 15 give
    // video/x-raw,width=640,height=480,framerate=15/1, while three zeros leave plain video/x-raw
    // and so no constraint on size or rate.
    if (width > 0 && height > 0)
        caps += QStringLiteral(",width=%1,height=%2").arg(width).arg(height);
    if (frameRate > 0)
        caps += QStringLiteral(",framerate=%1/1").arg(frameRate);
    return QStringLiteral("capsfilter caps=\"%1\"").arg(caps);
}
} // namespace

int DeviceCaptureSources::cameraCount()
{
    return m_testCameras >= 0 ? m_testCameras : int(cameraDevices().size());
}

CaptureSource DeviceCaptureSources::camera(int index, const VideoRequest &request)
{
    // Zero test cameras also takes this branch: every index is then refused and the machine's own
    // cameras stay unused.
    if (m_testCameras >= 0) {
        if (index < 0 || index >= m_testCameras)
            throw deviceNotFound(QStringLiteral("camera"));
        return testPatternCamera(index, QSize(640, 480), 15);
    }
    // Listed afresh on each call, so an index from an earlier cameraCount() is checked against the
    // devices present now.
    const QStringList devices = cameraDevices();
    if (index < 0 || index >= devices.size())
        throw deviceNotFound(QStringLiteral("camera"));
    // The device path comes from the /dev listing above and matches /dev/video[0-9]+ only.
    GstElement *bin = makeBin(QStringLiteral("v4l2src device=%1 ! videoconvert ! videoscale ! videorate ! %2")
                                  .arg(devices[index], videoCaps(request.width, request.height, request.frameRate)));
    return {bin, QStringLiteral("Camera %1 (%2)").arg(index + 1).arg(devices[index])};
}

CaptureSource DeviceCaptureSources::display()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        throw deviceNotFound(QStringLiteral("display"));
    // Without damage tracking ximagesrc fetches whole frames instead of changed regions; videorate
    // then drops or repeats frames to hold 15 a second.
    GstElement *bin = makeBin(QStringLiteral("ximagesrc use-damage=false show-pointer=true ! videoconvert ! videorate "
                                             "! capsfilter caps=\"video/x-raw,framerate=15/1\""));
    return {bin, QStringLiteral("Screen")};
}

// ---- test patterns ----

CaptureSource TestPatternCaptureSources::microphone()
{
    if (!m_options.microphone)
        throw deviceNotFound(QStringLiteral("microphone"));
    ++m_microphoneCaptures;
    return {makeBin(QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5")),
            QStringLiteral("Test microphone")};
}

int TestPatternCaptureSources::cameraCount()
{
    return m_options.cameras;
}

CaptureSource testPatternCamera(int index, QSize size, int frameRate)
{
    // Even indexes get colour bars and odd ones the ball, so neighbouring cameras can be told
    // apart.
    const QString pattern = index % 2 == 0 ? QStringLiteral("smpte") : QStringLiteral("ball");
    return {makeBin(QStringLiteral("videotestsrc is-live=true pattern=%1 horizontal-speed=2 ! %2")
                        .arg(pattern, videoCaps(size.width(), size.height(), frameRate))),
            QStringLiteral("Test camera %1").arg(index + 1)};
}

CaptureSource TestPatternCaptureSources::camera(int index, const VideoRequest &)
{
    if (index < 0 || index >= m_options.cameras)
        throw deviceNotFound(QStringLiteral("camera"));
    // Small frames whatever the ideal: tests must stay light on a two-core machine.
    return testPatternCamera(index, m_options.cameraSize, m_options.frameRate);
}

CaptureSource TestPatternCaptureSources::display()
{
    if (!m_options.display)
        throw deviceNotFound(QStringLiteral("display"));
    // Counted after the availability check, so a refused capture leaves the count unchanged.
    ++m_displayCaptures;
    return {makeBin(QStringLiteral("videotestsrc is-live=true pattern=snow ! %1")
                        .arg(videoCaps(m_options.cameraSize.width(), m_options.cameraSize.height(), 10))),
            QStringLiteral("Test screen")};
}

} // namespace media
