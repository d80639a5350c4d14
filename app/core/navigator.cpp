/*
 * Keeps a stack of pages and, beside it, one waiting result for each page, so that pushing returns
 * a task that finishes when its page goes. Pushes first build the page through tryMakePage and
 * then enter pushEntry; pops go through removeFrom, and both change the two lists together before
 * they wake any waiting caller. Items of removed pages collect in m_retired until the attached
 * view is no longer busy. The back and escape requests try smaller things first, such as a popup,
 * overlay or draft, and pop a page last.
 */
#include "core/navigator.h"

#include <QQmlEngine>
#include <coroutine>

#include "core/result_slot.h"

#include "core/keyboard_focus.h"
#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"

namespace core {

// Where a waiting push's coroutine parks until its page leaves the stack.
struct Navigator::Pending : ResultSlot
{
};


// The lambda holds its own copy of screen and hands out a copy on each call, so the route can be
// opened many times.
Route Route::fixed(const QString &name, Screen screen)
{
    return {name, [screen](const QVariant &) -> std::optional<Screen> { return screen; }};
}

Route Route::generated(const QString &name, std::function<std::optional<Screen>(const QVariant &arguments)> build)
{
    return {name, std::move(build)};
}

Navigator::Navigator(SingletonKey) {}

// Resetting here completes the pushes still waiting, so their coroutines do not stay suspended on
// a stack that is gone.
Navigator::~Navigator()
{
    reset();
}

Navigator::PagePredicate Navigator::removeAll()
{
    return [](const Page &) { return false; };
}

// The name is captured by value, so the predicate may outlive the argument it was made from.
Navigator::PagePredicate Navigator::untilRoute(const QString &routeName)
{
    return [routeName](const Page &page) { return page.routeName == routeName; };
}

// ---- route table

void Navigator::addRoute(Route route)
{
    // Names stay unique in the table, which lets resolve stop at the first match. A replaced route
    // keeps its place in the list.
    for (Route &existing : m_routes) {
        if (existing.name == route.name) {
            existing = std::move(route);
            return;
        }
    }
    m_routes.append(std::move(route));
}

// Going through addRoute means that of two routes with the same name the later one wins. The
// unknown-route handler is left as it is.
void Navigator::setRoutes(const QList<Route> &routes)
{
    m_routes.clear();
    for (const Route &route : routes)
        addRoute(route);
}

void Navigator::setUnknownRouteHandler(std::function<Screen(const QString &name)> handler)
{
    m_unknownRoute = std::move(handler);
}

void Navigator::clearRoutes()
{
    m_routes.clear();
    m_unknownRoute = {};
}

// Looks at the table alone: the route may still decline its arguments, and the unknown-route
// handler is not counted.
bool Navigator::hasRoute(const QString &name) const
{
    return std::any_of(m_routes.begin(), m_routes.end(), [&](const Route &r) { return r.name == name; });
}

Screen Navigator::resolve(const QString &name, const QVariant &arguments) const
{
    for (const Route &route : m_routes) {
        if (route.name != name)
            continue;
        if (std::optional<Screen> screen = route.build(arguments))
            return *screen;
        // The name matched but the arguments did not fit. No other route can have this name, so
        // the search ends and the handler below decides.
        break;
    }
    if (m_unknownRoute)
        return m_unknownRoute(name);
    throw Failure(QStringLiteral("Unknown route: ") + name);
}

// ---- navigation

Navigator::Page Navigator::makePage(Screen screen, const QString &routeName, const QVariant &arguments)
{
    Page page;
    // The id is used up even if building the item then throws, so ids are not reused but may have
    // gaps.
    page.id = m_nextId++;
    page.routeName = routeName;
    page.arguments = arguments;
    page.screen = std::move(screen);
    buildItem(page);
    return page;
}

void Navigator::buildItem(Page &page)
{
    // A page that already has its item keeps it, which lets attach run this over the whole stack.
    // Without a view the item stays null until one is attached.
    if (page.item || !m_stackView)
        return;
    QQmlEngine *engine = qmlEngine(m_stackView);
    if (!engine)
        return;
    page.item = createScreenItem(*engine, page.screen, m_stackView);
    page.item->setVisible(false); // the StackView shows it when it becomes current
}

namespace {
// The task of a push that showed nothing: it completes at once, as for a page that left the stack.
QCoro::Task<QVariant> nothingShown()
{
    co_return QVariant();
}
} // namespace

// A page that cannot be built (a faulty view, an unknown route) is logged and not shown: the
// person stays where they were and the process goes on.
std::optional<Navigator::Page> Navigator::tryMakePage(const std::function<Screen()> &screen, const QString &routeName,
                                                      const QVariant &arguments)
{
    // The screen comes as a callable so that a Failure thrown by resolve is caught here too,
    // together with one thrown while the item is built.
    try {
        return makePage(screen(), routeName, arguments);
    } catch (const std::exception &e) {
        log(QStringLiteral("❌ Page cannot be shown: ") + failureText(e));
    }
    return std::nullopt;
}

QCoro::Task<QVariant> Navigator::pushNamed(const QString &name, const QVariant &arguments)
{
    std::optional<Page> page = tryMakePage([&] { return resolve(name, arguments); }, name, arguments);
    if (!page)
        return nothingShown();
    return pushEntry(std::move(*page), m_pages.size(), {});
}

QCoro::Task<QVariant> Navigator::push(Screen screen, const QString &routeName)
{
    // The lambda moves screen out, which is fine because tryMakePage calls it at most once and
    // before this method returns.
    std::optional<Page> page = tryMakePage([&] { return std::move(screen); }, routeName, {});
    if (!page)
        return nothingShown();
    return pushEntry(std::move(*page), m_pages.size(), {});
}

QCoro::Task<QVariant> Navigator::pushReplacementNamed(const QString &name, const QVariant &arguments,
                                                      const QVariant &replacedResult)
{
    std::optional<Page> page = tryMakePage([&] { return resolve(name, arguments); }, name, arguments);
    if (!page)
        return nothingShown();
    // Removal starts at the top page: with three pages it starts at index 2, and the new page
    // takes that place. An empty stack uses 0, since size() - 1 would wrap around.
    return pushEntry(std::move(*page), m_pages.empty() ? 0 : m_pages.size() - 1, replacedResult);
}

QCoro::Task<QVariant> Navigator::pushReplacement(Screen screen, const QString &routeName,
                                                 const QVariant &replacedResult)
{
    std::optional<Page> page = tryMakePage([&] { return std::move(screen); }, routeName, {});
    if (!page)
        return nothingShown();
    return pushEntry(std::move(*page), m_pages.empty() ? 0 : m_pages.size() - 1, replacedResult);
}

QCoro::Task<QVariant> Navigator::pushNamedAndRemoveUntil(const QString &name, PagePredicate keep,
                                                         const QVariant &arguments)
{
    std::optional<Page> page = tryMakePage([&] { return resolve(name, arguments); }, name, arguments);
    if (!page)
        return nothingShown();
    return pushEntry(std::move(*page), keptDepth(keep), {});
}

QCoro::Task<QVariant> Navigator::pushAndRemoveUntil(Screen screen, PagePredicate keep, const QString &routeName)
{
    std::optional<Page> page = tryMakePage([&] { return std::move(screen); }, routeName, {});
    if (!page)
        return nothingShown();
    return pushEntry(std::move(*page), keptDepth(keep), {});
}

// Returns how many pages stay, counted from the bottom. For pages A, B, C and a predicate that
// holds for A, depth goes 3, 2, 1 and stops, so 1 is also the index of the first page to remove.
std::size_t Navigator::keptDepth(const PagePredicate &keep) const
{
    std::size_t depth = m_pages.size();
    while (depth > 0 && !keep(m_pages[depth - 1]))
        --depth;
    return depth;
}

// The page is built before anything is removed: a screen that cannot be built leaves the stack
// as it was (tryMakePage gives up before this runs).
QCoro::Task<QVariant> Navigator::pushEntry(Page page, std::size_t removeFrom, const QVariant &removedResult)
{
    // A QCoro task starts running at once, so everything down to the co_await happens inside the
    // push call itself. The removedResult reference is not used after that point, when the
    // caller's value may be gone.
    auto pending = std::make_shared<Pending>();
    // Shared ownership keeps these entries alive after they are erased from m_pending, so they can
    // be completed once the stack has its new shape.
    std::vector<std::shared_ptr<Pending>> removed(m_pending.begin() + removeFrom, m_pending.end());
    for (std::size_t i = removeFrom; i < m_pages.size(); ++i)
        retire(m_pages[i].item);
    m_pages.erase(m_pages.begin() + removeFrom, m_pages.end());
    m_pending.erase(m_pending.begin() + removeFrom, m_pending.end());
    m_pages.push_back(std::move(page));
    m_pending.push_back(pending);
    emit pagesChanged();
    for (auto &entry : removed)
        entry->complete(removedResult);
    releaseRetired();

    // This coroutine's own pending pointer keeps the slot alive while it waits, even after the
    // page's entry has left m_pending.
    Pending::Awaiter awaiter{pending.get()};
    QVariant result = co_await awaiter;
    co_return result;
}

void Navigator::removeFrom(std::size_t index, const QVariant &topResult, const QVariant &otherResult)
{
    // Nothing to remove, which also covers an empty stack.
    if (index >= m_pages.size())
        return;
    std::vector<std::shared_ptr<Pending>> removed(m_pending.begin() + index, m_pending.end());
    for (std::size_t i = index; i < m_pages.size(); ++i)
        retire(m_pages[i].item);
    m_pages.erase(m_pages.begin() + index, m_pages.end());
    m_pending.erase(m_pending.begin() + index, m_pending.end());
    emit pagesChanged();
    // Results are delivered after the stack is consistent: a waiting caller may navigate again.
    for (std::size_t i = 0; i < removed.size(); ++i)
        removed[i]->complete(i + 1 == removed.size() ? topResult : otherResult);
    releaseRetired();
}

void Navigator::popUntil(const PagePredicate &keep)
{
    // Keeping at least one page protects the bottom one even if keep never holds. On an empty
    // stack the index 1 lies past the end and removeFrom does nothing.
    removeFrom(std::max<std::size_t>(keptDepth(keep), 1), {}, {});
}

void Navigator::start(const QString &initialRoute, const QVariant &arguments)
{
    // The returned task is dropped, as nobody waits for the first page. If the route gives no
    // page, the existing stack remains.
    pushNamedAndRemoveUntil(initialRoute, removeAll(), arguments);
}

bool Navigator::pop(const QVariant &result)
{
    if (m_pages.size() <= 1)
        return false;
    removeFrom(m_pages.size() - 1, result, {});
    return true;
}

bool Navigator::topRefusesPop(bool notify) const
{
    QQuickItem *item = topItem();
    if (!item)
        return false;
    bool refused = false;
    // Walks the page's whole item tree, since a scope may sit on any item inside it. It does not
    // stop at the first refusal, so with notify each refusing scope gets the signal.
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *node) {
        if (PopScopeAttached *scope = PopScope::find(node); scope && !scope->canPop()) {
            refused = true;
            if (notify)
                emit scope->popRefused();
        }
        for (QQuickItem *child : node->childItems())
            visit(child);
    };
    visit(item);
    return refused;
}

bool Navigator::maybePop(const QVariant &result)
{
    // Refusal is checked before depth, so a refusing page is told even when it is the only page
    // and pop would do nothing.
    if (topRefusesPop())
        return false;
    return pop(result);
}

bool Navigator::back()
{
    // The text field comes first here, even when empty, and the request counts as used. In escape
    // a popup, overlay or panel goes before the field.
    if (KeyboardFocus::focusedTextField(window()))
        return true;
    if (closeFocusedPopup())
        return true;
    if (OverlayHost::hasInstance() && OverlayHost::instance().dismissTop())
        return true;
    if (keepDraft())
        return true;
    return maybePop();
}

bool Navigator::escape()
{
    if (closeFocusedPopup())
        return true;
    if (OverlayHost::hasInstance() && OverlayHost::instance().dismissTop())
        return true;
    if (closeOpenPanel())
        return true;
    // An empty field does not hold Escape back, so the request goes on to the page.
    if (QQuickItem *field = KeyboardFocus::focusedTextField(window());
        field && !field->property("text").toString().isEmpty())
        return true;
    // Asked with notify off: a refusing page stays without getting popRefused, and false tells the
    // caller that Escape was not used.
    if (!canPop() || topRefusesPop(false))
        return false;
    if (keepDraft())
        return true;
    return pop();
}

bool Navigator::keepDraft() const
{
    QQuickItem *draft = nullptr;
    // Parents are visited before their children and the walk runs to the end, so if several drafts
    // hold text the last one found gets the keyboard.
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *node) {
        if (PopScopeAttached *scope = PopScope::find(node);
            scope && scope->draft() && !scope->draft()->property("text").toString().isEmpty())
            draft = scope->draft();
        for (QQuickItem *child : node->childItems())
            visit(child);
    };
    if (QQuickItem *item = topItem())
        visit(item);
    if (draft)
        draft->forceActiveFocus(Qt::OtherFocusReason);
    return draft != nullptr;
}

bool Navigator::closeOpenPanel() const
{
    PanelScopeAttached *open = nullptr;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *node) {
        if (PanelScopeAttached *panel = PanelScope::find(node); panel && panel->isOpen())
            open = panel;
        for (QQuickItem *child : node->childItems())
            visit(child);
    };
    if (QQuickItem *item = topItem())
        visit(item);
    // This is just a request: the open flag changes when the page itself sets it, and true is
    // returned either way.
    if (open)
        emit open->closeRequested();
    return open != nullptr;
}

bool Navigator::closeFocusedPopup() const
{
    QObject *popup = KeyboardFocus::focusedPopup(window());
    if (!popup)
        return false;
    // Only one that Escape may close (its closePolicy), as the popup itself would.
    constexpr int closeOnEscape = 0x10;
    if (popup->property("closePolicy").toInt() & closeOnEscape)
        QMetaObject::invokeMethod(popup, "close");
    // A popup that may not be closed this way still uses up the request, so nothing beneath it is
    // closed or popped.
    return true;
}

QQuickWindow *Navigator::window() const
{
    return m_stackView ? m_stackView->window() : nullptr;
}

// ---- QML

QCoro::QmlTask Navigator::pushType(const QString &typeName, const QVariantMap &properties)
{
    return push(Screen::type(typeName, properties));
}

// ---- reading

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Page &page : m_pages)
        names << page.routeName;
    return names;
}

// Keeps one entry per page, null for a page not built yet, so indexes match those of routeNames.
// pageItemObjects leaves such pages out, so its indexes can differ.
QList<QQuickItem *> Navigator::pageItems() const
{
    QList<QQuickItem *> items;
    for (const Page &page : m_pages)
        items << page.item.data();
    return items;
}

QVariantList Navigator::pageItemObjects() const
{
    QVariantList items;
    for (const Page &page : m_pages)
        if (page.item)
            items << QVariant::fromValue<QObject *>(page.item.data());
    return items;
}

QQuickItem *Navigator::topItem() const
{
    return m_pages.empty() ? nullptr : m_pages.back().item.data();
}

// ---- view

void Navigator::attach(QQuickItem *stackView)
{
    // Attaching the same view again changes nothing; attaching null amounts to a detach.
    if (m_stackView == stackView)
        return;
    detach();
    m_stackView = stackView;
    if (!stackView)
        return;
    // Removed pages stay alive while the view animates them out.
    connect(stackView, SIGNAL(busyChanged()), this, SLOT(releaseRetiredSlot()));
    connect(stackView, &QObject::destroyed, this, [this] {
        m_stackView = nullptr;
        m_retired.clear();
    });
    for (Page &page : m_pages) {
        // One page that fails to build is logged and stays in the stack without an item, and the
        // pages after it are still built.
        try {
            buildItem(page);
        } catch (const std::exception &e) {
            log(QStringLiteral("❌ Page cannot be shown: ") + failureText(e));
        }
    }
    emit pagesChanged();
}

void Navigator::detach()
{
    if (!m_stackView)
        return;
    disconnect(m_stackView, nullptr, this, nullptr);
    // Cleared before releaseRetired, which then has no busy view to wait for and lets go of all
    // retired items now.
    m_stackView = nullptr;
    releaseRetired();
}

void Navigator::retire(QQuickItem *item)
{
    if (item)
        m_retired.append(item);
}

void Navigator::releaseRetired()
{
    // While a transition runs the items are kept; the view's busyChanged signal brings control
    // back here when it ends.
    if (m_stackView && m_stackView->property("busy").toBool())
        return;
    // The list is emptied before the loop, and deleteLater leaves the deletion to the event loop,
    // so an item is not destroyed while its own code may still be running.
    for (const QPointer<QQuickItem> &item : std::exchange(m_retired, {}))
        if (item)
            item->deleteLater();
}

void Navigator::releaseRetiredSlot()
{
    releaseRetired();
}

void Navigator::clear()
{
    std::vector<std::shared_ptr<Pending>> removed = std::exchange(m_pending, {});
    for (Page &page : m_pages)
        retire(page.item);
    m_pages.clear();
    emit pagesChanged();
    releaseRetired();
    // Completed last, when the stack is already empty: a resumed caller may push again, and its
    // new page is not swept away by this call.
    for (auto &entry : removed)
        entry->complete({});
}

void Navigator::reset()
{
    // The view goes first, so that the items clear retires are released without waiting for an
    // animation.
    detach();
    clear();
    clearRoutes();
}

// ---- pop scope

void PopScopeAttached::setCanPop(bool canPop)
{
    // An unchanged value sends no signal, so bindings are not evaluated again for nothing.
    if (m_canPop == canPop)
        return;
    m_canPop = canPop;
    emit canPopChanged();
}

void PopScopeAttached::setDraft(QQuickItem *draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void PanelScopeAttached::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    emit openChanged();
}

PanelScopeAttached *PanelScope::find(QObject *item)
{
    // The false argument asks for an existing attached object only, so walking a page's tree does
    // not create one on every item.
    return qobject_cast<PanelScopeAttached *>(qmlAttachedPropertiesObject<PanelScope>(item, false));
}

PopScopeAttached *PopScope::find(QObject *item)
{
    return qobject_cast<PopScopeAttached *>(qmlAttachedPropertiesObject<PopScope>(item, false));
}

} // namespace core
