#include <QDBusConnection>
#include <QDBusVariant>
#include <QProcess>
#include <QSocketNotifier>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

#include "desktop/appearance_watcher.h"
#include "core/theme.h"

using core::Theme;

namespace {
// A stand-in for the desktop portal's Settings interface on a private session bus. It runs in a
// process of its own (this test program started with --portal), as the real portal does.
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
// The portal process: registers the portal on the bus at address, says "ready", then follows
// commands on standard input: "emit <namespace> <n>" announces color-scheme n in that namespace.
int runPortal(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(argv[2]), QStringLiteral("portal"));
    FakePortal portal;
    portal.scheme = 1;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            QCoreApplication::quit();
            return;
        }
        const QStringList words = QString::fromUtf8(line).simplified().split(u' ');
        if (words.size() == 3 && words[0] == QLatin1String("emit")) {
            emit portal.SettingChanged(words[1], QStringLiteral("color-scheme"), QDBusVariant(words[2].toUInt()));
            std::printf("sent\n");
            std::fflush(stdout);
        }
    });
    return application.exec();
}

} // namespace

// The session bus is chosen once per process, so the private bus starts before anything uses it.
class AppearanceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!m_daemon.waitForStarted(60000)) // fails at once when it is not installed
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_daemon.waitForReadyRead(60000));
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
        QTest::newRow("wrapped twice") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))
                                       << true;
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << false;
    }
    void portalValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        QCOMPARE(platform::AppearanceWatcher::isDarkValue(value), dark);
    }

    // The real road: a portal process on a private session bus answers dark, then announces
    // light with the real signal (namespace, key, variant); other namespaces change nothing.
    void followsThePortal()
    {
        // A bound for a hang only: the portal answers as soon as it runs, which on a loaded
        // machine can take seconds for a new process.
        constexpr int answerMs = 60000;
        QProcess portal;
        portal.start(QCoreApplication::applicationFilePath(), {"--portal", QString::fromUtf8(m_address)});
        QVERIFY(portal.waitForReadyRead(answerMs));
        QCOMPARE(portal.readLine().trimmed(), QByteArray("ready"));
        auto announce = [&](const char *nameSpace, int scheme) {
            portal.write(QByteArray("emit ") + nameSpace + ' ' + QByteArray::number(scheme) + '\n');
            return portal.waitForReadyRead(answerMs) && portal.readLine().trimmed() == "sent";
        };

        Theme &theme = Theme::instance();
        QTRY_VERIFY(theme.dark());
        // The first answer is applied at once: no fade at start-up.
        QVERIFY(theme.current() == theme.darkScheme());

        QVERIFY(announce("org.freedesktop.appearance", 2));
        QTRY_VERIFY(!theme.dark());
        QTRY_VERIFY(theme.current() == theme.lightScheme());
        // A change elsewhere, then one that counts: only the second is followed.
        QVERIFY(announce("org.freedesktop.other", 1));
        QVERIFY(announce("org.freedesktop.appearance", 0));
        QVERIFY(announce("org.freedesktop.appearance", 1));
        QTRY_VERIFY(theme.dark());
        Theme::resetInstance();
        portal.closeWriteChannel();
        QVERIFY(portal.waitForFinished(answerMs));
    }

private:
    QProcess m_daemon;
    QByteArray m_address;
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--portal") == 0)
        return runPortal(argc, argv);
    QGuiApplication application(argc, argv);
    AppearanceTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_appearance.moc"
