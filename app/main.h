#pragma once
#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

#include "backend/backend_app.h"
#include "core/navigator.h"

// The application's start-up and its route table.
namespace app {

// Start-up: the UI binding, the backend app, the process-wide services in their fixed order,
// then the root view Tolvix. Completes when the root view runs; never throws.
QCoro::Task<> main();
// Its first part: the UI binding, the backend app and the services, each failure logged. Once the
// backend knows that someone is signed in (its stored sign-in, or a sign-in), onceSignedIn runs, once
// per process; callPreparation runs once a screen a call can start from opens. The program hands
// them the calls' certificate and the rest of the calls' preparation; tests counters, or nothing.
QCoro::Task<> startUp(std::function<void()> onceSignedIn = {}, std::function<void()> callPreparation = {});
// What the root view fixes before its window opens: the one supported locale (en_US) and the
// route table.
void prepareRootView();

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
