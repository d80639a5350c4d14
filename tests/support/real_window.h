#pragma once
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <Qt>
#include <memory>

class QQuickItem;
class QWindow;
struct _XDisplay;

// Real windows for the suites that need an X server: a private Xvfb per suite, real X input (XTest)
// and pictures of what the server shows.
//
// Windows of this process on the private server: start it before the application object exists,
// from the test class's initMain (QTEST_MAIN calls it first):
//
//   class TestPushToTalk : public QObject {
//       Q_OBJECT
//   public:
//       static void initMain() { test_support::XServer::useForThisProcess(); }
//   private slots:
//       void holdingSpaceTalks() {
//           QVERIFY(test_support::XServer::shared().isRunning());
//           QmlViewFixture view(QSize(1100, 860));          // now a real X window
//           ... load the page ...
//           test_support::RealInput input;
//           QVERIFY(input.activate(view.window()));
//           QVERIFY(input.click(view.find("joinButton")));
//           input.keyDown(Qt::Key_Space);                  // the server auto-repeats it
//           QVERIFY(QTest::qWaitFor([&] { return ...talking...; }));
//           input.keyUp(Qt::Key_Space);
//           QImage shot = test_support::XServer::shared().grabWindow(view.window());
//       }
//   };
//
// Other processes on it (a real host, a companion): pass XServer::shared().display() as their
// DISPLAY with QT_QPA_PLATFORM=xcb; the suite itself may stay offscreen. Start them with
// HelperProcess (helper_process.h).
//
// The server is started once per process, with -noreset (it never resets when its last client
// leaves) on a display it picks itself (-displayfd), and it is always stopped: at the end of the
// process, and by the kernel when the test process dies any other way (abort, crash, timeout kill).
namespace test_support {

class XServer
{
public:
    // The screen of the private server: room for the largest window the suites open (1440x1000).
    static constexpr int screenWidth = 1600;
    static constexpr int screenHeight = 1200;

    // The suite's server, started on first use. Check isRunning(): error() says why it is not.
    static XServer &shared();
    // Starts the shared server and makes this process's windows X windows on it (sets DISPLAY and
    // QT_QPA_PLATFORM=xcb). Only before the application object exists: call it from initMain.
    static void useForThisProcess();
    // A server of the caller's own beside the shared one, for a test that takes a display away
    // from its clients (stop()). Check isRunning() as for the shared one.
    static std::unique_ptr<XServer> startPrivate();

    bool isRunning() const { return m_pid > 0; }
    QString error() const { return m_error; }
    // ":N", the value for DISPLAY.
    QString display() const { return m_display; }
    qint64 processId() const { return m_pid; }

    // What the server shows: the whole screen, or the part a window covers (RGB32; null on failure).
    QImage grabScreen() const;
    QImage grabWindow(const QWindow *window) const;

    // Ends the server now: its clients' connections break. Also done when it goes.
    void stop();
    // Ends the server as stop() does and keeps its display number from every other server of the
    // machine until this one goes (its lock file then names this process): suites side by side
    // start servers of their own, and one could otherwise take the number over at once and answer
    // on the display that went away. False when another server took it first.
    bool stopAndHoldDisplay();

    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

private:
    XServer();
    void start();

    long m_pid = 0;
    QString m_display;
    QString m_error;
    QString m_heldLock;
};

// Input through the X server, as a person gives it: the server moves its pointer, delivers the
// click to the window under it and auto-repeats a key that is held down. Needs the XTest
// extension (Xvfb has it). Every call returns once the server has handled the event; the window
// still has to read it, so wait on what it changes.
class RealInput
{
public:
    // Input on the shared server (XServer::shared()), or on another display.
    RealInput();
    explicit RealInput(const QString &display);
    ~RealInput();
    RealInput(const RealInput &) = delete;
    RealInput &operator=(const RealInput &) = delete;

    bool isAvailable() const { return m_display != nullptr; }

    // Waits until window is shown on the server, puts the pointer over it and waits until it has
    // the keyboard focus. False when it does not get there within timeoutMs.
    bool activate(QWindow *window, int timeoutMs = 5000);

    // Screen positions (QWindow::mapToGlobal gives them).
    void moveTo(QPoint screenPosition);
    void click(QPoint screenPosition, Qt::MouseButton button = Qt::LeftButton);
    // Clicks the middle of a shown item; false when the item is missing or not shown.
    bool click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);

    // Keys by Qt name: letters, digits, Space, Return, Enter, Escape, Tab, Backspace, Delete,
    // arrows, Home, End, PageUp, PageDown, F1-F12, Shift, Control, Alt. Modifiers are held around
    // the key. False for a key that has no X key here.
    bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool keyDown(Qt::Key key);
    bool keyUp(Qt::Key key);
    // Holds key down for ms of real time while this process handles its events, so the window sees
    // the server's auto-repeat (press and release pairs), then lets it go.
    bool holdKey(Qt::Key key, int ms);
    // Asks every shown top-level window on the server that offers it to close, as a window manager does
    // for a person's click on its close button (WM_DELETE_WINDOW). Returns how many were asked.
    int closeWindows();
    // Destroys every shown top-level window on the server from outside (XDestroyWindow), as
    // `xdotool windowclose` and some desktops do. Returns how many were destroyed.
    int destroyWindows();

    // Types text key by key into the focused window; letters the keyboard map lacks (Turkish ones,
    // emoji) are put on spare keys first, as xdotool does.
    bool typeText(const QString &text);

private:
    bool sendKeysym(unsigned long keysym);
    void mapMissingKeysyms(const QList<unsigned long> &keysyms);
    void flush();

    ::_XDisplay *m_display = nullptr;
    // Keys without symbols, and the symbols put on them so far (one key per symbol: a window reads
    // the whole map when it changes, so a key must keep its symbol until its events are read).
    QList<unsigned int> m_spareKeycodes;
    QHash<unsigned long, unsigned int> m_placed;
    qsizetype m_nextSpare = 0;
};

} // namespace test_support
