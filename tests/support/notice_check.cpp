/*
 * Judges the snack bar on screen and reports the first fault it meets, going from geometry and
 * text fit to contrast, stacking order, drawn pixels and covered controls. The helpers walk the Qt
 * Quick item tree and give boxes in scene coordinates, so that items from different branches can
 * be compared directly. What ought to be drawn is read from OverlayHost's colours, and what was
 * drawn from a grabbed frame. An empty string is the passing result.
 */
#include "notice_check.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include "core/overlay_host.h"
#include "core/theme.h"
#include "qml_view_fixture.h"

namespace test_support {
namespace {

QRectF sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Matched by class name through inherits, which also accepts types derived from these and needs no
// private Qt headers.
bool isControl(const QQuickItem *item)
{
    static const char *const kinds[] = {"QQuickAbstractButton", "QQuickTextInput", "QQuickTextEdit",   "QQuickSlider",
                                        "QQuickComboBox",       "QQuickSpinBox",   "QQuickRangeSlider"};
    for (const char *kind : kinds)
        if (item->inherits(kind))
            return true;
    // The sheet's handle counts only while it has a height; at 0 there is nothing to cover.
    if (item->objectName() == QLatin1String("sheetHandle"))
        return item->height() > 0;
    // A small mouse area is a control; one as large as a panel is its background.
    return item->inherits("QQuickMouseArea") && item->window() && item->height() <= item->window()->height() / 3.0
        && !(item->parentItem() && item->size() == item->parentItem()->size());
}

// The part of each visible control below item that a person sees: inside every clipping item
// above it (a list's rows scrolled away are not seen).
void collectSeenControls(const QQuickItem *item, QRectF seen, QList<QPair<QString, QRectF>> &found)
{
    // A hidden or almost transparent item ends the walk for its whole subtree, because its
    // children are not seen either.
    if (!item->isVisible() || item->opacity() < 0.01)
        return;
    const QRectF box = sceneBox(item);
    // seen is passed by value, so the narrowing holds for this item and its descendants but not
    // for its siblings.
    if (item->clip())
        seen = seen.intersected(box);
    if (seen.isEmpty())
        return;
    if (isControl(item)) {
        const QRectF shown = box.intersected(seen);
        if (!shown.isEmpty()) {
            const QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                              : item->objectName();
            found.append({name, shown});
            // A recorded control is not searched further, so a mouse area inside a button is not
            // listed again. A control wholly out of sight falls through to its children, which may
            // reach beyond its box.
            return;
        }
    }
    for (const QQuickItem *child : item->childItems())
        collectSeenControls(child, seen, found);
}

// Hidden items are collected too, so the caller has to test visibility.
void collectNamed(const QQuickItem *item, const QString &name, QList<const QQuickItem *> &found)
{
    if (item->objectName() == name)
        found << item;
    for (const QQuickItem *child : item->childItems())
        collectNamed(child, name, found);
}

// The frame of the top overlay (sheet or dialog card), which holds its content and handle.
const QQuickItem *topPanel()
{
    // With no overlay open the loop has no start and the result is nullptr. Otherwise the walk
    // goes up from the overlay's content, as the frame is one of its ancestors.
    const core::OverlayEntry *top = core::OverlayHost::instance().topOverlay();
    const char *name = top && top->isSheet() ? "bottomSheet" : "dialogCard";
    for (const QQuickItem *item = top ? top->content() : nullptr; item; item = item->parentItem())
        if (item->objectName() == QLatin1String(name))
            return item;
    return nullptr;
}

// Whether a is painted after (above) b: compared where their ancestries part, by z, then order.
bool paintsAbove(const QQuickItem *a, const QQuickItem *b)
{
    // Both chains run from the root down to the item, so that their shared ancestors sit at the
    // same indexes.
    QList<const QQuickItem *> aChain, bChain;
    for (const QQuickItem *i = a; i; i = i->parentItem())
        aChain.prepend(i);
    for (const QQuickItem *i = b; i; i = i->parentItem())
        bChain.prepend(i);
    int common = 0;
    while (common < aChain.size() && common < bChain.size() && aChain[common] == bChain[common])
        ++common;
    // No order is given for items of separate trees, or when one item is the other or its
    // ancestor.
    if (common == 0 || common == aChain.size() || common == bChain.size())
        return false;
    // For chains root, A, bar and root, B, barrier, common is 1 and the comparison is between A
    // and B; the z of bar and barrier themselves plays no part.
    const QQuickItem *aSide = aChain[common];
    const QQuickItem *bSide = bChain[common];
    if (aSide->z() != bSide->z())
        return aSide->z() > bSide->z();
    // With equal z, Qt Quick paints siblings in childItems order, the later one on top.
    const QList<QQuickItem *> siblings = aChain[common - 1]->childItems();
    return siblings.indexOf(const_cast<QQuickItem *>(aSide)) > siblings.indexOf(const_cast<QQuickItem *>(bSide));
}

} // namespace

QString noticeFault(QmlViewFixture &view)
{
    QQuickWindow *window = view.window();
    auto *bar = view.find(QStringLiteral("snackBar"));
    auto *text = view.find(QStringLiteral("snackBarText"));
    // find gives nullptr when the fixture has no window, so this return also keeps window from
    // being used as null below.
    if (!bar || !text || !view.isShown(bar) || !view.isShown(text))
        return QStringLiteral("no notice is shown");
    const QRectF windowBox(0, 0, window->width(), window->height());
    const QRectF barBox = sceneBox(bar);
    const QRectF textBox = sceneBox(text);
    const auto describe = [](const QRectF &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    if (!windowBox.contains(barBox) || !barBox.contains(textBox))
        return QStringLiteral("the notice (%1, its text %2) is not inside the window")
            .arg(describe(barBox), describe(textBox));
    // Half a pixel is allowed for fractional text sizes: in a box 40 high, a content height of
    // 40.5 passes and 41 fails.
    if (text->property("truncated").toBool() || text->property("contentHeight").toDouble() > text->height() + 0.5
        || text->property("contentWidth").toDouble() > text->width() + 0.5)
        return QStringLiteral("the notice's text is cut");

    const QColor background = core::OverlayHost::instance().property("snackBarBackground").value<QColor>();
    const QColor ink = core::OverlayHost::instance().property("snackBarTextColor").value<QColor>();
    if (core::Theme::contrastRatio(background, ink) < 4.5)
        return QStringLiteral("the notice's text reads at %1:1 on its colour")
            .arg(core::Theme::contrastRatio(background, ink));

    // Drawn above every overlay, and undimmed on the pixels beside its text.
    QList<const QQuickItem *> barriers;
    collectNamed(window->contentItem(), QStringLiteral("overlayBarrier"), barriers);
    for (const QQuickItem *barrier : std::as_const(barriers))
        if (barrier->isVisible() && !paintsAbove(bar, barrier))
            return QStringLiteral("the notice is drawn beneath an open sheet or dialog");
    // Compared as the 8-bit colour that is drawn: a QColor holds 16 bits a channel and its
    // colour model, which the pixel does not have.
    const QImage shot = view.grab();
    // Six pixels left of the text at half its height, where only the bar's background is expected:
    // text at 40,600 with height 20 is sampled at 34,610.
    const QPoint beside = text->mapToScene(QPointF(-6, text->height() / 2)).toPoint();
    const QRgb drawn = shot.pixel(beside);
    // The background must be opaque, or what lies beneath would mix into the pixel. The mask
    // leaves alpha out of the comparison, so a dimming layer shows up as changed red, green or
    // blue.
    if (qAlpha(background.rgba()) != 255 || (drawn & RGB_MASK) != (background.rgb() & RGB_MASK))
        return QStringLiteral("the notice is drawn in %1, not its own %2: covered or dimmed")
            .arg(QColor(drawn).name(QColor::HexArgb), background.name(QColor::HexArgb));

    // Only the top sheet or dialog is searched, starting from the window's box so that parts
    // outside it do not count. Boxes that merely share an edge do not intersect.
    if (const QQuickItem *panel = topPanel()) {
        QList<QPair<QString, QRectF>> controls;
        collectSeenControls(panel, windowBox, controls);
        for (const auto &[name, box] : std::as_const(controls))
            if (box.intersects(barBox))
                return QStringLiteral("the notice (%1) covers the control %2 (%3)")
                    .arg(describe(barBox), name, describe(box));
    }
    return {};
}

} // namespace test_support
