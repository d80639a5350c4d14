#pragma once
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

#include "backend/auth.h"
#include "backend/backend_failure.h"
#include "backend/firestore.h"

// The backend app: created once, as the default app "[DEFAULT]", from the backend options supplied
// with the build. It opens the shared store in the backend folder and loads this installation's
// signed-in user. Only the project id and the application id may ever be shown or logged.
namespace backend {

struct BackendOptions
{
    QString apiKey; // secret
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString iosBundleId;
};

class BackendApp
{
public:
    static constexpr const char *defaultAppName = "[DEFAULT]";

    // Creates the default app (or answers the existing one). Fails with BackendFailure
    // ("initialization-failed") when the store cannot be opened.
    static QCoro::Task<BackendApp *> initializeApp(BackendOptions options);
    // The default app; throws BackendFailure ("no-app") when it has not been initialised.
    static BackendApp &app();
    static bool isInitialized();
    // Closes the store and forgets the default app (tests, between cases).
    static void reset();

    QString name() const { return QString::fromLatin1(defaultAppName); }
    const BackendOptions &options() const { return m_options; }
    Firestore &firestore() { return *m_firestore; }
    Auth &auth() { return *m_auth; }
    // This installation's identity towards the backend (random, kept in the installation folder).
    const QString &installationId() const { return m_installationId; }

    ~BackendApp();

private:
    struct Private;
    BackendApp(BackendOptions options, QString installationId);
    BackendOptions m_options;
    QString m_installationId;
    std::unique_ptr<Firestore> m_firestore;
    std::unique_ptr<Auth> m_auth;
    std::shared_ptr<void> m_keepAlive;
};

} // namespace backend
