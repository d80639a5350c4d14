/*
 * Runs an Xvfb server as a child process, takes pictures of its screen through Xlib and injects
 * pointer and key events into it through XTest. The display name learned when the server starts is
 * the link between the halves: every picture and every input object opens a connection of its own
 * with it, so the server has to be up first. A failed start leaves an error text and no process;
 * an input object without a connection does nothing and answers false or 0. Injected events are
 * followed by a round trip to the server, which keeps them in order with what the test does next.
 */
#include "real_window.h"
#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib last: its macros (None, Bool, KeyPress, ...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace test_support {

namespace {

// Gives the first candidate that access() accepts, in PATH order, or an empty array. An empty
// entry means the current folder: "/usr/bin::/bin" tries /usr/bin, then ".", then /bin.
QByteArray findInPath(const char *program)
{
    const QByteArray path = qgetenv("PATH");
    for (const QByteArray &folder : path.split(':')) {
        const QByteArray candidate = (folder.isEmpty() ? QByteArray(".") : folder) + '/' + program;
        if (access(candidate.constData(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Reads the display number Xvfb writes to its -displayfd once it accepts connections.
QString readDisplayNumber(int fd, int timeoutMs)
{
    QByteArray text;
    QElapsedTimer waited;
    waited.start();
    while (!text.contains('\n')) {
        // The budget covers the whole wait, not each poll: after a signal or a partial read only
        // the time still left is waited for.
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0)
            return {};
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return {};
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return {}; // it ended without naming a display
        text.append(buffer, got);
    }
    // The number may arrive in pieces, so it is parsed only once the newline is there: "99\n"
    // becomes "99".
    return QString::fromLatin1(text.trimmed());
}

// Pictures part of the root window, so whatever lies over that part is in the picture too. The
// result has the size of the clipped area, and is null without a connection, with nothing left on
// the screen, or when XGetImage gives nothing.
QImage grabArea(const QString &display, QRect area)
{
    Display *connection = XOpenDisplay(display.toLocal8Bit().constData());
    if (!connection)
        return {};
    const int screen = DefaultScreen(connection);
    // XGetImage raises an X error for a rectangle that leaves the screen, and Xlib's default
    // handler ends the process on one. On a screen 1600 wide, an area 200 wide at x 1500 is cut to
    // 100.
    area &= QRect(0, 0, DisplayWidth(connection, screen), DisplayHeight(connection, screen));
    QImage picture;
    if (!area.isEmpty()) {
        XImage *image = XGetImage(connection, RootWindow(connection, screen), area.x(), area.y(),
                                  unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
        if (image) {
            picture = QImage(area.size(), QImage::Format_RGB32);
            // Here a pixel takes four bytes on both sides and whole rows can be copied. They go
            // one at a time because the server's row length, bytes_per_line, may include padding.
            if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
                for (int y = 0; y < area.height(); ++y)
                    memcpy(picture.scanLine(y), image->data + qsizetype(y) * image->bytes_per_line,
                           size_t(area.width()) * 4);
            } else {
                // Any other layout is read pixel by pixel, which is slower but leaves the byte
                // order to Xlib. The alpha byte is filled in: 0x336699 becomes 0xff336699.
                for (int y = 0; y < area.height(); ++y)
                    for (int x = 0; x < area.width(); ++x)
                        picture.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xff000000u);
            }
            // Frees the pixel data along with the structure; picture already holds its own copy.
            XDestroyImage(image);
        }
    }
    XCloseDisplay(connection);
    return picture;
}

} // namespace

// ---- XServer ----

XServer &XServer::shared()
{
    // Built on the first call and destroyed at normal process exit, which stops the server. A
    // failed start is not tried again: later calls return the same object with its error.
    static XServer server;
    return server;
}

void XServer::useForThisProcess()
{
    XServer &server = shared();
    if (!server.isRunning())
        return; // the suite's first check reports error()
    // Qt reads both variables when it creates its platform plugin. They are set only for a running
    // server, so a failed start leaves the environment as it was.
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

std::unique_ptr<XServer> XServer::startPrivate()
{
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<XServer>(new XServer);
}

XServer::XServer()
{
    start();
}

XServer::~XServer()
{
    // The server goes first, then the held lock. m_heldLock is set only for a file this object
    // created, so another server's lock is never removed here.
    stop();
    if (!m_heldLock.isEmpty())
        QFile::remove(m_heldLock);
}

// Finds the program, forks it and waits for the display number it writes to a pipe. Afterwards
// either m_pid and m_display are set, or m_error is set and m_pid is 0.
void XServer::start()
{
    const QByteArray program = findInPath("Xvfb");
    if (program.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed (scripts/install-deps installs it)");
        return;
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe for Xvfb: ") + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    // Everything the child needs is made before fork: after it only system calls run.
    const QByteArray displayFd = QByteArray::number(pipeEnds[1]);
    const QByteArray screen = QByteArray::number(screenWidth) + 'x' + QByteArray::number(screenHeight) + "x24";
    const char *const arguments[] = {"Xvfb",    "-displayfd", displayFd.constData(), "-noreset", "-nolisten", "tcp",
                                     "-screen", "0",          screen.constData(),    nullptr};
    // Taken before the fork, so the child can tell whether its parent is still the same process.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        m_error = QStringLiteral("fork failed: ") + QString::fromLocal8Bit(strerror(errno));
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return;
    }
    if (child == 0) {
        // The server goes with this process, whichever way it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the death signal would never come. The
        // child then has another parent and leaves by itself.
        if (getppid() != parent)
            _exit(1);
        // Only the write end loses close-on-exec: Xvfb inherits it under the number given in the
        // arguments, while the read end closes at exec.
        fcntl(pipeEnds[1], F_SETFD, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execv(program.constData(), const_cast<char *const *>(arguments));
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    // With the parent's copy of the write end open, a child that dies early would never give end
    // of file, and the read would last the full 20 s.
    close(pipeEnds[1]);
    const QString number = readDisplayNumber(pipeEnds[0], 20000);
    close(pipeEnds[0]);
    // Set before the number is checked, so that stop() can end and reap a child that named no
    // display.
    m_pid = child;
    if (number.isEmpty()) {
        stop();
        m_error = QStringLiteral("Xvfb did not name its display within 20 s");
        return;
    }
    m_display = QLatin1Char(':') + number;
}

// Does nothing without a running server, so it can be called again, as the destructor does.
// m_display keeps its value, which stopAndHoldDisplay() needs afterwards.
void XServer::stop()
{
    if (m_pid <= 0)
        return;
    const pid_t pid = pid_t(m_pid);
    m_pid = 0;
    kill(pid, SIGTERM);
    // It removes its lock file and socket on SIGTERM; a server that hangs is killed after 5 s.
    for (int i = 0; i < 500; ++i) {
        // Looks every 10 ms without blocking, 500 times at most, and also reaps the child so that
        // no zombie stays.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    // This wait may block, since SIGKILL cannot be caught or ignored.
    waitpid(pid, nullptr, 0);
}

bool XServer::stopAndHoldDisplay()
{
    stop();
    // The lock file as X servers write it: the holder's process id in ten columns. A server that
    // finds it naming a live process leaves the number alone.
    const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(m_display.mid(1));
    // O_EXCL makes checking and creating one step: if another server already has the lock for this
    // number, the open fails and its file is untouched. Display ":99" gives /tmp/.X99-lock.
    const int fd = ::open(QFile::encodeName(lock).constData(), O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (fd < 0)
        return false;
    // Process id 4321 becomes six spaces, the four digits and a newline, 11 bytes.
    const QByteArray pid = QByteArray::number(qint64(getpid())).rightJustified(10, ' ') + '\n';
    const bool written = ::write(fd, pid.constData(), size_t(pid.size())) == pid.size();
    ::close(fd);
    // Remembered even after an incomplete write, so the destructor still removes the file.
    m_heldLock = lock;
    return written;
}

QImage XServer::grabScreen() const
{
    if (!isRunning())
        return {};
    return grabArea(m_display, QRect(0, 0, screenWidth, screenHeight));
}

QImage XServer::grabWindow(const QWindow *window) const
{
    if (!isRunning() || !window)
        return {};
    return grabArea(m_display, window->geometry());
}

// ---- RealInput ----

namespace {

// Letters, digits and function keys run in the same order in Qt and X, so the distance from the
// first one carries over: Key_C is 2 past Key_A and gives XK_a + 2, "c". Letters map to their
// lower-case symbol; Shift is a key of its own.
unsigned long keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_PageUp:
        return XK_Prior;
    case Qt::Key_PageDown:
        return XK_Next;
    case Qt::Key_Shift:
        return XK_Shift_L;
    case Qt::Key_Control:
        return XK_Control_L;
    case Qt::Key_Alt:
        return XK_Alt_L;
    default:
        return NoSymbol;
    }
}

// The keysym X uses for a character: Latin-1 ones are their own code, the rest are Unicode keysyms.
unsigned long keysymForCharacter(char32_t character)
{
    if (character == U'\n')
        return XK_Return;
    if (character == U'\t')
        return XK_Tab;
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return character;
    // "ş", U+015F, becomes 0x0100015f.
    return 0x01000000ul | character;
}

} // namespace

// Starts the shared server if nothing has used it yet. If that fails the display is empty and this
// object stays unavailable.
RealInput::RealInput() : RealInput(XServer::shared().display()) {}

RealInput::RealInput(const QString &display)
{
    if (display.isEmpty())
        return;
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_display)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
        return;
    }
    // The keys with no symbols, for the characters the map lacks.
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(m_display, &first, &last);
    // The map is one flat table with perCode symbols for each key code. With first 8 and perCode
    // 7, code 10 begins at entry 14. A key is spare only if all its entries are NoSymbol.
    KeySym *map = XGetKeyboardMapping(m_display, KeyCode(first), last - first + 1, &perCode);
    for (int code = first; code <= last && map; ++code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - first) * perCode + i] == NoSymbol;
        if (empty)
            m_spareKeycodes << unsigned(code);
    }
    if (map)
        XFree(map);
}

RealInput::~RealInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// XSync waits until the server has processed the requests, where XFlush would only send them.
// Callers check m_display beforehand.
void RealInput::flush()
{
    XSync(m_display, False);
}

bool RealInput::activate(QWindow *window, int timeoutMs)
{
    if (!m_display || !window)
        return false;
    if (!window->isVisible())
        window->show();
    // The window must be on the screen before it is activated, because X refuses the focus to a
    // window that is not viewable. Each of the two waits gets timeoutMs for itself.
    if (!QTest::qWaitForWindowExposed(window, timeoutMs))
        return false;
    moveTo(window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2)));
    window->requestActivate();
    return QTest::qWaitForWindowActive(window, timeoutMs);
}

int RealInput::destroyWindows()
{
    if (!m_display)
        return 0;
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // The root window's children are the top-level windows. Unmapped ones are passed over and not
    // counted.
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count))
        return 0;
    int destroyed = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable) {
            XDestroyWindow(m_display, children[i]);
            ++destroyed;
        }
    }
    if (children)
        XFree(children);
    flush();
    return destroyed;
}

int RealInput::closeWindows()
{
    if (!m_display)
        return 0;
    const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    const Window root = DefaultRootWindow(m_display);
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, root, &rootReturn, &parent, &children, &count))
        return 0;
    int asked = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom *offered = nullptr;
        int offeredCount = 0;
        // Fails for a window without the WM_PROTOCOLS property; such a window is neither asked nor
        // counted.
        if (!XGetWMProtocols(m_display, children[i], &offered, &offeredCount))
            continue;
        const bool closable = std::find(offered, offered + offeredCount, deleteWindow) != offered + offeredCount;
        XFree(offered);
        if (!closable)
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = children[i];
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With NoEventMask the event goes to the client that created the window. That client
        // decides whether to close it, so the window may still be there on return.
        XSendEvent(m_display, children[i], False, NoEventMask, &event);
        ++asked;
    }
    if (children)
        XFree(children);
    flush();
    return asked;
}

void RealInput::moveTo(QPoint screenPosition)
{
    if (!m_display)
        return;
    XTestFakeMotionEvent(m_display, -1, screenPosition.x(), screenPosition.y(), CurrentTime);
    flush();
}

void RealInput::click(QPoint screenPosition, Qt::MouseButton button)
{
    if (!m_display)
        return;
    // X numbers the buttons 1 left, 2 middle, 3 right; any other Qt button is sent as left.
    const unsigned int number = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
    // A fake button event carries no position and lands wherever the pointer is, so the move comes
    // first.
    moveTo(screenPosition);
    XTestFakeButtonEvent(m_display, number, True, CurrentTime);
    XTestFakeButtonEvent(m_display, number, False, CurrentTime);
    flush();
}

bool RealInput::click(QQuickItem *item, Qt::MouseButton button)
{
    if (!m_display || !item || !item->window() || !item->isVisible() || !item->window()->isExposed())
        return false;
    // The middle is taken in the item's own coordinates and then mapped: a 100x40 item whose
    // corner is at 200,300 on the screen is clicked at 250,320.
    click(item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint(), button);
    return true;
}

bool RealInput::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const QList<std::pair<Qt::KeyboardModifier, Qt::Key>> held = {
        {Qt::ControlModifier, Qt::Key_Control}, {Qt::ShiftModifier, Qt::Key_Shift}, {Qt::AltModifier, Qt::Key_Alt}};
    for (const auto &[modifier, modifierKey] : held)
        if (modifiers & modifier)
            keyDown(modifierKey);
    const bool pressed = keyDown(key) && keyUp(key);
    // Runs even when the key itself failed; otherwise a modifier would stay down on the server and
    // change later input.
    for (const auto &[modifier, modifierKey] : held)
        if (modifiers & modifier)
            keyUp(modifierKey);
    return pressed;
}

bool RealInput::keyDown(Qt::Key key)
{
    // Code 0 means no key carries the symbol, and nothing is sent. After a successful press the
    // key stays down until keyUp().
    const unsigned int code = m_display ? XKeysymToKeycode(m_display, keysymFor(key)) : 0;
    if (!code)
        return false;
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    flush();
    return true;
}

bool RealInput::keyUp(Qt::Key key)
{
    const unsigned int code = m_display ? XKeysymToKeycode(m_display, keysymFor(key)) : 0;
    if (!code)
        return false;
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    flush();
    return true;
}

bool RealInput::holdKey(Qt::Key key, int ms)
{
    if (!keyDown(key))
        return false;
    QElapsedTimer held;
    held.start();
    // Events are handled in slices of up to 20 ms. A slow handler can make the hold longer than
    // ms, never shorter.
    while (held.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return keyUp(key);
}

bool RealInput::typeText(const QString &text)
{
    if (!m_display)
        return false;
    QList<unsigned long> keysyms;
    // toUcs4 joins surrogate pairs, so an emoji of one code point gives one keysym rather than two
    // halves.
    for (const char32_t character : text.toUcs4())
        keysyms << keysymForCharacter(character);
    // All missing symbols go on their keys before the first key is pressed.
    mapMissingKeysyms(keysyms);
    // Stops at the first symbol without a key; what was typed before it stays in the window.
    for (const unsigned long keysym : std::as_const(keysyms))
        if (!sendKeysym(keysym))
            return false;
    return true;
}

void RealInput::mapMissingKeysyms(const QList<unsigned long> &keysyms)
{
    if (m_spareKeycodes.isEmpty())
        return;
    for (const unsigned long keysym : keysyms) {
        // Symbols already placed, or present in the map, use up no spare key.
        if (m_placed.contains(keysym) || XKeysymToKeycode(m_display, keysym))
            continue;
        // Round the spare keys; the oldest symbol gives way when all are taken.
        const unsigned int code = m_spareKeycodes.at(m_nextSpare);
        m_nextSpare = (m_nextSpare + 1) % m_spareKeycodes.size();
        // Forgets the symbol that was on this key, which would otherwise still be looked up here
        // and type the new one.
        m_placed.removeIf([code](const auto &entry) { return entry.value() == code; });
        m_placed.insert(keysym, code);
        // The symbol goes on both the plain and the shifted level, so sendKeysym() needs no Shift
        // for it.
        KeySym both[2] = {keysym, keysym};
        XChangeKeyboardMapping(m_display, int(code), 2, both, 1);
    }
    // The server has the new map before any key event that relies on it is sent.
    flush();
}

bool RealInput::sendKeysym(unsigned long keysym)
{
    const bool placed = m_placed.contains(keysym);
    // The class's own record comes first, so a placed symbol does not depend on Xlib's copy of the
    // map.
    const unsigned int code = placed ? m_placed.value(keysym) : XKeysymToKeycode(m_display, keysym);
    if (!code)
        return false;
    // A symbol on the key's shifted level needs Shift held (capital letters, "!", ...).
    const bool shifted = !placed && XkbKeycodeToKeysym(m_display, KeyCode(code), 0, 0) != keysym;
    const unsigned int shift = XKeysymToKeycode(m_display, XK_Shift_L);
    // Where "a" is the key's plain symbol, "A" differs from it and is sent as Shift down, key
    // down, key up, Shift up; "a" is sent without Shift.
    if (shifted)
        XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
    flush();
    return true;
}

} // namespace test_support
