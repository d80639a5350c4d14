/*
 * Turns a description of a view into a live QML item. The factories fill either the type name or
 * the source, and a module path becomes a qrc address on the way. Creation then runs in a fixed
 * order: component, object, initial properties and parents, completion, error check.
 */
#include "core/screen.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "foundation/failure.h"

namespace core {

Screen Screen::type(const QString &typeName, QVariantMap properties)
{
    Screen screen;
    screen.typeName = typeName;
    screen.properties = std::move(properties);
    return screen;
}

Screen Screen::file(const QString &pathInModule, QVariantMap properties)
{
    return url(moduleFileUrl(pathInModule), std::move(properties));
}

Screen Screen::url(const QUrl &source, QVariantMap properties)
{
    Screen screen;
    screen.source = source;
    screen.properties = std::move(properties);
    return screen;
}

QString Screen::name() const
{
    if (!typeName.isEmpty())
        return typeName;
    // Keeps what stands before the first dot: "screens/auth/QRLoginScreen.qml" gives
    // "QRLoginScreen".
    return source.fileName().section(QLatin1Char('.'), 0, 0);
}

QUrl moduleFileUrl(const QString &pathInModule)
{
    return QUrl(QStringLiteral("qrc:/Tolvix/") + pathInModule);
}

QQuickItem *createScreenItem(QQmlEngine &engine, const Screen &screen, QQuickItem *parent)
{
    if (screen.isNull())
        throw Failure(QStringLiteral("No screen to show"));
    QQmlComponent component(&engine);
    // The type name wins when both fields are set, as in name().
    if (screen.typeName.isEmpty()) {
        component.loadUrl(screen.source, QQmlComponent::PreferSynchronous);
    } else {
        // Qt 6.4 has no QQmlComponent::loadFromModule: a one-line document names the type.
        const QByteArray document = "import Tolvix\n" + screen.typeName.toUtf8() + " {}\n";
        component.setData(document, QUrl(QStringLiteral("qrc:/Tolvix/%1.screen.qml").arg(screen.typeName)));
    }
    // Parent before completion so that bindings on the parent (anchors, sizes) hold from the start.
    QObject *object = component.isReady() ? component.beginCreate(engine.rootContext()) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item) {
        // Set between beginCreate and completeCreate, so required properties have their values and
        // Component.onCompleted already sees them.
        component.setInitialProperties(item, screen.properties);
        item->setParent(parent);
        item->setParentItem(parent);
        component.completeCreate();
    } else if (object) {
        // Each beginCreate needs its completeCreate, even for an object that is about to be
        // deleted.
        component.completeCreate();
    }
    // Errors are checked after completion too, so a built item can still be rejected here.
    if (!item || component.isError()) {
        delete object;
        const QString errors = component.isError() ? component.errorString() : QStringLiteral("not a visual item");
        qWarning("Cannot build %s: %s", qPrintable(screen.name()), qPrintable(errors));
        throw Failure(QStringLiteral("Cannot build %1: %2").arg(screen.name(), errors.trimmed()));
    }
    // Keeps the JavaScript garbage collector from deleting the item, even while it has no parent.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

} // namespace core
