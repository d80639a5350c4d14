/*
 * Asks the desktop portal over the session bus for the light/dark preference and then follows its
 * changes. The constructor subscribes first and then sends an asynchronous read; the answer and
 * the later signals both pass through isDarkValue() to the one listener. Without a bus connection
 * nothing is subscribed or read, and the listener is not called.
 */
#include "core/appearance_watcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace core {
namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in one variant (ReadOne) or two (the older Read).
QVariant unwrap(QVariant value)
{
    // The exact type check ends the loop at the first value that is not itself a QDBusVariant,
    // whatever the depth of wrapping.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

AppearanceWatcher::AppearanceWatcher(Listener listener, QObject *parent)
    : QObject(parent), m_listener(std::move(listener))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made while the read is under way is not
    // missed.
    bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readCurrent(QStringLiteral("ReadOne"));
}

bool AppearanceWatcher::isDarkValue(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    // A value that does not convert to a number counts as light, as do 0 and 2.
    return ok && scheme == 1;
}

void AppearanceWatcher::readCurrent(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call << appearance << colorScheme;
    // Asynchronous: start-up never waits for a slow or missing portal.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            m_listener(isDarkValue(reply.arguments().constFirst()));
        } else if (method == QLatin1String("ReadOne")) {
            // Only a failed or empty ReadOne leads here, so a failing Read ends the attempts after
            // two calls.
            readCurrent(QStringLiteral("Read")); // a portal older than version 2
        }
    });
}

void AppearanceWatcher::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace == appearance && key == colorScheme)
        m_listener(isDarkValue(value.variant()));
}

} // namespace core
