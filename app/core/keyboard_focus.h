#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "core/singleton.h"

namespace core {

// The window's keyboard, arranged once for every screen (the root view's PageHost attaches it):
// Tab and Shift+Tab move the focus, inside the top dialog or sheet while one is open, and the focus
// comes back to the control that had it last when the one holding it goes away (a closed menu,
// dialog or sheet, a hidden field) and leaves the keyboard with nothing.
class KeyboardFocus : public QObject, public Singleton<KeyboardFocus>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyboardFocus(SingletonKey);

    // Hands the keyboard to the next (or previous) control of the focus chain after from; while a
    // dialog or sheet is open, to one of its own controls only. False when there is none.
    Q_INVOKABLE bool moveFocus(QQuickItem *from, bool forward);

    // Scrolls every scrolling area that holds item until it is in sight (a field that grew as
    // it was typed into, as Tab does for a control it reaches).
    Q_INVOKABLE void reveal(QQuickItem *item);

    // A field that takes typed text (single- or multi-line, not read-only).
    static bool isTextField(const QQuickItem *item);
    // The text field that has the keyboard in window, or nullptr.
    static QQuickItem *focusedTextField(const QQuickWindow *window);
    // The open menu or popup (a Qt Quick Controls Popup) holding the keyboard in window, or nullptr.
    static QObject *focusedPopup(const QQuickWindow *window);

    // Watches the keyboard of host's window; host holds the pages and the overlays.
    Q_INVOKABLE void attach(QQuickItem *host);
    Q_INVOKABLE void detach();

private:
    void watchWindow(QQuickWindow *window);
    void focusChanged();
    void settleFocus();
    void remember(QQuickItem *control);
    bool isControl(const QQuickItem *item) const;
    bool isNowhere(const QQuickItem *item) const;
    // The top dialog's or sheet's content, which holds the keyboard while it is open.
    static QQuickItem *topOverlayContent();
    void restoreFocus();

    QPointer<QQuickItem> m_host;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    // Controls that had the keyboard, the newest last.
    QList<QPointer<QQuickItem>> m_history;
    bool m_settlePending = false;
};

} // namespace core
