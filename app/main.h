#pragma once
#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

#include "backend/backend_app.h"
#include "core/navigator.h"
#include "media/call_preparation.h"

// The application's start-up and its route table.
namespace app {

// Start-up: the UI binding, the backend app, the process-wide services in their fixed order,
// then the root view Tolvix. Completes when the root view runs; never throws.
QCoro::Task<> main();
// Its first part: the UI binding, the backend app and the services, each failure logged. Once the
// backend knows who is signed in, onceSignedIn is handed to prepareCallsOnceSignedIn (the program
// hands it the calls' preparation; tests a counter, or nothing).
QCoro::Task<> startUp(std::function<void()> onceSignedIn = {});
// What the root view fixes before its window opens: the one supported locale (en_US) and the
// route table.
void prepareRootView();

// What the first call needs (GStreamer's start-up, its plug-ins, the DTLS certificate) is made ready
// on threads of their own from the moment the start-up knows someone is signed in: at once when the
// backend restored this installation's stored sign-in, otherwise when a sign-in completes. The
// certificate alone takes up to most of a second under load, so a call made as the signed-in shell
// shows finds it done or nearly so; the sign-in screens, where nobody can call, never carry its
// memory. Once per process: a sign-out and a new sign-in prepare nothing again.
void prepareCallsOnceSignedIn(std::function<void()> prepare = [] { media::prepareCallsInBackground(); });

// The backend options supplied with the build.
backend::BackendOptions backendOptions();

// Every named route of the application. The generated routes check their arguments: a route
// whose argument does not fit generates nothing, and the unknown-route handler decides.
QList<core::Route> routeTable();
// The page opened for a name nothing resolves: a new AuthWrapper, which decides afresh.
core::Screen unknownRoute(const QString &name);
// Hands the route table and the unknown-route handler to the navigator.
void installRoutes(core::Navigator &navigator);

} // namespace app
