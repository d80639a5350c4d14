#pragma once
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/screen.h"

// Loads views of the Tolvix module offscreen, as a person would see them: a window with the page
// stack, the overlay layer and the Material style (the same PageHost the root window uses). Find
// items by objectName or shown text, click them, type into them, grab the window.
//
//   QmlViewFixture view;
//   QQuickItem *page = view.loadPage(core::Screen::type("QRLoginScreen"));
//   QVERIFY(view.waitForText("QR Kod ile Giriş"));
//   QVERIFY(view.click("refreshButton"));
//   QImage shot = view.grab();
//
// The fixture attaches Navigator and OverlayHost to its window; on destruction it empties both
// (routes stay registered) and destroys its engine.
class QmlViewFixture
{
public:
    explicit QmlViewFixture(QSize size = QSize(1100, 720));
    ~QmlViewFixture();
    QmlViewFixture(const QmlViewFixture &) = delete;
    QmlViewFixture &operator=(const QmlViewFixture &) = delete;

    // Pushes screen as a page (through Navigator) and returns its item, or nullptr when it cannot be
    // built (the QML errors are printed). Returns once the page has slid in.
    QQuickItem *loadPage(const core::Screen &screen);
    // Opens a named route (through Navigator's table) and returns the page item.
    QQuickItem *loadRoute(const QString &name, const QVariant &arguments = {});
    // Loads the application's root view (Tolvix.qml) in place of the harness window.
    QQuickWindow *loadRootWindow();

    QQmlEngine &engine() { return *m_engine; }
    QQuickWindow *window() const { return m_window; }

    // The item or object with this objectName, in pages, overlays and popups alike: the first one
    // shown, else the first one at all.
    QObject *findObject(const QString &objectName) const;
    template<class T = QQuickItem> T *find(const QString &objectName) const
    {
        return qobject_cast<T *>(findObject(objectName));
    }
    // The first visible text item (Text, Label, button text) showing exactly text.
    QQuickItem *findText(const QString &text) const;
    // Every visible text shown, in tree order.
    QStringList visibleTexts() const;
    bool isShown(QQuickItem *item) const;
    // Shown, with its middle inside the window and inside every clipping item above it: where a
    // click on it lands on it.
    bool isReachable(QQuickItem *item) const;

    // Runs the event loop until a visible item shows text (or timeoutMs of real time passes).
    bool waitForText(const QString &text, int timeoutMs = 3000);
    // Runs the event loop until the page stack shows Navigator's pages and no transition runs
    // (the StackView takes no input while it animates).
    bool waitForPages(int timeoutMs = 3000);
    // Lets pending events, polish and bindings run.
    void settle();

    // Clicks the middle of the item (left button), waiting up to three seconds for it to be reachable
    // and enabled and for its page to stop sliding. False when it is missing or stays hidden, out of
    // sight or disabled.
    bool click(const QString &objectName);
    bool click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    bool clickText(const QString &text);
    // Scrolls the nearest scrolling area above the item until the item's middle is in sight, as a
    // person turning the wheel would. False when the item is missing or cannot be brought in sight.
    bool scrollIntoView(const QString &objectName);
    // Gives the item the keyboard focus and types text into it.
    bool typeText(const QString &objectName, const QString &text);
    // Types text as keys into whatever has the keyboard now, at its cursor.
    void typeAtCursor(const QString &text);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    QImage grab();

private:
    void createHarness();
    void destroyWindow();

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QSize m_size;
};

// Asks the window for count more frames, one after another, and waits until each is drawn; what a
// frame queues runs before the next one is drawn.
bool drawFrames(QQuickWindow *window, int count);
