#pragma once
#include <QMetaType>
#include <qcoro/qcorotask.h>

// The platform's camera permission: a status query and a request.
namespace platform {

enum class PermissionStatus { denied, granted, restricted, limited, permanentlyDenied };

class CameraPermission
{
public:
    static constexpr const char *kind = "camera_permission";
    virtual ~CameraPermission() = default;
    // Both throw Failure when the platform cannot answer.
    virtual QCoro::Task<PermissionStatus> status() = 0;
    virtual QCoro::Task<PermissionStatus> request() = 0;
};

// Linux grants camera access to every program: the answer is always granted, and a missing
// camera shows up when the scanner starts.
class LinuxCameraPermission : public CameraPermission
{
public:
    QCoro::Task<PermissionStatus> status() override { co_return PermissionStatus::granted; }
    QCoro::Task<PermissionStatus> request() override { co_return PermissionStatus::granted; }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PermissionStatus)
