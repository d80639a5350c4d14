/*
 * Turns browser-style constraint maps into running captures and wraps the resulting tracks in a
 * MediaStream. A request is checked first, then the microphone permission is asked, then
 * captureReady() is awaited, and only after that are sources taken from the registered
 * CaptureSources and started. Errors are Failures whose text begins with a browser error name. The
 * camera index and request stored on a capture here are what switchCamera later steps from.
 */
#include "media_devices.h"

#include "media/call_preparation.h"
#include "media/gst_support.h"
#include "media/microphone_permission.h"
#include "foundation/registry.h"

namespace media {
namespace {

// Absent, null and false mean "not asked for". Anything else counts as a request, so an empty map
// {} asks for the medium with its defaults.
bool wanted(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return true; // a map of constraints
}

// A constraint given as a plain value or as {"ideal": v} / {"exact": v}.
QVariant constraintValue(const QVariantMap &constraints, const QString &key)
{
    const QVariant value = constraints.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return value;
    const QVariantMap range = value.toMap();
    // The first key present wins, in this order: {"ideal": 1280, "max": 1920} gives 1280 and
    // {"min": 640} gives 640. A map with none of the four yields an invalid value, which callers
    // treat as unset.
    for (const char *which : {"exact", "ideal", "max", "min"})
        if (range.contains(QLatin1String(which)))
            return range.value(QLatin1String(which));
    return {};
}

AudioProcessing audioProcessing(const QVariant &audio)
{
    AudioProcessing processing;
    // A plain true converts to an empty map, so every switch and the volume keep the defaults of
    // AudioProcessing.
    const QVariantMap constraints = audio.toMap();
    auto readSwitch = [&](const char *key, bool &target) {
        const QVariant value = constraintValue(constraints, QLatin1String(key));
        if (value.isValid())
            target = value.toBool();
    };
    readSwitch("echoCancellation", processing.echoCancellation);
    readSwitch("noiseSuppression", processing.noiseSuppression);
    readSwitch("autoGainControl", processing.autoGainControl);
    if (const QVariant volume = constraintValue(constraints, QStringLiteral("volume")); volume.isValid())
        processing.volume = volume.toDouble();
    return processing;
}

VideoRequest videoRequest(const QVariant &video)
{
    const QVariantMap constraints = video.toMap();
    // A missing or unreadable number becomes 0: {"width": {"ideal": 1280}} alone gives a request
    // of 1280, 0, 0.
    return {constraintValue(constraints, QStringLiteral("width")).toInt(),
            constraintValue(constraints, QStringLiteral("height")).toInt(),
            constraintValue(constraints, QStringLiteral("frameRate")).toInt()};
}

TrackPtr captureCamera(CaptureSources &sources, int index, const VideoRequest &request)
{
    TrackPtr track = startCapture(TrackKind::Video, sources.camera(index, request));
    // Kept on the capture so that switchCamera can find the next index and ask the new camera for
    // the same size and rate.
    track->capture()->cameraIndex = index;
    track->capture()->videoRequest = request;
    return track;
}

bool speakerphoneOn = false;

} // namespace

QCoro::Task<StreamPtr> getUserMedia(QVariantMap constraints)
{
    // The map is a by-value parameter, so it lives in the coroutine and stays valid across the
    // waits below.
    const QVariant audio = constraints.value(QStringLiteral("audio"));
    const QVariant video = constraints.value(QStringLiteral("video"));
    if (!wanted(audio) && !wanted(video))
        throw Failure(QStringLiteral("TypeError: neither audio nor video requested"), QStringLiteral("TypeError"));
    // GStreamer and the call's plug-ins get ready while the permission is asked.
    prepareCallsInBackground();
    // The permission is settled before any source is opened, so a refusal leaves nothing to undo.
    // Without a registered MicrophonePermission the request goes ahead as granted.
    if (wanted(audio)) {
        // A refused microphone fails as a browser's capture does; a platform that cannot answer
        // lets the device decide.
        bool granted = true;
        if (MicrophonePermission *permission = platform::find<MicrophonePermission>()) {
            try {
                granted = co_await permission->request();
            } catch (...) {
                granted = true;
            }
        }
        if (!granted)
            throw Failure(QStringLiteral("NotAllowedError: Permission denied"), QStringLiteral("NotAllowedError"));
    }
    co_await captureReady();
    CaptureSources &sources = platform::require<CaptureSources>();
    auto stream = std::make_shared<MediaStream>();
    // A failing capture throws here; tracks captured before it stop with the dropped stream.
    if (wanted(audio))
        stream->addTrack(startCapture(TrackKind::Audio, sources.microphone(), audioProcessing(audio)));
    if (wanted(video)) {
        if (sources.cameraCount() < 1)
            throw deviceNotFound(QStringLiteral("camera"));
        stream->addTrack(captureCamera(sources, 0, videoRequest(video)));
    }
    co_return stream;
}

QCoro::Task<StreamPtr> getDisplayMedia(QVariantMap constraints)
{
    if (!wanted(constraints.value(QStringLiteral("video"))))
        throw Failure(QStringLiteral("TypeError: a display capture needs video"), QStringLiteral("TypeError"));
    co_await captureReady();
    CaptureSources &sources = platform::require<CaptureSources>();
    auto stream = std::make_shared<MediaStream>();
    stream->addTrack(startCapture(TrackKind::Video, sources.display()));
    co_return stream;
}

QCoro::Task<void> switchCamera(TrackPtr track)
{
    if (!track || track->trackKind() != TrackKind::Video || !track->capture() || !track->isLive())
        throw Failure(QStringLiteral("InvalidStateError: not a live camera track"),
                      QStringLiteral("InvalidStateError"));
    CaptureSources &sources = platform::require<CaptureSources>();
    const int count = sources.cameraCount();
    CapturePipeline *capture = track->capture();
    if (count < 2)
        throw deviceNotFound(QStringLiteral("another camera"));
    // Wraps around: with 2 cameras, index 0 goes to 1 and index 1 goes back to 0.
    const int next = (capture->cameraIndex + 1) % count;
    capture->replaceSource(sources.camera(next, capture->videoRequest));
    // Advanced only after replaceSource() has returned, so a retry after a throw aims at the same
    // camera again, given the same count.
    capture->cameraIndex = next;
    co_return;
}

QCoro::Task<void> setSpeakerphoneOn(bool on)
{
    // One flag for the whole process, not tied to a stream or connection.
    speakerphoneOn = on;
    co_return;
}

bool isSpeakerphoneOn()
{
    return speakerphoneOn;
}

} // namespace media
