#include "core/overlay_host.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <coroutine>

#include "core/navigator.h"
#include "core/result_slot.h"

#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"

namespace core {

// Where a waiting showDialog/showBottomSheet parks until its overlay closes.
struct OverlayEntry::Waiter : ResultSlot
{
};

OverlayEntry::OverlayEntry(Kind kind, Screen screen, QObject *parent)
    : QObject(parent), m_kind(kind), m_screen(std::move(screen)), m_waiter(std::make_shared<Waiter>())
{
}

OverlayEntry::~OverlayEntry()
{
    if (m_content)
        m_content->deleteLater();
}

QVariant OverlayListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::UserRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return QVariant::fromValue<QObject *>(m_entries.at(index.row()));
}

OverlayHost::OverlayHost(SingletonKey) {}

OverlayHost::~OverlayHost()
{
    reset();
}

// ---- snack bars

void OverlayHost::showSnackBar(SnackBar snackBar)
{
    m_queue.append(std::move(snackBar));
    if (!m_current)
        showNextSnackBar();
}

void OverlayHost::showNextSnackBar()
{
    if (m_snackBarTimer)
        m_snackBarTimer->cancel();
    m_snackBarTimer.reset();
    m_current.reset();
    if (!m_queue.isEmpty()) {
        m_current = m_queue.takeFirst();
        m_shown.append(*m_current);
        m_snackBarTimer = scheduler().singleShot(m_current->durationMs, this, [this] { showNextSnackBar(); });
    }
    followFrames(m_current.has_value());
    updateSnackBarClearance();
    emit snackBarChanged();
}

void OverlayHost::hideCurrentSnackBar()
{
    if (m_current)
        showNextSnackBar();
}

void OverlayHost::clearSnackBars()
{
    m_queue.clear();
    hideCurrentSnackBar();
}

void OverlayHost::triggerSnackBarAction()
{
    if (!m_current || m_current->actionLabel.isEmpty())
        return;
    std::function<void()> action = m_current->onAction;
    hideCurrentSnackBar();
    if (action)
        action();
}

const SnackBar *OverlayHost::currentSnackBar() const
{
    return m_current ? &*m_current : nullptr;
}

QString OverlayHost::snackBarText() const
{
    return m_current ? m_current->text : QString();
}

QColor OverlayHost::snackBarBackground() const
{
    // A colour asked for by its hue ("a green snack bar") is drawn in the shade of that hue on
    // which the text reads.
    if (m_current && m_current->background.isValid())
        return Theme::readableBackground(m_current->background, snackBarTextColor());
    return Theme::instance().inverseSurface();
}

QColor OverlayHost::snackBarTextColor() const
{
    if (m_current && m_current->textColor.isValid())
        return m_current->textColor;
    if (m_current && m_current->background.isValid())
        return QColor(Qt::white);
    return Theme::instance().inverseOnSurface();
}

bool OverlayHost::snackBarFloating() const
{
    return m_current && m_current->floating;
}

QString OverlayHost::snackBarActionLabel() const
{
    return m_current ? m_current->actionLabel : QString();
}

QColor OverlayHost::snackBarActionColor() const
{
    if (m_current && m_current->actionColor.isValid())
        return m_current->actionColor;
    // On a coloured bar the theme's inverse primary can vanish (lavender on orange): the action
    // reads on the bar as it is drawn, the shade of its hue that the text reads on.
    if (m_current && m_current->background.isValid())
        return Theme::readableOn(snackBarBackground());
    return Theme::instance().inversePrimary();
}

// ---- dialogs and sheets

QCoro::Task<QVariant> OverlayHost::showDialog(Screen content, DialogOptions options)
{
    auto *entry = new OverlayEntry(OverlayEntry::Kind::Dialog, std::move(content), this);
    entry->m_dismissible = options.barrierDismissible;
    return open(entry);
}

QCoro::Task<QVariant> OverlayHost::showBottomSheet(Screen content, SheetOptions options)
{
    auto *entry = new OverlayEntry(OverlayEntry::Kind::BottomSheet, std::move(content), this);
    entry->m_dismissible = options.dismissible;
    entry->m_sheet = options;
    return open(entry);
}

namespace {
// Outside the coroutine: GCC 12 cannot compile QStringLiteral inside one.
Screen confirmationDialog(const Confirmation &c)
{
    return Screen::type(QStringLiteral("ConfirmationDialog"),
                        {{QStringLiteral("title"), c.title},
                         {QStringLiteral("message"), c.message},
                         {QStringLiteral("verb"), c.verb},
                         {QStringLiteral("destructive"), c.destructive},
                         {QStringLiteral("cancelLabel"), c.cancelLabel}});
}
} // namespace

QCoro::Task<bool> OverlayHost::confirm(Confirmation confirmation)
{
    const QVariant result = co_await showDialog(confirmationDialog(confirmation));
    co_return result.toBool();
}

QCoro::Task<QVariant> OverlayHost::open(OverlayEntry *entry)
{
    // Content that cannot be built is logged and not shown: the task completes as if dismissed.
    try {
        build(entry);
    } catch (const std::exception &e) {
        log(QStringLiteral("❌ Overlay cannot be shown: ") + failureText(e));
        delete entry;
        co_return QVariant();
    }
    std::shared_ptr<OverlayEntry::Waiter> waiter = entry->m_waiter;
    const int row = int(m_overlays.size());
    m_overlayModel->beginInsertRows({}, row, row);
    m_overlays.append(entry);
    m_overlayModel->endInsertRows();
    emit overlaysChanged();
    OverlayEntry::Waiter::Awaiter awaiter{waiter.get()};
    QVariant result = co_await awaiter;
    co_return result;
}

void OverlayHost::build(OverlayEntry *entry)
{
    if (entry->m_content || !m_layer)
        return;
    QQmlEngine *engine = qmlEngine(m_layer);
    if (!engine)
        return;
    entry->m_content = createScreenItem(*engine, entry->m_screen, m_layer);
    emit entry->contentChanged();
}

namespace {
// A JavaScript object or array handed over by a QML content arrives wrapped as a QJSValue:
// awaiting code gets it as the map or list it is.
QVariant plainResult(const QVariant &result)
{
    if (result.metaType() == QMetaType::fromType<QJSValue>())
        return result.value<QJSValue>().toVariant();
    return result;
}
} // namespace

void OverlayHost::closeEntry(OverlayEntry *entry, const QVariant &given)
{
    const QVariant result = plainResult(given);
    const int row = int(m_overlays.indexOf(entry));
    if (row < 0)
        return;
    std::shared_ptr<OverlayEntry::Waiter> waiter = entry->m_waiter;
    // Out of the window at once: only the deletion waits for the event loop.
    if (QQuickItem *content = entry->m_content) {
        content->setVisible(false);
        content->setParentItem(nullptr);
    }
    m_overlayModel->beginRemoveRows({}, row, row);
    m_overlays.removeAt(row);
    m_overlayModel->endRemoveRows();
    emit overlaysChanged();
    entry->deleteLater();
    waiter->complete(result);
}

bool OverlayHost::finish(QObject *from, const QVariant &result)
{
    for (OverlayEntry *entry : m_overlays) {
        if (from == entry) {
            closeEntry(entry, result);
            return true;
        }
        for (QObject *node = from; node; node = node->parent()) {
            auto *item = qobject_cast<QQuickItem *>(node);
            bool inside = node == entry->m_content;
            for (QQuickItem *visual = item; visual && !inside; visual = visual->parentItem())
                inside = visual == entry->m_content;
            if (inside) {
                closeEntry(entry, result);
                return true;
            }
        }
    }
    return false;
}

bool OverlayHost::close(const QVariant &result)
{
    if (OverlayEntry *entry = topOverlay()) {
        closeEntry(entry, result);
        return true;
    }
    return false;
}

bool OverlayHost::dismissTop()
{
    OverlayEntry *entry = topOverlay();
    if (!entry)
        return false;
    if (entry->m_dismissible)
        closeEntry(entry, {});
    return true;
}

QVariantList OverlayHost::overlayObjects() const
{
    QVariantList list;
    for (OverlayEntry *entry : m_overlays)
        list << QVariant::fromValue<QObject *>(entry);
    return list;
}

// ---- view

void OverlayHost::attach(QQuickItem *layer)
{
    if (m_layer == layer)
        return;
    detach();
    m_layer = layer;
    if (!layer)
        return;
    connect(layer, &QObject::destroyed, this, [this] { m_layer = nullptr; });
    connect(layer, &QQuickItem::windowChanged, this, [this] {
        followFrames(false);
        followFrames(m_current.has_value());
    });
    followFrames(m_current.has_value());
    const QList<OverlayEntry *> entries = m_overlays;
    for (OverlayEntry *entry : entries) {
        try {
            build(entry);
        } catch (const std::exception &e) {
            log(QStringLiteral("❌ Overlay cannot be shown: ") + failureText(e));
            closeEntry(entry, {});
        }
    }
}

void OverlayHost::detach()
{
    followFrames(false);
    if (m_layer)
        disconnect(m_layer, nullptr, this, nullptr);
    m_layer = nullptr;
}

void OverlayHost::reset()
{
    if (m_snackBarTimer)
        m_snackBarTimer->cancel();
    m_snackBarTimer.reset();
    m_current.reset();
    m_queue.clear();
    m_shown.clear();
    setSnackBarPlacement(0, 0);
    detach();
    m_overlayModel->beginResetModel();
    const QList<OverlayEntry *> open = std::exchange(m_overlays, {});
    m_overlayModel->endResetModel();
    emit snackBarChanged();
    emit overlaysChanged();
    for (OverlayEntry *entry : open) {
        std::shared_ptr<OverlayEntry::Waiter> waiter = entry->m_waiter;
        delete entry;
        waiter->complete({});
    }
}

void OverlayHost::setSnackBarPlacement(double clearance, double reserve)
{
    clearance = std::max(0.0, clearance);
    reserve = std::max(0.0, reserve);
    if (qFuzzyCompare(clearance + 1, m_snackBarClearance + 1) && qFuzzyCompare(reserve + 1, m_snackBarReserve + 1))
        return;
    m_snackBarClearance = clearance;
    m_snackBarReserve = reserve;
    emit snackBarClearanceChanged();
}

namespace {

// What a person operates: buttons (tabs, switches, check boxes), text fields, sliders, combo
// boxes, and small mouse areas (a large one is a background or a barrier, not a control).
bool isControl(const QQuickItem *item, double windowHeight)
{
    static const char *const kinds[] = {"QQuickAbstractButton", "QQuickTextInput", "QQuickTextEdit",   "QQuickSlider",
                                        "QQuickComboBox",       "QQuickSpinBox",   "QQuickRangeSlider"};
    for (const char *kind : kinds)
        if (item->inherits(kind))
            return true;
    return item->inherits("QQuickMouseArea") && item->height() <= windowHeight / 3;
}

// Frames of uninterrupted movement after which the clearance is measured anyway.
constexpr int maxUnmeasuredMovingFrames = 30;

} // namespace

// An item the measure looked at (or skipped as hidden): showing, hiding, enabling it or adding a
// child changes what the measure finds at once; moving, resizing or fading it does so once it stops.
void OverlayHost::watchItem(QQuickItem *item)
{
    const auto changed = [this] { measureOnNextFrame(); };
    const auto moved = [this] { noteMovement(); };
    m_itemWatches << connect(item, &QQuickItem::visibleChanged, this, changed)
                  << connect(item, &QQuickItem::enabledChanged, this, changed)
                  << connect(item, &QQuickItem::childrenChanged, this, changed)
                  << connect(item, &QQuickItem::opacityChanged, this, moved)
                  << connect(item, &QQuickItem::xChanged, this, moved)
                  << connect(item, &QQuickItem::yChanged, this, moved)
                  << connect(item, &QQuickItem::widthChanged, this, moved)
                  << connect(item, &QQuickItem::heightChanged, this, moved);
}

// The controls shown in band (scene coordinates), outside scrolled content: a list's rows move
// away with the wheel, the bars and buttons around it do not.
void OverlayHost::collectControls(QQuickItem *item, const QQuickItem *skipped, const QRectF &band, double windowHeight,
                                  QList<QRectF> &found, bool watch)
{
    if (item == skipped)
        return;
    if (watch)
        watchItem(item);
    if (!item->isVisible() || item->opacity() < 0.01 || !item->isEnabled())
        return;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (isControl(item, windowHeight) && box.intersects(band) && box.width() > 0 && box.height() > 0) {
        found << box;
        return;
    }
    if (item->inherits("QQuickFlickable"))
        return;
    for (QQuickItem *child : item->childItems())
        collectControls(child, skipped, band, windowHeight, found, watch);
}

namespace {

// The frame item of the open overlay's content (ui/BottomSheetFrame.qml's sheet, ui/DialogFrame.qml's
// card), which tells its natural height; null while the content is not shown.
QQuickItem *overlayPanel(const OverlayEntry *entry)
{
    const char *name = entry->isSheet() ? "bottomSheet" : "dialogCard";
    for (QQuickItem *item = entry->content(); item; item = item->parentItem())
        if (item->objectName() == QLatin1String(name))
            return item;
    return nullptr;
}

struct BarPlacement
{
    double clearance = 0; // from the window's bottom edge to the bar's
    double reserve = 0;   // the window's top the overlay leaves to the bar
};

// Beside a sheet or dialog, never over it: below a dialog that leaves the bottom edge room for it,
// else just above the top edge of the sheet or dialog; where neither has room (a tall overlay in a
// low window), the overlay yields the window's top to the bar.
BarPlacement besideOverlay(bool sheet, double naturalHeight, double windowHeight, double barHeight)
{
    constexpr double gap = 8;
    const double above = sheet ? windowHeight - naturalHeight : (windowHeight - naturalHeight) / 2;
    const double below = sheet ? 0 : above;
    if (below >= barHeight + gap)
        return {};
    if (above >= barHeight + gap)
        return {windowHeight - above + gap, 0};
    return {windowHeight - barHeight, std::min(barHeight + gap, windowHeight)};
}

} // namespace

void OverlayHost::updateSnackBarClearance()
{
    m_measurePending = false;
    m_unsettled = false;
    m_movingFrames = 0;
    for (const QMetaObject::Connection &watch : std::as_const(m_itemWatches))
        disconnect(watch);
    m_itemWatches.clear();
    QQuickWindow *window = m_layer ? m_layer->window() : nullptr;
    if (!m_current || !window) {
        setSnackBarPlacement(0, 0);
        return;
    }
    ++m_clearanceMeasures;
    const QQuickItem *view = m_layer->findChild<QQuickItem *>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly);
    const double height = m_layer->height();
    const double barHeight = view && view->height() > 0 ? view->height() : 58;
    if (QQuickItem *panel = topOverlay() ? overlayPanel(topOverlay()) : nullptr) {
        const BarPlacement placement =
            besideOverlay(topOverlay()->isSheet(), panel->property("naturalHeight").toDouble(), height, barHeight);
        setSnackBarPlacement(placement.clearance, placement.reserve);
        // Watched after the overlay has yielded its room: a sheet dragged or grown moves the bar.
        watchItem(panel);
        return;
    }
    setSnackBarPlacement(clearanceAbovePageControls(window, height, barHeight), 0);
}

// Above every control of the pages along the window's bottom (the pages alone are open).
double OverlayHost::clearanceAbovePageControls(QQuickWindow *window, double height, double barHeight)
{
    const QRectF layer = m_layer->mapRectToScene(QRectF(0, 0, m_layer->width(), m_layer->height()));
    const double highest = std::max(0.0, height - barHeight);
    // Raised above what it covers, the bar may cover a control higher up: raise it again.
    double clearance = 0;
    for (int round = 0; round < 8 && clearance < highest; ++round) {
        const QRectF band(layer.left(), layer.bottom() - clearance - barHeight, layer.width(), barHeight);
        QList<QRectF> controls;
        collectControls(window->contentItem(), m_layer, band, height, controls, round == 0);
        if (controls.isEmpty())
            break;
        double top = band.bottom();
        for (const QRectF &control : std::as_const(controls))
            top = std::min(top, control.top());
        // A gap above the control keeps the bar clear of the panel it sits in (an input bar's padding).
        clearance = std::min(layer.bottom() - top + 16, highest); // never out of the window
    }
    return clearance;
}

void OverlayHost::measureOnNextFrame()
{
    if (m_measurePending)
        return;
    m_measurePending = true;
    if (QQuickWindow *window = m_layer ? m_layer->window() : nullptr)
        window->update();
}

void OverlayHost::noteMovement()
{
    if (m_moved)
        return;
    m_moved = true;
    if (QQuickWindow *window = m_layer ? m_layer->window() : nullptr)
        window->update();
}

void OverlayHost::onFrame()
{
    if (m_moved) {
        // Still moving (a page sliding in, a panel growing): measure where it stops.
        m_moved = false;
        m_unsettled = true;
        if (++m_movingFrames < maxUnmeasuredMovingFrames && !m_measurePending) {
            // One more frame tells whether it stopped.
            m_layer->window()->update();
            return;
        }
    }
    if (m_measurePending || m_unsettled)
        updateSnackBarClearance();
}

void OverlayHost::followFrames(bool follow)
{
    QQuickWindow *window = m_layer ? m_layer->window() : nullptr;
    if (!follow || !window) {
        for (const QMetaObject::Connection &watch : std::as_const(m_layoutWatches))
            disconnect(watch);
        m_layoutWatches.clear();
        for (const QMetaObject::Connection &watch : std::as_const(m_itemWatches))
            disconnect(watch);
        m_itemWatches.clear();
        m_measurePending = m_moved = m_unsettled = false;
        m_movingFrames = 0;
        return;
    }
    if (!m_layoutWatches.isEmpty())
        return;
    const auto changed = [this] { measureOnNextFrame(); };
    m_layoutWatches << connect(window, &QQuickWindow::afterAnimating, this, &OverlayHost::onFrame)
                    << connect(window, &QWindow::widthChanged, this, changed)
                    << connect(window, &QWindow::heightChanged, this, changed)
                    << connect(this, &OverlayHost::overlaysChanged, this, changed)
                    << connect(&Navigator::instance(), &Navigator::pagesChanged, this, changed);
    if (auto *view = m_layer->findChild<QQuickItem *>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly))
        m_layoutWatches << connect(view, &QQuickItem::heightChanged, this, changed);
}

} // namespace core

namespace {
QQuickItem *firstTextField(QQuickItem *item)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if ((child->inherits("QQuickTextInput") || child->inherits("QQuickTextEdit"))
            && !child->property("readOnly").toBool())
            return child;
        if (QQuickItem *inner = firstTextField(child))
            return inner;
    }
    return nullptr;
}
} // namespace

bool core::OverlayHost::focusFirstField(QQuickItem *content)
{
    QQuickItem *field = content ? firstTextField(content) : nullptr;
    if (field)
        field->forceActiveFocus(Qt::OtherFocusReason);
    return field != nullptr;
}

bool core::OverlayHost::pressDefaultButton(QQuickItem *content)
{
    DialogScopeAttached *scope = content ? DialogScope::find(content) : nullptr;
    QQuickItem *button = scope ? scope->defaultButton() : nullptr;
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QMetaObject::invokeMethod(button, "clicked");
    return true;
}

void core::DialogScopeAttached::setDefaultButton(QQuickItem *button)
{
    if (m_defaultButton == button)
        return;
    m_defaultButton = button;
    emit defaultButtonChanged();
}

core::DialogScopeAttached *core::DialogScope::find(QObject *item)
{
    return qobject_cast<DialogScopeAttached *>(qmlAttachedPropertiesObject<DialogScope>(item, false));
}
