#include <QDBusConnection>
#include <QDBusVariant>
#include <QProcess>
#include <QtTest>

#include "core/appearance_watcher.h"
#include "core/theme.h"

using core::Theme;

namespace {
// A stand-in for the desktop portal's Settings interface on a private session bus.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;
public slots:
    QDBusVariant ReadOne(const QString &nameSpace, const QString &key)
    {
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(scheme);
        return QDBusVariant(QString());
    }
signals:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
};
} // namespace

// The session bus is chosen once per process, so the private bus starts before anything uses it.
class AppearanceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!m_daemon.waitForStarted(3000))
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_daemon.waitForReadyRead(5000));
        m_address = m_daemon.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    void cleanupTestCase()
    {
        Theme::resetInstance();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }

    void portalValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        QTest::newRow("no preference") << QVariant(0u) << false;
        QTest::newRow("prefer dark") << QVariant(1u) << true;
        QTest::newRow("prefer light") << QVariant(2u) << false;
        QTest::newRow("wrapped twice") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u)))) << true;
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << false;
    }
    void portalValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        QCOMPARE(core::AppearanceWatcher::isDarkValue(value), dark);
    }

    // The real road: a portal on a private session bus answers dark, then announces light.
    void followsThePortal()
    {
        const QByteArray address = m_address;
        {
            QDBusConnection portalBus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("portal"));
            QVERIFY(portalBus.isConnected());
            FakePortal portal;
            portal.scheme = 1;
            QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
            QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

            Theme &theme = Theme::instance();
            QTRY_VERIFY(theme.dark());
            // The first answer is applied at once: no fade at start-up.
            QVERIFY(theme.current() == theme.darkScheme());

            emit portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                       QDBusVariant(2u));
            QTRY_VERIFY(!theme.dark());
            QTRY_VERIFY(theme.current() == theme.lightScheme());
            emit portal.SettingChanged(QStringLiteral("org.freedesktop.other"), QStringLiteral("color-scheme"),
                                       QDBusVariant(1u));
            QTest::qWait(50);
            QVERIFY(!theme.dark());
            Theme::resetInstance();
            portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        }
    }


private:
    QProcess m_daemon;
    QByteArray m_address;
};

QTEST_MAIN(AppearanceTest)
#include "test_appearance.moc"
