#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "foundation/failure.h"

// The device's address book: a permission request and a read of every contact with its phone
// numbers (no photos). A platform without an address book service answers "not granted".
namespace platform {

struct DeviceContact
{
    QString identifier;
    QString displayName;
    // In the order the device keeps them, written as the device gives them.
    QStringList phoneNumbers;
};

class DeviceContacts
{
public:
    static constexpr const char *kind = "device_contacts";
    virtual ~DeviceContacts() = default;
    // Asks for read and write access; true when granted. Throws Failure when the platform cannot
    // answer the request.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Every contact with its properties. Throws Failure when they cannot be read.
    virtual QCoro::Task<QList<DeviceContact>> getContacts() = 0;
};

// Linux desktops have no address book service the application may read: access is never granted,
// so callers fall back to what they show without contacts.
class UnavailableDeviceContacts : public DeviceContacts
{
public:
    QCoro::Task<bool> requestPermission() override { co_return false; }
    QCoro::Task<QList<DeviceContact>> getContacts() override
    {
        throw Failure(QStringLiteral("Bu platformda rehber erişimi yok"), QStringLiteral("contacts-unavailable"));
        co_return {};
    }
};

} // namespace platform
