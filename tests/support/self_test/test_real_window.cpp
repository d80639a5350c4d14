// The real-window fixture and the helper process: a private X server that never resets and never
// outlives its suite, input that goes through the server, pictures of what it shows.
#include <QGuiApplication>
#include <QLocalSocket>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <csignal>
#include <stdexcept>

#include "helper_process.h"
#include "real_window.h"

using test_support::HelperProcess;
using test_support::RealInput;
using test_support::XServer;

namespace {

// A process that is gone: no longer there, or a zombie waiting for its new parent to reap it.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const qsizetype end = fields.lastIndexOf(')');
    return end >= 0 && fields.mid(end + 2, 1) == "Z";
}

bool serverAnswers(const QString &display)
{
    RealInput input(display);
    return input.isAvailable();
}

// The children of the tests below run this program again with REAL_WINDOW_SELF_TEST set.

// Opens and closes connections to a server that has no other client, as a suite's helper
// processes do one after another, and counts the refused ones.
int connectOneAfterAnother(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString display = XServer::shared().display();
    int refused = 0;
    for (int i = 0; i < 200; ++i)
        refused += serverAnswers(display) ? 0 : 1;
    printf("REFUSED\t%d\n", refused);
    return display.isEmpty() ? 1 : 0;
}

// Starts the server and a helper, says which they are, then dies the way a suite did: an
// exception escaping a wait.
int dieWithServerAndHelper(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString display = XServer::shared().display();
    HelperProcess sleeper(QStringLiteral("sleeper"));
    sleeper.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$; exec sleep 600")});
    const QString sleeperPid = sleeper.nextLine(20000);
    printf("DISPLAY\t%s\nSERVER\t%lld\nSLEEPER\t%s\n", qPrintable(display), XServer::shared().processId(),
           qPrintable(sleeperPid));
    fflush(stdout);
    // Once the test has connected to the server (it makes the file), or after 20 s.
    const QString connected = qEnvironmentVariable("REAL_WINDOW_CONNECTED");
    (void)QTest::qWaitFor([&] { return QFile::exists(connected); }, 20000);
    (void)QTest::qWaitFor([]() -> bool { throw std::runtime_error("escaped"); }, 1000);
    return 0;
}

const char *const probeWindow = R"(
import QtQuick
Window {
    width: 400; height: 300; visible: true
    property int clicks: 0
    property point clickedAt
    property int spacePresses: 0
    property bool spaceDown: false
    Rectangle { x: 0; width: 200; height: 300; color: "#ff0000" }
    Rectangle { x: 200; width: 200; height: 300; color: "#0000ff" }
    MouseArea {
        objectName: "target"; x: 250; y: 50; width: 100; height: 80
        onClicked: (mouse) => { clicks++; clickedAt = Qt.point(mouse.x, mouse.y) }
    }
    TextInput { objectName: "field"; x: 10; y: 200; width: 380; height: 30; focus: true
        Keys.onPressed: (event) => { if (event.key === Qt.Key_Space) { spacePresses++; spaceDown = true } }
        Keys.onReleased: (event) => { if (event.key === Qt.Key_Space) spaceDown = false }
    }
}
)";

} // namespace

class TestRealWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain() { XServer::useForThisProcess(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(XServer::shared().isRunning(), qPrintable(XServer::shared().error()));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // A server that resets when its last client leaves refuses the connections made meanwhile.
    void theServerNeverResets()
    {
        HelperProcess suite(QStringLiteral("connecting suite"));
        suite.environment().insert(QStringLiteral("REAL_WINDOW_SELF_TEST"), QStringLiteral("connect"));
        suite.start(QCoreApplication::applicationFilePath());
        QVERIFY2(suite.waitForFinished(60000) && suite.exitCode() == 0, qPrintable(suite.diagnostics()));
        QCOMPARE(suite.waitFor(QStringLiteral("REFUSED"), 0), QStringLiteral("0"));
    }

    void aSuiteThatDiesLeavesNothingRunning()
    {
        HelperProcess suite(QStringLiteral("dying suite"));
        QTemporaryDir dir;
        const QString connected = dir.filePath(QStringLiteral("connected"));
        suite.environment().insert(QStringLiteral("REAL_WINDOW_SELF_TEST"), QStringLiteral("die"));
        suite.environment().insert(QStringLiteral("REAL_WINDOW_CONNECTED"), connected);
        suite.start(QCoreApplication::applicationFilePath());
        const QString display = suite.waitFor(QStringLiteral("DISPLAY"));
        const qint64 server = suite.waitFor(QStringLiteral("SERVER")).toLongLong();
        const qint64 sleeper = suite.waitFor(QStringLiteral("SLEEPER")).toLongLong();
        QVERIFY2(!display.isEmpty() && server > 0 && sleeper > 0, qPrintable(suite.diagnostics()));
        // A connection to that server, made while it runs. The display number itself proves
        // nothing afterwards: once free, a suite running beside this one may take it.
        QLocalSocket connection;
        connection.connectToServer(QStringLiteral("/tmp/.X11-unix/X") + display.mid(1));
        QVERIFY(connection.waitForConnected(5000));
        QFile(connected).open(QIODevice::WriteOnly);
        QVERIFY(suite.waitForFinished());
        QCOMPARE(suite.exitCode(), -1); // it aborted
        QVERIFY(QTest::qWaitFor([&] { return processGone(server) && processGone(sleeper); }, 10000));
        QVERIFY(connection.state() == QLocalSocket::UnconnectedState || connection.waitForDisconnected(5000));
    }

    void aHelpersLinesAndExitAreRead()
    {
        HelperProcess helper(QStringLiteral("printer"));
        helper.environment().insert(QStringLiteral("WORD"), QStringLiteral("iki"));
        helper.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("printf 'A\\tbir\\nB\\t%s\\nson' \"$WORD\"; exit 3")});
        QCOMPARE(helper.waitFor(QStringLiteral("B")), QStringLiteral("iki"));
        QCOMPARE(helper.nextLine(), QStringLiteral("A\tbir"));
        QCOMPARE(helper.nextLine(), QStringLiteral("B\tiki"));
        QVERIFY(helper.waitForFinished());
        QCOMPARE(helper.exitCode(), 3);
        // The last line had no line end.
        QCOMPARE(helper.nextLine(), QStringLiteral("son"));
        QVERIFY(helper.nextLine(0).isNull());
        QVERIFY(helper.waitFor(QStringLiteral("C"), 0).isNull());
    }

    void inputGoesThroughTheServerAndThePictureShowsTheWindow()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(probeWindow, QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("Probe.qml"))));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->setPosition(120, 80);
        RealInput input;
        QVERIFY(input.isAvailable());
        QVERIFY(input.activate(window.get()));

        auto *target = window->findChild<QQuickItem *>(QStringLiteral("target"));
        QVERIFY(input.click(target));
        QTRY_COMPARE(window->property("clicks").toInt(), 1);
        QCOMPARE(window->property("clickedAt").toPointF(), QPointF(50, 40));

        // Turkish letters and an emoji are not on the server's keyboard map.
        auto *field = window->findChild<QQuickItem *>(QStringLiteral("field"));
        const QString text = QStringLiteral("Çalışkan İpek, şğü ÖĞ 42! 😀");
        QVERIFY(input.typeText(text));
        QTRY_COMPARE(field->property("text").toString(), text);
        QVERIFY(input.pressKey(Qt::Key_Backspace));
        QVERIFY(input.pressKey(Qt::Key_A, Qt::ShiftModifier));
        QTRY_COMPARE(field->property("text").toString(), text.chopped(2) + QLatin1Char('A'));

        // A held key repeats on the server: more presses come (with releases between them, marked
        // as repeats only when the window reads the pair together), and the last event is a release.
        const int pressesBefore = window->property("spacePresses").toInt(); // the typed spaces
        QVERIFY(input.keyDown(Qt::Key_Space));
        QTRY_VERIFY(window->property("spacePresses").toInt() > pressesBefore + 3);
        QVERIFY(input.keyUp(Qt::Key_Space));
        QTRY_VERIFY(!window->property("spaceDown").toBool());
        const int presses = window->property("spacePresses").toInt();
        QVERIFY(input.holdKey(Qt::Key_Space, 1200));
        QTRY_VERIFY(!window->property("spaceDown").toBool());
        QVERIFY(window->property("spacePresses").toInt() > presses + 1);

        // The picture is the window's own area of the screen.
        QVERIFY(QTest::qWaitFor([&] {
            const QImage shot = XServer::shared().grabWindow(window.get());
            return shot.size() == QSize(400, 300) && shot.pixel(20, 20) == qRgb(255, 0, 0)
                && shot.pixel(380, 20) == qRgb(0, 0, 255);
        }));
        const QImage screen = XServer::shared().grabScreen();
        QCOMPARE(screen.size(), QSize(XServer::screenWidth, XServer::screenHeight));
        QCOMPARE(screen.pixel(120 + 20, 80 + 20), qRgb(255, 0, 0));
    }
};

int main(int argc, char **argv)
{
    const QByteArray mode = qgetenv("REAL_WINDOW_SELF_TEST");
    if (mode == "connect")
        return connectOneAfterAnother(argc, argv);
    if (mode == "die")
        return dieWithServerAndHelper(argc, argv);
    TestRealWindow::initMain();
    QGuiApplication application(argc, argv);
    TestRealWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_real_window.moc"
