#include "core/overlay_host.h"

#include <QJSValue>
#include <QQmlEngine>
#include <algorithm>
#include <coroutine>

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

void OverlayHost::showSnackBarFromQml(const QVariantMap &options, const QJSValue &onAction)
{
    SnackBar snackBar;
    snackBar.text = options.value(QStringLiteral("text")).toString();
    snackBar.background = options.value(QStringLiteral("background")).value<QColor>();
    snackBar.textColor = options.value(QStringLiteral("textColor")).value<QColor>();
    snackBar.durationMs = options.value(QStringLiteral("durationMs"), 4000).toLongLong();
    snackBar.floating = options.value(QStringLiteral("floating")).toBool();
    snackBar.actionLabel = options.value(QStringLiteral("actionLabel")).toString();
    snackBar.actionColor = options.value(QStringLiteral("actionColor")).value<QColor>();
    if (onAction.isCallable())
        snackBar.onAction = [onAction]() mutable { onAction.call(); };
    showSnackBar(std::move(snackBar));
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
    if (m_current && m_current->background.isValid())
        return m_current->background;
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
    // On a coloured bar the theme's inverse primary can vanish (lavender on orange).
    if (m_current && m_current->background.isValid())
        return Theme::readableOn(m_current->background);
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
    m_overlays.append(entry);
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
    if (!m_overlays.removeOne(entry))
        return;
    std::shared_ptr<OverlayEntry::Waiter> waiter = entry->m_waiter;
    // Out of the window at once: only the deletion waits for the event loop.
    if (QQuickItem *content = entry->m_content) {
        content->setVisible(false);
        content->setParentItem(nullptr);
    }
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

QList<QObject *> OverlayHost::overlayObjects() const
{
    QList<QObject *> list;
    for (OverlayEntry *entry : m_overlays)
        list << entry;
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
    detach();
    const QList<OverlayEntry *> open = std::exchange(m_overlays, {});
    emit snackBarChanged();
    emit overlaysChanged();
    for (OverlayEntry *entry : open) {
        std::shared_ptr<OverlayEntry::Waiter> waiter = entry->m_waiter;
        delete entry;
        waiter->complete({});
    }
}

void OverlayHost::setSnackBarClearance(double clearance)
{
    clearance = std::max(0.0, clearance);
    if (qFuzzyCompare(clearance + 1, m_snackBarClearance + 1))
        return;
    m_snackBarClearance = clearance;
    emit snackBarClearanceChanged();
}

} // namespace core
