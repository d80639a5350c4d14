#include "shaderless_layers.h"

#include <QQmlComponent>
#include <QQmlProperty>
#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <utility>

#include "core/theme.h"

namespace core {

namespace {

// An item drawn through a layer with a shader effect (Material's elevation shadow) is drawn
// plainly instead. The layer goes too: under the software renderer a layer is a pixmap of the
// item's size, and the elevation effect's own layer reaches 100 px past the item on every side.
// Written through QQmlProperty so that the style's binding is removed and does not come back.
bool drawWithoutLayerEffect(QQuickItem *item)
{
    if (!item)
        return false;
    QObject *layer = item->property("layer").value<QObject *>();
    if (!layer || !layer->property("effect").value<QQmlComponent *>())
        return false;
    QQmlProperty(layer, QStringLiteral("enabled")).write(false);
    QQmlProperty(layer, QStringLiteral("effect")).write(QVariant::fromValue(static_cast<QQmlComponent *>(nullptr)));
    return true;
}

// A switch's handle without its shadow: a light knob on a light track and page would vanish,
// so a thin outline stands in for the shadow.
void outlineHandle(QQuickItem *handle)
{
    QObject *border = handle->property("border").value<QObject *>();
    if (!border)
        return;
    border->setProperty("width", 1);
    border->setProperty("color", QColor(0, 0, 0, 66));
}

// A popup's background (a menu, a popup panel) without its shadow would merge into the page
// beneath it: an outline in the theme's outline colour stands in for the elevation.
void outlinePopupBackground(QQuickItem *background)
{
    QObject *border = background->property("border").value<QObject *>();
    if (!border)
        return;
    border->setProperty("width", 1);
    border->setProperty("color", Theme::instance().outlineVariant());
}

// A ripple, or a control's background and indicator, drawn without shader effects.
void drawPlainly(QQuickItem *item)
{
    // The style's ripple is drawn at the wrong place by the software renderer (a grey disc at
    // the window's corner that outlives the press), and even hidden it keeps a pixmap the size
    // of its control's diagonal squared: the control goes without it there.
    if (item->inherits("QQuickMaterialRipple")) {
        item->setVisible(false);
        item->setFlag(QQuickItem::ItemHasContents, false);
        QQmlProperty(item, QStringLiteral("width")).write(0);
        QQmlProperty(item, QStringLiteral("height")).write(0);
        return;
    }
    // Controls and popups (a popup's item is a control) hold their background and indicator
    // (a switch's handle is inside it) as properties; only those are looked at, so no other item
    // gets a layer object made for it.
    if (!item->inherits("QQuickControl"))
        return;
    auto *background = item->property("background").value<QQuickItem *>();
    if (drawWithoutLayerEffect(background) && item->inherits("QQuickPopupItem"))
        outlinePopupBackground(background);
    if (auto *indicator = item->property("indicator").value<QQuickItem *>()) {
        drawWithoutLayerEffect(indicator);
        // A layer's effect item is a sibling of its source and goes with the layer.
        QList<QPointer<QQuickItem>> parts;
        for (QQuickItem *part : indicator->childItems())
            parts << part;
        for (const QPointer<QQuickItem> &part : parts)
            if (part && drawWithoutLayerEffect(part))
                outlineHandle(part);
    }
}

// Looks at the items of a window as they come and as they are shown, not at every item on every
// frame: each item seen is watched for new children and for being shown, and only those are looked
// at before the next frame. An item is looked at once it is shown (a hidden one may never be).
class ShaderlessWatcher : public QObject
{
public:
    static constexpr const char *name = "shaderlessWatcher";
    explicit ShaderlessWatcher(QQuickWindow *window) : QObject(window)
    {
        setObjectName(QLatin1String(name));
        m_pending.append({window->contentItem(), true});
        connect(window, &QQuickWindow::afterAnimating, this, &ShaderlessWatcher::lookAtPending);
    }

private:
    struct Pending
    {
        QPointer<QQuickItem> item;
        bool itself; // the item and what is under it; else only the children it does not know yet
    };

    void lookAtPending()
    {
        while (!m_pending.isEmpty()) {
            const QList<Pending> pending = std::exchange(m_pending, {});
            for (const Pending &p : pending) {
                if (!p.item)
                    continue;
                if (p.itself)
                    visit(p.item, true);
                else
                    visitChildren(p.item);
            }
        }
    }

    // Known items (and what was under them when they were looked at) are passed over unless asked.
    void visit(QQuickItem *item, bool again)
    {
        const bool known = !watch(item);
        if ((known && !again) || !item->isVisible())
            return;
        drawPlainly(item);
        visitChildren(item);
    }

    void visitChildren(QQuickItem *item)
    {
        if (!item->isVisible())
            return;
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children)
            visit(child, false);
    }

    // Starts watching item: false when it was watched already.
    bool watch(QQuickItem *item)
    {
        const QMetaObject::Connection added =
            connect(item, &QQuickItem::childrenChanged, this, &ShaderlessWatcher::childrenCame, Qt::UniqueConnection);
        if (!added)
            return false;
        connect(item, &QQuickItem::visibleChanged, this, &ShaderlessWatcher::shown, Qt::UniqueConnection);
        return true;
    }

    void childrenCame() { queue(qobject_cast<QQuickItem *>(sender()), false); }
    void shown()
    {
        auto *item = qobject_cast<QQuickItem *>(sender());
        if (item && item->isVisible())
            queue(item, true);
    }
    void queue(QQuickItem *item, bool itself)
    {
        // A list building its rows says so once per row: its children are looked at once a frame.
        if (!item || (!m_pending.isEmpty() && m_pending.last().item == item && m_pending.last().itself == itself))
            return;
        // Looked at before the next frame, which what came or was shown asks for anyway.
        m_pending.append({item, itself});
    }

    QList<Pending> m_pending;
};

} // namespace

void drawControlBackgroundsWithoutShaders(QQuickWindow *window)
{
    // Set by the host's own choice or by QT_QUICK_BACKEND=software.
    const bool software = QQuickWindow::graphicsApi() == QSGRendererInterface::Software
        || QQuickWindow::sceneGraphBackend() == QLatin1String("software");
    if (!window || !software)
        return;
    // Items come and go (pages, popups, delegates): the new ones are looked at on the GUI thread
    // before the frame is synchronised, which any render loop allows.
    if (!window->findChild<QObject *>(QLatin1String(ShaderlessWatcher::name), Qt::FindDirectChildrenOnly))
        new ShaderlessWatcher(window);
}

} // namespace core
