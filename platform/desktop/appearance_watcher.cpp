/*
 * Tells a listener whether the desktop prefers a dark appearance, using the settings portal on the
 * session bus. The constructor subscribes to changes and then asks for the current value; both
 * paths go through isDarkValue() to the same listener. Repeated values are not filtered out, so
 * the listener may hear the same answer twice.
 */
#include "desktop/appearance_watcher.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "foundation/log.h"

namespace platform {
namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in one variant (ReadOne) or two (the older Read).
QVariant unwrap(QVariant value)
{
    // Peels off as many variant layers as there are; a plain value passes through unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

AppearanceWatcher::AppearanceWatcher(Listener listener, QObject *parent)
    : QObject(parent), m_listener(std::move(listener))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the listener is not called at all, so its owner needs a starting value
    // of its own.
    if (!bus.isConnected())
        return;
    // Subscribing comes before reading, so a change made in between is not lost. The slot is
    // matched by its text, so renaming it means changing this string too. A failed subscription is
    // logged and the current value is still read.
    if (!bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QDBusMessage))))
        core::log(QStringLiteral("❌ Cannot follow the system appearance: ") + bus.lastError().message());
    readCurrent(QStringLiteral("ReadOne"));
}

bool AppearanceWatcher::isDarkValue(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    // Just 1 means dark; 0, 2 and values that are not numbers count as not dark.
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
            readCurrent(QStringLiteral("Read")); // a portal older than version 2
        }
    });
}

void AppearanceWatcher::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The signal is sent for every setting, with namespace, key and value as its arguments; the
    // size test comes first because at() needs valid indexes.
    if (arguments.size() == 3 && arguments.at(0).toString() == appearance && arguments.at(1).toString() == colorScheme)
        m_listener(isDarkValue(arguments.at(2)));
}

} // namespace platform
