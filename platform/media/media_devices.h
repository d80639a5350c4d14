#pragma once
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "media/media_stream.h"

// Local capture, as a WebRTC stack offers it. The sources come from the registered
// CaptureSources kind (real devices on Linux, test patterns in tests).
namespace media {

// Captures what the constraints ask for:
//   {"audio": true | {"echoCancellation": b, "noiseSuppression": b, "autoGainControl": b, ...},
//    "video": false | true | {"width": {"ideal": 1280}, "height": {"ideal": 720}, "frameRate": {"ideal": 30}}}
// Throws a Failure ("NotFoundError: ...") when a device is missing, and "NotAllowedError: Permission
// denied" when the microphone permission is refused; nothing stays captured then.
QCoro::Task<StreamPtr> getUserMedia(QVariantMap constraints);
// Captures the display as a video track. A desktop has no capture of the system's sound, so an
// "audio" request adds no track.
QCoro::Task<StreamPtr> getDisplayMedia(QVariantMap constraints);
// Moves a camera track to the next camera; throws when there is no other camera.
QCoro::Task<void> switchCamera(TrackPtr track);
// The speakerphone route. A desktop plays through its one output, so this records the request.
QCoro::Task<void> setSpeakerphoneOn(bool on);
bool isSpeakerphoneOn();

} // namespace media
