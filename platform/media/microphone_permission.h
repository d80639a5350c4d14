#pragma once
#include <qcoro/qcorotask.h>

// The platform's microphone permission.
namespace media {

class MicrophonePermission
{
public:
    static constexpr const char *kind = "microphone_permission";
    virtual ~MicrophonePermission() = default;
    // True when granted; throws a Failure when the platform cannot answer.
    virtual QCoro::Task<bool> request() = 0;
};

// Linux asks no permission for the microphone: every program may open it, and a missing device
// shows up when the capture starts.
class LinuxMicrophonePermission : public MicrophonePermission
{
public:
    QCoro::Task<bool> request() override { co_return true; }
};

} // namespace media
