#pragma once
#include <QDBusVariant>
#include <QObject>
#include <functional>

namespace core {

// Follows the desktop's light/dark preference through the XDG desktop portal
// (org.freedesktop.portal.Settings, namespace "org.freedesktop.appearance", key "color-scheme":
// 1 = prefer dark, 0 or 2 = light). Without a session bus or a portal it reports nothing, and the
// theme stays light.
class AppearanceWatcher : public QObject
{
    Q_OBJECT
public:
    using Listener = std::function<void(bool dark)>;
    AppearanceWatcher(Listener listener, QObject *parent);

    // The preference as the portal writes it: 1 is dark.
    static bool isDarkValue(const QVariant &value);

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void readCurrent(const QString &method);
    Listener m_listener;
};

} // namespace core
