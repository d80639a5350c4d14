#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "backend/auth.h"
#include "core/singleton.h"

// Signs the person out of the backend's authentication. Made on first use from the default backend
// app (its construction fails when the app has not been initialised).
class FirebaseAuthService : public QObject, public core::Singleton<FirebaseAuthService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FirebaseAuthService(core::SingletonKey);

    // Logs and passes a failure on unchanged.
    QCoro::Task<void> signOut();

    backend::Auth &auth() const { return m_auth; }

private:
    backend::Auth &m_auth;
};
