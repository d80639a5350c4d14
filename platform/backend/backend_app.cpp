/*
 * Builds, hands out and tears down the process's single default app. Initialisation settles the
 * installation id, opens the store, joins hub, auth engine and databases around it, restores the
 * signed-in user and publishes the app last. Because it suspends on the way, another call may
 * publish first, so it checks again after each wait and gives up its own parts if it lost.
 */
#include "backend_app.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <qcoro/qcorofuture.h>

#include "backend/auth_engine.h"
#include "backend/database.h"
#include "backend/document_store.h"
#include "desktop/folders.h"
#include "foundation/private_file.h"
#include "backend/secure_random.h"

namespace backend {
namespace {

// Empty until an initialisation completes and again after reset(); a function-local static is
// built on first use.
std::unique_ptr<BackendApp> &defaultApp()
{
    static std::unique_ptr<BackendApp> app;
    return app;
}

// Reads as "[core/initialization-failed] The backend could not be initialised: ..." with the
// reason at the end.
BackendFailure initializationFailure(const QString &reason)
{
    return BackendFailure(QStringLiteral("initialization-failed"),
                          QStringLiteral("The backend could not be initialised: %1").arg(reason),
                          QStringLiteral("core"));
}

// This installation's identity towards the backend, made once and kept owner-only.
QString loadInstallationId()
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{32}$"));
    const QString file = platform::folders::installationIdFile();
    if (const std::optional<QByteArray> stored = platform::readFile(file)) {
        const QString id = QString::fromLatin1(stored->trimmed());
        // Stored text of any other shape, say 31 characters, counts as no id and is replaced
        // below.
        if (form.match(id).hasMatch())
            return id;
    }
    const QString id = detail::randomAlphanumeric(32);
    // An id that cannot be saved is refused, since the next start would make a different one.
    if (!platform::writePrivateFile(file, id.toLatin1()))
        throw initializationFailure(QStringLiteral("the installation folder cannot be written"));
    return id;
}

} // namespace

// What the app owns besides its two clients: the store's thread and the snapshot hub, which must
// end after the clients.
struct BackendApp::Private
{
    std::shared_ptr<detail::StoreThread> store;
    std::shared_ptr<detail::SnapshotHub> hub;
    std::shared_ptr<detail::AuthEngine> auth;
    ~Private()
    {
        // The hub is emptied while the store's thread can still serve it; both pointers must be
        // set by now.
        hub->clear();
        store->shutdown();
    }
};

BackendApp::BackendApp(BackendOptions options, QString installationId)
    : m_options(std::move(options)), m_installationId(std::move(installationId))
{
}

BackendApp::~BackendApp() = default;

QCoro::Task<BackendApp *> BackendApp::initializeApp(BackendOptions options)
{
    // The options of a repeated call are ignored; the first app keeps its own.
    if (defaultApp())
        co_return defaultApp().get();

    const QString installationId = loadInstallationId();
    if (!platform::folders::ensurePrivateFolder(platform::folders::backendFolder()))
        throw initializationFailure(QStringLiteral("the backend folder cannot be created"));

    auto store = std::make_shared<detail::StoreThread>(platform::folders::backendDatabaseFile());
    try {
        QFuture<void> opening = store->run<void>([](detail::DocumentStore &documents) { documents.open(); });
        co_await opening;
    } catch (const Failure &failure) {
        // Keeps the message but replaces the original code, so callers see one code for every
        // Failure here.
        throw initializationFailure(failure.message());
    }
    if (defaultApp()) // another initialisation finished while this one waited
        co_return defaultApp().get();

    auto privateParts = std::make_shared<Private>();
    privateParts->store = store;
    privateParts->hub = std::make_shared<detail::SnapshotHub>(store);
    privateParts->auth = std::make_shared<detail::AuthEngine>(store, platform::folders::signedInUserFile(),
                                                              platform::folders::smsOutboxFile(), installationId);
    // A sign-in or sign-out changes what this installation may read: its listeners are judged again.
    detail::SnapshotHub *hub = privateParts->hub.get();
    // The lambda holds a plain pointer so that the engine does not own the hub; the hub is also
    // the listener's context.
    privateParts->auth->addListener(hub, [hub](const std::optional<User> &) { hub->refreshAll(); });
    try {
        QCoro::Task<void> restoring = detail::AuthEngine::restoreSignedInUser(privateParts->auth);
        co_await restoring;
    } catch (const Failure &failure) {
        throw initializationFailure(failure.message());
    }
    // Returning here destroys privateParts, which clears this call's hub and shuts down its store.
    if (defaultApp())
        co_return defaultApp().get();

    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<BackendApp> app(new BackendApp(std::move(options), installationId));
    std::weak_ptr<detail::AuthEngine> auth = privateParts->auth;
    // Reads the user each time it is invoked, so a sign-out shows without rebuilding the
    // databases. Once the engine is gone, only the installation id is filled in.
    auto callerSource = [auth, installationId] {
        detail::Caller caller;
        caller.installationId = installationId;
        if (auto engine = auth.lock(); engine && engine->currentUser()) {
            caller.uid = engine->currentUser()->uid;
            caller.credentialHash = engine->credentialHash();
        }
        return caller;
    };
    auto database = std::make_shared<detail::Database>(store, privateParts->hub, callerSource, false);
    auto console = std::make_shared<detail::Database>(store, privateParts->hub, callerSource, true);
    app->m_firestore.reset(new Firestore(*app, database));
    app->m_firestore->m_console.reset(new Firestore(*app, console));
    app->m_auth.reset(new Auth(*app, privateParts->auth));
    // The void pointer still remembers how to delete Private, so its destructor runs.
    app->m_keepAlive = privateParts;
    // Nothing suspends between the last check and this line, so no other initialisation on this
    // thread can slip in.
    defaultApp() = std::move(app);
    // The store closes with the application object, while Qt's SQL layer still exists.
    static bool closesWithApplication = false;
    // std::exchange yields false only the first time, so the routine is registered once even if
    // the app is reset and created again.
    if (!std::exchange(closesWithApplication, true))
        qAddPostRoutine(&BackendApp::reset);
    co_return defaultApp().get();
}

BackendApp &BackendApp::app()
{
    if (!defaultApp())
        throw BackendFailure(
            QStringLiteral("no-app"),
            QStringLiteral("No Firebase App '[DEFAULT]' has been created - call Firebase.initializeApp()"),
            QStringLiteral("core"));
    return *defaultApp();
}

bool BackendApp::isInitialized()
{
    return defaultApp() != nullptr;
}

// References obtained from app() dangle afterwards; without an app this does nothing.
void BackendApp::reset()
{
    defaultApp().reset();
}

} // namespace backend
