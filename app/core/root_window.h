#pragma once
#include <QString>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

namespace core {

// Once per process, before any QML: the Material style (unless one was chosen), the QCoro QML
// types (a QmlTask's then()) and the module's types.
void prepareApplication();

// Makes an engine find the Tolvix module (qmldir and views in the App library's resources),
// also when App was loaded at run time and not linked.
void prepareEngine(QQmlEngine &engine);

// Loads the root view Tolvix.qml in a new engine owned by the application object and opens the
// initial route when routes are registered and the stack is still empty. Returns the window, or
// nullptr (the errors are printed) when the view cannot be loaded.
QQuickWindow *showRootWindow(const QString &initialRoute = QStringLiteral("/"));

// The engine of the root window (null before showRootWindow).
QQmlApplicationEngine *rootEngine();

} // namespace core
