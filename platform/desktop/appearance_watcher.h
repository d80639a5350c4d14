#pragma once
#include <QDBusMessage>
#include <QVariant>
#include <QObject>
#include <functional>

namespace platform {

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
    // Takes the whole message: Qt 6.4 refuses to connect a D-Bus signal to a slot with a
    // QDBusVariant parameter (connect() answers false and no match rule reaches the bus).
    void onSettingChanged(const QDBusMessage &message);

private:
    void readCurrent(const QString &method);
    Listener m_listener;
};

} // namespace platform
