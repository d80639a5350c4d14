#include "qml_view_fixture.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include <QQmlComponent>
#include <QSet>
#include <QtTest>

#include "core/navigator.h"
#include "core/shaderless_layers.h"
#include "core/overlay_host.h"
#include "core/root_window.h"

namespace {
// The test harness: the root window's content without the application's own window settings.
const char harnessQml[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolvix

ApplicationWindow {
    visible: true
    color: Theme.background
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.onSurface
    font.capitalization: Font.MixedCase
    PageHost { anchors.fill: parent }
}
)";

void visit(QObject *node, QSet<QObject *> &seen, const std::function<bool(QObject *)> &fn)
{
    if (!node || seen.contains(node))
        return;
    seen.insert(node);
    if (fn(node))
        return;
    if (auto *item = qobject_cast<QQuickItem *>(node))
        for (QQuickItem *child : item->childItems())
            visit(child, seen, fn);
    for (QObject *child : node->children())
        visit(child, seen, fn);
}

bool isTextItem(QObject *object)
{
    return object->inherits("QQuickText") || object->inherits("QQuickTextInput") || object->inherits("QQuickTextEdit");
}
} // namespace

QmlViewFixture::QmlViewFixture(QSize size) : m_engine(std::make_unique<QQmlEngine>()), m_size(size)
{
    core::prepareApplication();
    core::prepareEngine(*m_engine);
    createHarness();
}

QmlViewFixture::~QmlViewFixture()
{
    core::OverlayHost::instance().reset();
    core::Navigator::instance().clear();
    destroyWindow();
    m_engine.reset();
}

void QmlViewFixture::createHarness()
{
    QQmlComponent component(m_engine.get());
    component.setData(harnessQml, QUrl(QStringLiteral("qrc:/Tolvix/TestHarness.qml")));
    QObject *object = component.create();
    m_window = qobject_cast<QQuickWindow *>(object);
    if (!m_window) {
        qWarning("Test harness failed: %s", qPrintable(component.errorString()));
        delete object;
        return;
    }
    m_window->resize(m_size);
    core::drawControlBackgroundsWithoutShaders(m_window);
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("The test window was not exposed");
    settle();
}

void QmlViewFixture::destroyWindow()
{
    delete m_window.data();
    m_window = nullptr;
    // Deleted pages and overlay contents go now, while their engine still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem *QmlViewFixture::loadPage(const core::Screen &screen)
{
    core::Navigator &navigator = core::Navigator::instance();
    const std::size_t depth = navigator.pages().size();
    navigator.push(screen); // a page that cannot be built is logged and not pushed
    if (navigator.pages().size() == depth)
        return nullptr;
    waitForPages();
    return navigator.topItem();
}

QQuickItem *QmlViewFixture::loadRoute(const QString &name, const QVariant &arguments)
{
    core::Navigator &navigator = core::Navigator::instance();
    const std::size_t depth = navigator.pages().size();
    navigator.pushNamed(name, arguments);
    if (navigator.pages().size() == depth)
        return nullptr;
    waitForPages();
    return navigator.topItem();
}

namespace {
bool insideBusyStack(const QQuickItem *item)
{
    for (const QQuickItem *node = item->parentItem(); node; node = node->parentItem())
        if (node->inherits("QQuickStackView") && node->property("busy").toBool())
            return true;
    return false;
}
} // namespace

bool QmlViewFixture::waitForPages(int timeoutMs)
{
    settle();
    auto *stack = find(QStringLiteral("rootStack"));
    if (!stack)
        return false;
    // The view takes no input while a page slides in.
    return QTest::qWaitFor(
        [&] {
            settle();
            return !stack->property("busy").toBool()
                && stack->property("depth").toInt() == core::Navigator::instance().depth();
        },
        timeoutMs);
}

QQuickWindow *QmlViewFixture::loadRootWindow()
{
    core::OverlayHost::instance().reset();
    core::Navigator::instance().clear();
    destroyWindow();
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Tolvix/Tolvix.qml")));
    QObject *object = component.create();
    m_window = qobject_cast<QQuickWindow *>(object);
    if (!m_window) {
        qWarning("Root view failed: %s", qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    core::drawControlBackgroundsWithoutShaders(m_window);
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("The test window was not exposed");
    settle();
    return m_window;
}

QObject *QmlViewFixture::findObject(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    // A shown item wins over a hidden one of the same name (a closed dialog awaiting deletion).
    QObject *first = nullptr;
    QObject *shown = nullptr;
    QSet<QObject *> seen;
    visit(m_window->contentItem(), seen, [&](QObject *node) {
        if (node->objectName() == objectName) {
            if (!first)
                first = node;
            if (auto *item = qobject_cast<QQuickItem *>(node); item && isShown(item))
                shown = node;
        }
        return shown != nullptr;
    });
    return shown ? shown : first;
}

bool QmlViewFixture::isShown(QQuickItem *item) const
{
    if (!item || !m_window || item->window() != m_window.data())
        return false;
    for (QQuickItem *node = item; node; node = node->parentItem())
        if (!node->isVisible() || node->opacity() <= 0.0)
            return false;
    return true;
}

bool QmlViewFixture::isReachable(QQuickItem *item) const
{
    if (!isShown(item))
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(QPointF(0, 0), m_window->size()).contains(centre))
        return false;
    for (QQuickItem *node = item->parentItem(); node; node = node->parentItem())
        if (node->clip() && !node->mapRectToScene(node->clipRect()).contains(centre))
            return false;
    return true;
}

QQuickItem *QmlViewFixture::findText(const QString &text) const
{
    if (!m_window)
        return nullptr;
    QQuickItem *found = nullptr;
    QSet<QObject *> seen;
    visit(m_window->contentItem(), seen, [&](QObject *node) {
        auto *item = qobject_cast<QQuickItem *>(node);
        if (item && isTextItem(item) && item->property("text").toString() == text && isShown(item))
            found = item;
        return found != nullptr;
    });
    return found;
}

QStringList QmlViewFixture::visibleTexts() const
{
    QStringList texts;
    if (!m_window)
        return texts;
    QSet<QObject *> seen;
    visit(m_window->contentItem(), seen, [&](QObject *node) {
        auto *item = qobject_cast<QQuickItem *>(node);
        if (item && isTextItem(item) && isShown(item)) {
            const QString text = item->property("text").toString();
            if (!text.isEmpty())
                texts << text;
        }
        return false;
    });
    return texts;
}

bool QmlViewFixture::waitForText(const QString &text, int timeoutMs)
{
    if (!QTest::qWaitFor([&] { return findText(text) != nullptr; }, timeoutMs))
        return false;
    // Then the layouts run: a text shown by a change has its place only once the layouts above it
    // ran (a box that has just become visible is still 0 wide until its layout is polished).
    settle();
    return findText(text) != nullptr;
}

void QmlViewFixture::settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!m_window)
        return;
    // Nested layouts are polished only by the next frame, which may come after a click is
    // aimed: polish the whole tree now, parents first, until positions stop changing.
    const std::function<void(QQuickItem *)> polish = [&](QQuickItem *item) {
        item->ensurePolished();
        for (QQuickItem *child : item->childItems())
            polish(child);
    };
    for (int pass = 0; pass < 3; ++pass)
        polish(m_window->contentItem());
}

bool QmlViewFixture::click(const QString &objectName)
{
    QQuickItem *item = nullptr;
    // A delegate of a removed row stays shown until its deferred deletion: settle first, so that
    // the item found is one that stays.
    settle();
    // A dialog fades in: wait for the item as a person would.
    (void)QTest::qWaitFor([&] { return isShown(item = find(objectName)); }, 1000);
    return click(item);
}

bool QmlViewFixture::click(QQuickItem *item, Qt::MouseButton button)
{
    settle();
    // A person clicks what is in sight: an item sliding in (a swipe page, a sheet) is waited for
    // until its middle is inside the window and inside every clipping item above it.
    // A page still sliding in takes no input: a click then would be lost, as a person's would.
    const auto clickable = [&] { return isReachable(item) && item->isEnabled() && !insideBusyStack(item); };
    (void)QTest::qWaitFor(clickable, 3000);
    if (!clickable())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, button, Qt::NoModifier, centre.toPoint());
    settle();
    return true;
}

bool QmlViewFixture::scrollIntoView(const QString &objectName)
{
    QQuickItem *item = nullptr;
    (void)QTest::qWaitFor([&] { return isShown(item = find(objectName)); }, 1000);
    if (!isShown(item))
        return false;
    for (QQuickItem *node = item->parentItem(); node && !isReachable(item); node = node->parentItem()) {
        if (!node->inherits("QQuickFlickable"))
            continue;
        const qreal middle = item->mapToItem(node, QPointF(0, item->height() / 2)).y();
        const qreal contentY = node->property("contentY").toReal();
        const qreal room = node->property("contentHeight").toReal() - node->height();
        node->setProperty("contentY", std::clamp(contentY + middle - node->height() / 2, 0.0, std::max(room, 0.0)));
        settle();
    }
    return isReachable(item);
}

bool QmlViewFixture::clickText(const QString &text)
{
    return click(findText(text));
}

bool QmlViewFixture::typeText(const QString &objectName, const QString &text)
{
    QQuickItem *item = nullptr;
    (void)QTest::qWaitFor([&] { return isShown(item = find(objectName)); }, 1000);
    if (!isShown(item))
        return false;
    item->forceActiveFocus(Qt::OtherFocusReason);
    typeAtCursor(text);
    return true;
}

void QmlViewFixture::typeAtCursor(const QString &text)
{
    // A key a character: a character outside the basic plane (an emoji) is one key with both of its
    // UTF-16 halves, as a keyboard or an input method delivers it; halves sent apart are dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, m_window.data(), Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
    settle();
}

void QmlViewFixture::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!m_window)
        return;
    QTest::keyClick(m_window.data(), key, modifiers);
    settle();
}

QImage QmlViewFixture::grab()
{
    settle();
    return m_window ? m_window->grabWindow() : QImage();
}

bool drawFrames(QQuickWindow *window, int count)
{
    // Counted on the render thread where there is one.
    std::atomic<int> swapped = 0;
    const QMetaObject::Connection counting = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&swapped] { ++swapped; }, Qt::DirectConnection);
    bool drawn = true;
    for (int i = 1; i <= count && drawn; ++i) {
        window->update();
        drawn = QTest::qWaitFor([&] { return swapped >= i; }, 5000);
    }
    QObject::disconnect(counting);
    return drawn;
}
