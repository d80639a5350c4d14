#pragma once
#include <functional>
#include <qcoro/qcorotask.h>

class QObject;

// Whether the signed-in user is an administrator, as a screen asks it. AdminService is the
// application's; a test registers its own with platform::provideInstance.
class AdminStatus
{
public:
    static constexpr const char *kind = "admin_status";
    virtual ~AdminStatus() = default;

    // Whether the signed-in user has an active administrator record; false on any failure.
    virtual QCoro::Task<bool> isAdmin() = 0;
    // onChange gets whether the user is an administrator, now and at every change, for as long
    // as context lives.
    virtual void watchAdminStatus(const QObject *context, std::function<void(bool)> onChange) = 0;
};
