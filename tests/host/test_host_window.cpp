#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <signal.h>

#include "helper_process.h"
#include "ink_share.h"
#include "private_sound_server.h"
#include "real_window.h"

using test_support::inkShare;

namespace {
struct ShownText
{
    QString text;
    QRect rect;
};

QList<ShownText> readTexts(const QString &path)
{
    QList<ShownText> texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 2)
            continue;
        const QList<QByteArray> n = parts[1].split(' ');
        if (n.size() == 4)
            texts.append({QString::fromUtf8(parts[0]), QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt())});
    }
    return texts;
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

bool hasTurkishLetter(const QString &text)
{
    static const QString letters = QStringLiteral("çğıöşüÇĞİÖŞÜ");
    return std::any_of(text.begin(), text.end(), [](QChar c) { return letters.contains(c); });
}
} // namespace

class HostWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void showsAThemedWindowWithTurkishText_data()
    {
        QTest::addColumn<bool>("xvfb");
        QTest::newRow("offscreen") << false;
        QTest::newRow("xvfb") << true;
    }
    void showsAThemedWindowWithTurkishText()
    {
        QFETCH(bool, xvfb);
        QTemporaryDir dir;
        const QString capture = dir.filePath(QStringLiteral("window.png"));
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVIX_HOST_CAPTURE"), capture);
        // Late enough for the login screen's forward to the QR screen, whose teardown at exit
        // is then part of the run.
        env.insert(QStringLiteral("TOLVIX_HOST_CAPTURE_DELAY_MS"), QStringLiteral("2500"));
        env.insert(QStringLiteral("HOME"), dir.path()); // the installation's own files go here
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (xvfb) {
            // The suite's own server: display numbers picked by xvfb-run -a collide when suites
            // start side by side.
            const test_support::XServer &server = test_support::XServer::shared();
            QVERIFY2(server.isRunning(), qPrintable(server.error()));
            env.insert(QStringLiteral("DISPLAY"), server.display());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(TOLVIX_HOST_BINARY));
        QVERIFY(host.waitForFinished(60000));
        const QByteArray errors = host.readAllStandardError();
        QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, errors.constData());
        // No QML warning while running or at exit.
        static const QRegularExpression qmlWarning(QStringLiteral("(qrc|file):/\\S+\\.qml:\\d+"));
        QVERIFY2(!qmlWarning.match(QString::fromUtf8(errors)).hasMatch(), errors.constData());

        const QImage image(capture);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 1000 && image.height() >= 700);
        QVERIFY(distinctColours(image) > 20); // not blank
        const QList<ShownText> texts = readTexts(capture + QStringLiteral(".texts"));
        QVERIFY(!texts.isEmpty());
        bool turkishDrawn = false;
        for (const ShownText &shown : texts)
            turkishDrawn = turkishDrawn || (hasTurkishLetter(shown.text) && inkShare(image, shown.rect) > 0.03);
        QVERIFY2(turkishDrawn, "no Turkish text drawn");
    }

    // However its window goes, the process ends within 2 s: closed by a close request (also once
    // sounds have played: the sound threads stop while the application object exists, not in the
    // exit handlers after main), destroyed from outside, or on SIGTERM, SIGINT or SIGHUP.
    void theProcessEndsWithItsWindow_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("soundServer");
        QTest::newRow("close request, no sound server") << "close" << false;
        QTest::newRow("close request, private sound server") << "close" << true;
        QTest::newRow("window destroyed") << "destroy" << false;
        QTest::newRow("SIGTERM") << "SIGTERM" << false;
        QTest::newRow("SIGINT") << "SIGINT" << false;
        QTest::newRow("SIGHUP") << "SIGHUP" << false;
    }
    void theProcessEndsWithItsWindow()
    {
        QFETCH(QString, way);
        QFETCH(bool, soundServer);
        const test_support::XServer &server = test_support::XServer::shared();
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        using test_support::PrivateSoundServer;
        const PrivateSoundServer sound(soundServer ? PrivateSoundServer::Start : PrivateSoundServer::None);
        if (soundServer && !sound.isRunning())
            TOLVIX_SKIP_OR_FAIL_WITHOUT_SOUND_SERVER("PulseAudio is not installed or does not start here");
        QTemporaryDir dir;
        test_support::HelperProcess host(QStringLiteral("host"));
        QProcessEnvironment &env = host.environment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("DISPLAY"), server.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The sounds start once the window shows: their lines tell the test it is up.
        env.insert(QStringLiteral("TOLVIX_HOST_PLAY_SOUNDS"), QStringLiteral("1"));
        sound.applyTo(env);
        host.start(QStringLiteral(TOLVIX_HOST_BINARY));

        // Both sounds are through, played or failed for want of an output.
        const auto through = [&](const QString &played, const QString &failed) {
            return host.errors().contains(played) || host.errors().contains(failed);
        };
        const bool sounded = QTest::qWaitFor(
            [&] {
                return through(QStringLiteral("Message sound played"), QStringLiteral("Error playing message sound: "))
                    && through(QStringLiteral("Channel join sound played"),
                               QStringLiteral("Error playing channel join sound: "));
            },
            60000);
        QVERIFY2(sounded, qPrintable(host.diagnostics()));
        if (soundServer)
            QVERIFY2(host.errors().contains(QStringLiteral("Message sound played")), qPrintable(host.diagnostics()));

        test_support::RealInput input(server.display());
        if (way == QLatin1String("close"))
            QCOMPARE(input.closeWindows(), 1);
        else if (way == QLatin1String("destroy"))
            QCOMPARE(input.destroyWindows(), 1);
        else
            QCOMPARE(::kill(pid_t(host.processId()),
                            way == QLatin1String("SIGTERM")      ? SIGTERM
                                : way == QLatin1String("SIGINT") ? SIGINT
                                                                 : SIGHUP),
                     0);
        QElapsedTimer gone;
        gone.start();
        // Beyond the bound only as a guard against a hang; the time is checked below.
        const bool ended = host.waitForFinished(10000);
        const qint64 took = gone.elapsed();
        QVERIFY2(ended, qPrintable(QStringLiteral("still running 10 s after its window went\n") + host.diagnostics()));
        qInfo("ended %lld ms after its window went", took);
        // Ended as after a close request: on its own, not by the signal.
        QVERIFY2(host.exitCode() == 0, qPrintable(host.diagnostics()));
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("ended %1 ms after its window went").arg(took)));
    }

    // Without its application library beside it the host says so and fails.
    void missingApplicationLibrary()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("bin"));
        const QString copy = dir.filePath(QStringLiteral("bin/tolvix2"));
        QVERIFY(QFile::copy(QStringLiteral(TOLVIX_HOST_BINARY), copy));
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(TOLVIX_LIBRARY_DIR)); // platform libraries only
        host.setProcessEnvironment(env);
        host.start(copy);
        QVERIFY(host.waitForFinished(20000));
        QCOMPARE(host.exitCode(), 2);
        QVERIFY(host.readAllStandardError().contains("tolvix2: cannot load the application library"));
    }
};

QTEST_MAIN(HostWindowTest)
#include "test_host_window.moc"
