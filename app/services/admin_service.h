#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "core/singleton.h"

// The administration side of the app. Until the administration server and its checks are part of
// this build, nobody counts as an administrator.
class AdminService : public QObject, public core::Singleton<AdminService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AdminService(core::SingletonKey);

    // True only for an active administrator; false on any failure.
    QCoro::Task<bool> isAdmin();
};
