#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include "core/singleton.h"

namespace core {

// The full path of an asset, for example assetPath("sounds/message.wav"), in the folder the
// platform resolves (platform::folders::assetsFolder()).
QString assetPath(const QString &relativePath);

// For QML: Image { source: Assets.url("images/logo.png") }
class Assets : public QObject, public Singleton<Assets>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Assets(SingletonKey) {}
    Q_INVOKABLE QUrl url(const QString &relativePath) const { return QUrl::fromLocalFile(assetPath(relativePath)); }
};

} // namespace core
