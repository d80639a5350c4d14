#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <qcoro/qcoroqmltask.h>

#include "core/screen.h"
#include "core/singleton.h"

namespace core {

// One entry of the route table. build turns the route's arguments into the page to show, or
// answers nullopt when the arguments do not fit (the route then generates nothing and the
// unknown-route handler decides).
struct Route
{
    QString name;
    std::function<std::optional<Screen>(const QVariant &arguments)> build;

    // A route that always shows screen and ignores its arguments.
    static Route fixed(const QString &name, Screen screen);
    // A route whose page depends on (and is checked against) its arguments.
    static Route generated(const QString &name, std::function<std::optional<Screen>(const QVariant &arguments)> build);
};

// The page stack of the one window. C++ owns the stack; the root window's StackView mirrors it
// (see Tolvix.qml). Every push returns a task that completes with the page's result: the value
// given to pop(), or a null QVariant when the page leaves the stack another way (replaced,
// removed, reset). Awaiting it is optional: a dropped task is fine.
//
// Pages are built in the QML engine of the attached StackView; before one is attached (start-up,
// logic tests) the stack holds the entries only and their items are built on attach.
//
// A page refuses a pop request (Escape, Alt+Left, the mouse back button, maybePop) with the
// attached PopScope (below); pop() itself always pops.
class Navigator : public QObject, public Singleton<Navigator>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY pagesChanged)
    Q_PROPERTY(QStringList routeNames READ routeNames NOTIFY pagesChanged)
    // Variants, not QList<QObject *>: Qt 6.4's QML tooling knows no object list; QML reads both
    // as the same array.
    Q_PROPERTY(QVariantList pageItems READ pageItemObjects NOTIFY pagesChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY pagesChanged)

public:
    explicit Navigator(SingletonKey);
    ~Navigator() override;

    struct Page
    {
        quint64 id = 0;
        QString routeName;  // empty for a screen pushed directly
        QVariant arguments; // the route's arguments as given
        Screen screen;
        QPointer<QQuickItem> item; // null until built (no StackView attached yet)
    };
    using PagePredicate = std::function<bool(const Page &)>;

    // Predicates for pushAndRemoveUntil / popUntil.
    static PagePredicate removeAll(); // never true: every page goes
    static PagePredicate untilRoute(const QString &routeName);

    // ---- route table
    void addRoute(Route route); // replaces a route of the same name
    void setRoutes(const QList<Route> &routes);
    // Called with the name when no route resolves it (or its arguments do not fit); answers the
    // page to show instead.
    void setUnknownRouteHandler(std::function<Screen(const QString &name)> handler);
    void clearRoutes();
    bool hasRoute(const QString &name) const;
    // The page a name opens: the route's page, else the unknown-route handler's.
    // Throws Failure("Unknown route: <name>") when neither gives one.
    Screen resolve(const QString &name, const QVariant &arguments = {}) const;

    // ---- navigation
    // A page that cannot be built (its view fails, or no route gives one) is logged and not
    // shown: the stack stays as it was and the push's task completes at once with null.
    QCoro::Task<QVariant> pushNamed(const QString &name, const QVariant &arguments = {});
    QCoro::Task<QVariant> push(Screen screen, const QString &routeName = {});
    // Replaces the top page; the replaced page's task completes with replacedResult.
    QCoro::Task<QVariant> pushReplacementNamed(const QString &name, const QVariant &arguments = {},
                                               const QVariant &replacedResult = {});
    QCoro::Task<QVariant> pushReplacement(Screen screen, const QString &routeName = {},
                                          const QVariant &replacedResult = {});
    // Removes pages from the top until keep(page) holds (or none is left), then pushes.
    QCoro::Task<QVariant> pushNamedAndRemoveUntil(const QString &name, PagePredicate keep,
                                                  const QVariant &arguments = {});
    QCoro::Task<QVariant> pushAndRemoveUntil(Screen screen, PagePredicate keep, const QString &routeName = {});
    // Removes pages from the top until keep(page) holds; the bottom page always stays.
    void popUntil(const PagePredicate &keep);
    // Clears the stack and opens the initial route (start-up).
    void start(const QString &initialRoute, const QVariant &arguments = {});

    // Pops the top page with result. False (nothing happens) when it is the only page.
    Q_INVOKABLE bool pop(const QVariant &result = {});
    // A pop request: a refusing page gets popRefused and stays; the only page stays too.
    // True when a page was popped.
    Q_INVOKABLE bool maybePop(const QVariant &result = {});
    bool canPop() const { return m_pages.size() > 1; }
    // The user's pop request (Alt+Left, the mouse back button): a text field that has the keyboard
    // keeps it (it does nothing); else it closes the open menu or the top dialog or sheet, else it
    // takes the keyboard to the page's draft that holds text, else maybePop(). True when something
    // closed or the request was used.
    Q_INVOKABLE bool back();
    // Escape closes the topmost open thing and nothing more: the open menu, else the top dialog or
    // sheet, else an open panel of the page (PanelScope). Else a text field that has the keyboard
    // and holds text keeps it, and so does the page's draft that holds text (the keyboard goes to
    // it); else it pops a pushed page that allows it. It never leaves an area:
    // a page that refuses pops (an area's root, the shell) is not asked.
    Q_INVOKABLE bool escape();

    // For QML: open a module type; the returned task's then() gets the result.
    Q_INVOKABLE QCoro::QmlTask pushType(const QString &typeName, const QVariantMap &properties = {});

    // ---- reading the stack (tests, the mirror)
    int depth() const { return int(m_pages.size()); }
    const std::vector<Page> &pages() const { return m_pages; }
    QStringList routeNames() const;
    QList<QQuickItem *> pageItems() const;
    QQuickItem *topItem() const;
    const Page *top() const { return m_pages.empty() ? nullptr : &m_pages.back(); }

    // ---- the view
    // The root window hands over its StackView; pages are built in its engine. Items of the
    // stack so far are built now.
    Q_INVOKABLE void attach(QQuickItem *stackView);
    Q_INVOKABLE void detach();
    QQuickItem *stackView() const { return m_stackView; }

    // Empties the stack; every waiting task completes with null. Routes and the view stay.
    void clear();
    // clear(), and forgets the route table and the view (tests).
    void reset();

signals:
    void pagesChanged();

private slots:
    void releaseRetiredSlot();

private:
    struct Pending;
    QVariantList pageItemObjects() const;
    QCoro::Task<QVariant> pushEntry(Page page, std::size_t removeFrom, const QVariant &removedResult);
    Page makePage(Screen screen, const QString &routeName, const QVariant &arguments);
    std::optional<Page> tryMakePage(const std::function<Screen()> &screen, const QString &routeName,
                                    const QVariant &arguments);
    void buildItem(Page &page);
    void removeFrom(std::size_t index, const QVariant &topResult, const QVariant &otherResult);
    void retire(QQuickItem *item);
    void releaseRetired();
    // notify: the refusing pages are told (popRefused), as a pop request does.
    bool topRefusesPop(bool notify = true) const;
    // Asks the top page's last open panel to close; false when none is open.
    bool closeOpenPanel() const;
    // Closes the open menu (or popup) that has the keyboard; false when none has it.
    bool closeFocusedPopup() const;
    // Gives the keyboard to the top page's draft field (PopScope.draft) when it holds text; false
    // when there is none to keep.
    bool keepDraft() const;
    QQuickWindow *window() const;
    std::size_t keptDepth(const PagePredicate &keep) const;

    QList<Route> m_routes;
    std::function<Screen(const QString &)> m_unknownRoute;
    std::vector<Page> m_pages;
    std::vector<std::shared_ptr<Pending>> m_pending; // parallel to m_pages
    QPointer<QQuickItem> m_stackView;
    QList<QPointer<QQuickItem>> m_retired;
    quint64 m_nextId = 1;
};

// The pop refusal of a page (like a PopScope): set on the page's root item or any item inside it.
//
//   Page {
//       PopScope.canPop: !state.showsShell
//       PopScope.onPopRefused: state.onPopRefused()
//   }
class PopScopeAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool canPop READ canPop WRITE setCanPop NOTIFY canPopChanged)
    // The page's text field whose typed text the back keys keep (a message being written): while
    // it holds text, Escape and Alt+Left take the keyboard to it in place of leaving the page. The
    // page's own back control still leaves it.
    Q_PROPERTY(QQuickItem *draft READ draft WRITE setDraft NOTIFY draftChanged)
public:
    explicit PopScopeAttached(QObject *parent) : QObject(parent) {}
    bool canPop() const { return m_canPop; }
    void setCanPop(bool canPop);
    QQuickItem *draft() const { return m_draft; }
    void setDraft(QQuickItem *draft);
signals:
    void canPopChanged();
    void draftChanged();
    // A pop request was refused because canPop is false.
    void popRefused();

private:
    bool m_canPop = true;
    QPointer<QQuickItem> m_draft;
};

// A panel of a page that Escape closes before anything else of the page (an emoji grid): set on the
// panel's item while it is open; the page closes it on closeRequested.
//
//   Loader {
//       PanelScope.open: state.showsGrid
//       PanelScope.onCloseRequested: state.closeGrid()
//   }
class PanelScopeAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
public:
    explicit PanelScopeAttached(QObject *parent) : QObject(parent) {}
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
signals:
    void openChanged();
    void closeRequested();

private:
    bool m_open = false;
};

class PanelScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PanelScope is an attached property")
    QML_ATTACHED(core::PanelScopeAttached)
public:
    static PanelScopeAttached *qmlAttachedProperties(QObject *object) { return new PanelScopeAttached(object); }
    static PanelScopeAttached *find(QObject *item);
};

class PopScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PopScope is an attached property")
    // Qualified: the tooling looks the attached type up by this exact name.
    QML_ATTACHED(core::PopScopeAttached)
public:
    static PopScopeAttached *qmlAttachedProperties(QObject *object) { return new PopScopeAttached(object); }
    // The scope set on item, or nullptr (it is not made by asking).
    static PopScopeAttached *find(QObject *item);
};

} // namespace core
