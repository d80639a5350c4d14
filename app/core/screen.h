#pragma once
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
class QObject;

namespace core {

// What a page, a dialog or a bottom sheet shows: a QML file or a QML type of the Tolvix module,
// built with initial properties (a screen's constructor arguments).
//
//   Screen::type("AudioCallScreen", {{"contactName", name}})
//   Screen::file("screens/auth/QRLoginScreen.qml")
//   Screen::url(QUrl("file:///tmp/TestPage.qml"))        // tests
struct Screen
{
    QUrl source;      // a QML file, or empty when typeName is used
    QString typeName; // a type of the Tolvix module (QML file or C++ QML_ELEMENT)
    QVariantMap properties;

    static Screen type(const QString &typeName, QVariantMap properties = {});
    // A path inside the module, for example "screens/auth/QRLoginScreen.qml".
    static Screen file(const QString &pathInModule, QVariantMap properties = {});
    static Screen url(const QUrl &source, QVariantMap properties = {});

    bool isNull() const { return source.isEmpty() && typeName.isEmpty(); }
    // The type name or the file name, for logs and tests.
    QString name() const;
};

// Builds the screen's item in engine, owned by C++ and parented (QObject and visual) to parent.
// Throws Failure with the QML errors when the component cannot be built.
QQuickItem *createScreenItem(QQmlEngine &engine, const Screen &screen, QQuickItem *parent);

// The qrc address of a file of the Tolvix module.
QUrl moduleFileUrl(const QString &pathInModule);

} // namespace core
