#include "core/keyboard_focus.h"

#include <algorithm>

#include "core/navigator.h"
#include "core/overlay_host.h"

namespace core {

namespace {
constexpr qsizetype historyLength = 8;

bool isInside(const QQuickItem *item, const QQuickItem *area)
{
    return item && area && (item == area || area->isAncestorOf(item));
}

// The Qt Quick Controls popup (a menu, a Popup) whose item holds item, or nullptr: a popup's items
// sit in the window's popup layer, its QObject parent is the Popup.
QObject *popupOf(const QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem"))
            return item->parent();
    return nullptr;
}
// Whether Tab, Shift+Tab or a shortcut gave item the keyboard (a control's or a field's focus
// reason; an item that tells none counts as reached by the keyboard when Tab can reach it).
bool reachedByKeyboard(const QQuickItem *item)
{
    const QVariant reason = item->property("focusReason");
    if (!reason.isValid())
        return item->activeFocusOnTab();
    const int why = reason.toInt();
    return why == Qt::TabFocusReason || why == Qt::BacktabFocusReason || why == Qt::ShortcutFocusReason;
}

// Scrolls every scrolling area that holds item (a Flickable, a ScrollView's, a ListView) until
// item is in sight with a small margin; one taller than the area is left as it is.
void revealInScrollAreas(QQuickItem *item)
{
    constexpr qreal margin = 8;
    for (QQuickItem *area = item->parentItem(); area; area = area->parentItem()) {
        if (!area->inherits("QQuickFlickable"))
            continue;
        auto *content = qvariant_cast<QQuickItem *>(area->property("contentItem"));
        if (!content || !content->isAncestorOf(item))
            continue;
        const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal view = area->height();
        if (box.height() + 2 * margin > view)
            continue;
        const qreal contentY = area->property("contentY").toReal();
        qreal target = contentY;
        if (box.top() - margin < contentY)
            target = box.top() - margin;
        else if (box.bottom() + margin > contentY + view)
            target = box.bottom() + margin - view;
        const qreal top = area->property("originY").toReal() - area->property("topMargin").toReal();
        const qreal bottom = area->property("originY").toReal() + area->property("contentHeight").toReal()
            + area->property("bottomMargin").toReal() - view;
        target = std::clamp(target, top, std::max(top, bottom));
        if (!qFuzzyCompare(target, contentY))
            area->setProperty("contentY", target);
    }
}
// Whether a person can see item where it stands: not wholly outside an item above it that clips
// it. What a scrolling area holds below or above its view is in sight (Tab scrolls it there), and
// so is what is further along a sideways list; the pages of a swiping view beside the one shown
// are not.
bool inSight(const QQuickItem *item)
{
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    bool scrolled = false; // inside a scrolling area: the clips above it cut nothing Tab cannot scroll to
    for (const QQuickItem *above = item->parentItem(); above; above = above->parentItem()) {
        const QQuickItem *holder = above->parentItem();
        const bool pages = above->inherits("QQuickFlickable") && holder && holder->inherits("QQuickContainer");
        const QRectF view = above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
        if (pages && (box.right() <= view.left() || box.left() >= view.right()))
            return false;
        if (above->inherits("QQuickFlickable"))
            scrolled = true;
        else if (above->clip() && !scrolled && !box.intersects(view))
            return false;
    }
    return true;
}
} // namespace

KeyboardFocus::KeyboardFocus(SingletonKey) {}

bool KeyboardFocus::isTextField(const QQuickItem *item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

QQuickItem *KeyboardFocus::focusedTextField(const QQuickWindow *window)
{
    QQuickItem *item = window ? window->activeFocusItem() : nullptr;
    return isTextField(item) ? item : nullptr;
}

QObject *KeyboardFocus::focusedPopup(const QQuickWindow *window)
{
    return window ? popupOf(window->activeFocusItem()) : nullptr;
}

void KeyboardFocus::reveal(QQuickItem *item)
{
    if (item)
        revealInScrollAreas(item);
}

bool KeyboardFocus::moveFocus(QQuickItem *from, bool forward)
{
    // The top dialog or sheet, else the top page; a menu's own items keep Tab among them.
    QQuickItem *scope = topOverlayContent();
    if (!scope && !popupOf(from) && Navigator::hasInstance())
        scope = Navigator::instance().topItem();
    QQuickItem *start = from && (!scope || isInside(from, scope)) ? from : scope ? scope : m_host.data();
    if (!start)
        return false;
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    QQuickItem *first = nullptr;
    for (QQuickItem *item = start->nextItemInFocusChain(forward); item && item != first && item != start;
         item = item->nextItemInFocusChain(forward)) {
        if (item != scope && (!scope || isInside(item, scope)) && (item->activeFocusOnTab() || isTextField(item))
            && inSight(item)) {
            item->forceActiveFocus(reason);
            // A list or another scope hands the keyboard on to the item it holds focused: that
            // control is reached by Tab as well, and shows its mark.
            QQuickItem *now = item->window() ? item->window()->activeFocusItem() : nullptr;
            if (now && now != item && isControl(now) && now->property("focusReason").isValid())
                now->setProperty("focusReason", reason);
            return true;
        }
        if (!first)
            first = item;
    }
    // The one control of the round keeps the keyboard, now as reached by Tab: a control the
    // keyboard came to another way (a click, a dialog closing) shows its mark from here on.
    if (start != scope && isControl(start) && start->hasActiveFocus() && start->property("focusReason").isValid())
        start->setProperty("focusReason", reason);
    return false;
}

void KeyboardFocus::attach(QQuickItem *host)
{
    detach();
    m_host = host;
    if (!host)
        return;
    connect(host, &QQuickItem::windowChanged, this, &KeyboardFocus::watchWindow);
    watchWindow(host->window());
}

void KeyboardFocus::detach()
{
    if (m_host)
        disconnect(m_host, nullptr, this, nullptr);
    watchWindow(nullptr);
    m_host = nullptr;
    m_history.clear();
}

void KeyboardFocus::watchWindow(QQuickWindow *window)
{
    disconnect(m_windowConnection);
    m_window = window;
    if (window)
        m_windowConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardFocus::focusChanged);
}

// Looked at once the change is over: a closing popup or overlay moves the focus more than once,
// and an item that goes away is only gone after its destruction.
void KeyboardFocus::focusChanged()
{
    // A field, or a control the keyboard reached, is remembered at once: the next key may move
    // the keyboard on before the check. A button that took the keyboard from a click is not: the
    // keyboard goes back to where the person was typing, or to where Tab had brought it.
    if (QQuickItem *now = m_window ? m_window->activeFocusItem() : nullptr;
        isControl(now) && (isTextField(now) || reachedByKeyboard(now)))
        remember(now);
    if (m_settlePending)
        return;
    m_settlePending = true;
    QMetaObject::invokeMethod(this, &KeyboardFocus::settleFocus, Qt::QueuedConnection);
}

void KeyboardFocus::settleFocus()
{
    m_settlePending = false;
    if (!m_window || !m_host)
        return;
    QQuickItem *now = m_window->activeFocusItem();
    if (popupOf(now))
        return;
    if (isControl(now)) {
        if (reachedByKeyboard(now))
            revealInScrollAreas(now);
        return;
    }
    // The keyboard rests on a page or a dialog on purpose (the emoji grid, a dialog without
    // fields) while the control that had it is still there; it is lost when that control is gone.
    QQuickItem *last = nullptr;
    for (qsizetype i = m_history.size() - 1; i >= 0 && !last; --i)
        last = m_history[i];
    const bool lastGone = !last || !last->isVisible() || !last->isEnabled();
    if (isNowhere(now) || lastGone)
        restoreFocus();
}

void KeyboardFocus::remember(QQuickItem *control)
{
    m_history.removeAll(control);
    m_history.removeAll(nullptr);
    m_history.append(control);
    if (m_history.size() > historyLength)
        m_history.removeFirst();
}

bool KeyboardFocus::isControl(const QQuickItem *item) const
{
    return isInside(item, m_host) && (isTextField(item) || item->activeFocusOnTab());
}

// On none of the window's controls: no item, or one of the items that hold the pages and overlays
// (the window's content items, where a closed popup leaves the focus).
bool KeyboardFocus::isNowhere(const QQuickItem *item) const
{
    return !item || (m_host && item->isAncestorOf(m_host));
}

QQuickItem *KeyboardFocus::topOverlayContent()
{
    OverlayEntry *overlay = OverlayHost::hasInstance() ? OverlayHost::instance().topOverlay() : nullptr;
    return overlay ? overlay->content() : nullptr;
}

void KeyboardFocus::restoreFocus()
{
    QQuickItem *overlay = topOverlayContent();
    QQuickItem *page = Navigator::hasInstance() ? Navigator::instance().topItem() : nullptr;
    QQuickItem *area = overlay ? overlay : page ? page : m_host.data();
    for (qsizetype i = m_history.size() - 1; i >= 0; --i) {
        QQuickItem *item = m_history[i];
        if (item && item->isVisible() && item->isEnabled() && isInside(item, area)) {
            // A control is remembered only when the keyboard reached it: back from a dialog or
            // menu it shows its mark again, as it did when the person left it.
            item->forceActiveFocus(isTextField(item) ? Qt::OtherFocusReason : Qt::TabFocusReason);
            return;
        }
    }
    // Nothing of it had the keyboard yet: a dialog's first field (or the dialog), as when it opened;
    // a page passes the keyboard on where it wants it.
    QQuickItem *now = m_window->activeFocusItem();
    if (overlay ? !isInside(now, overlay) && !OverlayHost::focusFirstField(overlay) : isNowhere(now))
        area->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace core
