#include "screen_checks.h"

#include <optional>

#include <QColor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <QFont>
#include <QHash>
#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "text_lines.h"

namespace test_support {
namespace {

constexpr qreal slack = 0.5;

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// Whether a Text elides: its elide mode is one of Qt's (ElideLeft is 0, ElideNone is 3), and
// an item without one (a field) does not.
bool elides(const QQuickItem *item)
{
    const QVariant mode = item->property("elide");
    return mode.isValid() && mode.toInt() != Qt::ElideNone;
}

bool isControl(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput")
        || item->inherits("QQuickTextEdit") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider")
        || item->inherits("QQuickSpinBox") || item->inherits("QQuickMouseArea");
}

// The QML type an item was declared as ("SwitchRow", "Label"), else its C++ class.
QString typeName(const QQuickItem *item)
{
    QString name = QString::fromLatin1(item->metaObject()->className());
    const qsizetype cut = name.indexOf(QLatin1String("_QMLTYPE_"));
    if (cut > 0)
        name.truncate(cut);
    else if (name.startsWith(QLatin1String("QQuick")))
        name = name.mid(6);
    return name;
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up == ancestor)
            return true;
    return false;
}

bool effectivelyEnabled(const QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (!item->isEnabled())
            return false;
    return true;
}

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// The part of the item a person can see: in the window and inside every clipping item above it.
QRectF visibleRect(const QQuickItem *item, const QSizeF &window)
{
    QRectF seen =
        item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersected(QRectF(QPointF(), window));
    for (const QQuickItem *up = item->parentItem(); up && !seen.isEmpty(); up = up->parentItem())
        if (up->clip())
            seen = seen.intersected(up->mapRectToScene(up->clipRect()));
    return seen;
}

bool insideSidewaysFlickable(const QQuickItem *item)
{
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable") && up->property("contentWidth").toDouble() > up->width() + 0.5)
            return true;
    return false;
}

QString quoted(const QString &text)
{
    QString part = text.left(40).simplified();
    return u'"' + part + (text.size() > 40 ? QStringLiteral("…\"") : QStringLiteral("\""));
}

// "Label "Mert" in userRow < userList": what the item is and where, for a report and for matching
// an exception.
QString describe(const QQuickItem *item)
{
    QString d = typeName(item);
    if (!item->objectName().isEmpty())
        d += u'#' + item->objectName();
    if (isText(item) && !item->property("text").toString().isEmpty())
        d += u' ' + quoted(item->property("text").toString());
    QStringList above;
    for (const QQuickItem *up = item->parentItem(); up && above.size() < 3; up = up->parentItem()) {
        const QString type = typeName(up);
        const bool declared = QString::fromLatin1(up->metaObject()->className()).contains(QLatin1String("_QMLTYPE_"));
        if (!up->objectName().isEmpty())
            above << (declared ? type + u'#' : QStringLiteral("#")) + up->objectName();
        else if (declared && type != QLatin1String("Tolvix"))
            above << type;
    }
    if (!above.isEmpty())
        d += QStringLiteral(" in ") + above.join(QStringLiteral(" < "));
    return d;
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x(), 0, 'f', 0)
        .arg(r.y(), 0, 'f', 0)
        .arg(r.width(), 0, 'f', 0)
        .arg(r.height(), 0, 'f', 0);
}

// ---- what is drawn, in the order it is drawn ----

struct Drawn
{
    QQuickItem *item;
    QRectF seen;  // visible rectangle in the scene
    bool paints;  // draws something opaque enough to hide what lies beneath
    bool barrier; // dims a whole layer below a dialog or sheet
};

bool paintsOpaque(QQuickItem *item)
{
    const qreal opacity = effectiveOpacity(item);
    if (opacity < 0.3)
        return false;
    if (item->inherits("QQuickRectangle")) {
        const QColor colour = item->property("color").value<QColor>();
        return colour.alphaF() * opacity >= 0.3;
    }
    return item->inherits("QQuickImage") || item->inherits("QQuickShape") || item->inherits("QQuickCanvasItem")
        || item->inherits("QQuickVideoOutput") || item->inherits("QQuickPaintedItem");
}

bool isBarrier(const QQuickItem *item)
{
    return item->objectName() == QLatin1String("overlayBarrier")
        || (item->parentItem() && item->parentItem()->inherits("QQuickOverlay") && item->inherits("QQuickRectangle")
            && !item->inherits("QQuickPopupItem"));
}

void collectDrawn(QQuickItem *item, const QSizeF &window, QList<Drawn> &out)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    auto child = children.begin();
    for (; child != children.end() && (*child)->z() < 0; ++child)
        collectDrawn(*child, window, out);
    const QRectF seen = visibleRect(item, window);
    if (!seen.isEmpty())
        out.append({item, seen, paintsOpaque(item), isBarrier(item)});
    for (; child != children.end(); ++child)
        collectDrawn(*child, window, out);
}

struct Scene
{
    QList<Drawn> drawn;
    QHash<const QQuickItem *, qsizetype> order;
};

// What is drawn after index and over point: the first barrier, else the first opaque item that is
// neither inside the item nor holds it (a control's own background and text are its own).
struct Cover
{
    const Drawn *by = nullptr;
    bool barrier = false;
};

Cover coverAt(const Scene &scene, qsizetype index, const QPointF &point, const QQuickItem *ownerOfDecoration = nullptr)
{
    const QQuickItem *item = scene.drawn[index].item;
    Cover cover;
    for (qsizetype i = index + 1; i < scene.drawn.size(); ++i) {
        const Drawn &d = scene.drawn[i];
        if (!d.seen.contains(point) || isAncestor(item, d.item) || isAncestor(d.item, item))
            continue;
        if (d.barrier)
            return {&d, true};
        // What a mouse area's own item draws is what the area is for.
        if (ownerOfDecoration && isAncestor(ownerOfDecoration, d.item))
            continue;
        if (d.paints && !cover.by)
            cover.by = &d;
    }
    return cover;
}

// ---- contrast ----

double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

QRgb blend(const QColor &top, double alpha, QRgb under)
{
    auto mix = [alpha](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return qRgb(mix(top.red(), qRed(under)), mix(top.green(), qGreen(under)), mix(top.blue(), qBlue(under)));
}

// The colour most pixels of the rectangle have (the background beneath a text), and its share.
// Pixels of the bucket skipped (a glyph's own ink) are left out of the count and the share.
std::pair<QRgb, double> commonColour(const QImage &picture, const QRect &rect, std::optional<QRgb> skipped = {})
{
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(picture.rect());
    int counted = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb bucket = picture.pixel(x, y) & 0xf8f8f8;
            if (skipped && bucket == (*skipped & 0xf8f8f8))
                continue;
            ++counts[bucket];
            ++counted;
        }
    QRgb best = 0;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    // The exact colour of the most common bucket: its first pixel.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((picture.pixel(x, y) & 0xf8f8f8) == best)
                return {picture.pixel(x, y), counted == 0 ? 0.0 : double(bestCount) / counted};
    return {0, 0};
}

bool isLargeText(const QFont &font)
{
    const qreal px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return px >= 24 - slack || (px >= 18.66 - slack && font.weight() >= QFont::Bold);
}

// The rectangles of the text's lines in the scene (a field's content when its lines are not laid out here).
QList<QRectF> lineRects(QQuickItem *item)
{
    QList<QRectF> rects;
    const TextLines lines = textLines(item);
    if (lines.laidOut) {
        for (const TextLine &line : lines.lines)
            if (line.rect.width() > 1)
                rects << item->mapRectToScene(line.rect);
    } else {
        const qreal left = item->property("leftPadding").toReal(), top = item->property("topPadding").toReal();
        rects << item->mapRectToScene(QRectF(left, top,
                                             std::min(item->property("contentWidth").toReal(), item->width()),
                                             std::min(item->property("contentHeight").toReal(), item->height())));
    }
    return rects;
}

void checkContrast(QQuickItem *item, const QRectF &seen, const QImage &picture, QList<ScreenFault> &faults)
{
    const QColor colour = item->property("color").value<QColor>();
    if (!colour.isValid())
        return;
    const double alpha = colour.alphaF() * effectiveOpacity(item);
    const double needed = isLargeText(item->property("font").value<QFont>()) ? 3.0 : 4.5;
    double worst = 99;
    QRgb worstBackground = 0;
    for (const QRectF &line : lineRects(item)) {
        const QRect area = line.intersected(seen).toAlignedRect();
        if (area.width() < 2 || area.height() < 4)
            continue;
        auto [background, share] = commonColour(picture, area);
        // A filled glyph (an icon) can cover most of its box: then the commonest colour is its own
        // ink, and the background is the commonest of the rest, where enough of the rest is seen.
        const QRgb ink = blend(colour, alpha, background);
        if (contrastRatio(ink, background) < 1.1 && share <= 0.85) {
            const auto [beside, besideShare] = commonColour(picture, area, ink);
            background = beside;
            share = besideShare;
        }
        // Over a picture or a gradient there is no one background to measure against.
        if (share < 0.4)
            continue;
        const double ratio = contrastRatio(blend(colour, alpha, background), background);
        if (ratio < worst) {
            worst = ratio;
            worstBackground = background;
        }
    }
    if (worst < needed - 0.005)
        faults.append({QStringLiteral("contrast"), describe(item),
                       QStringLiteral("%1 on %2: %3:1 (needs %4:1)")
                           .arg(colour.name(QColor::HexArgb), QColor(worstBackground).name())
                           .arg(worst, 0, 'f', 2)
                           .arg(needed, 0, 'f', 1)});
}

// ---- elided texts with room beside them ----

// How far the text's row is free to the right of the text (to the next thing drawn or a control
// at its height, or the row's end).
qreal roomBeside(const Scene &scene, QQuickItem *text, const QRectF &box, const QSizeF &window)
{
    QQuickItem *row = text->parentItem();
    while (row && row->parentItem() && row->width() < box.width() + 48)
        row = row->parentItem();
    if (!row)
        return 0;
    const QRectF rowSeen = visibleRect(row, window);
    qreal edge = rowSeen.right();
    for (const Drawn &d : scene.drawn) {
        if (d.item == text || isAncestor(d.item, text) || isAncestor(text, d.item) || !isAncestor(row, d.item))
            continue;
        const bool content = (isText(d.item) && !d.item->property("text").toString().isEmpty()) || isControl(d.item)
            || (d.paints && d.seen.width() < rowSeen.width() * 0.8);
        if (!content)
            continue;
        const QRectF r = d.seen;
        const qreal overlap = std::min(r.bottom(), box.bottom()) - std::max(r.top(), box.top());
        if (overlap > box.height() * 0.3 && r.left() >= box.right() - 1)
            edge = std::min(edge, r.left());
    }
    return edge - box.right();
}

// ---- rows ----

bool isRow(const QQuickItem *item, const QSizeF &window)
{
    if (item->height() >= window.height() || item->height() < 1)
        return false;
    const QQuickItem *parent = item->parentItem();
    // A component of the application's own named as a row (not Qt's Row positioner).
    const QString type = typeName(item);
    const bool declared = QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("_QMLTYPE_"));
    if (declared
        && (type.endsWith(QLatin1String("Row")) || type.endsWith(QLatin1String("Tile"))
            || type.endsWith(QLatin1String("Entry"))))
        return true;
    if (!parent)
        return false;
    // A list's delegate (not its header, footer or highlight, nor a page of a swiping view: a
    // sideways list as wide as its pages).
    const QQuickItem *list = parent->parentItem();
    if (list && list->inherits("QQuickListView")) {
        for (const char *extra : {"headerItem", "footerItem", "highlightItem"})
            if (list->property(extra).value<QQuickItem *>() == item)
                return false;
        const bool pages =
            list->property("orientation").toInt() == Qt::Horizontal && item->width() >= list->width() - 1;
        return !pages && parent == list->property("contentItem").value<QQuickItem *>();
    }
    for (const QQuickItem *sibling : parent->childItems())
        if (sibling->inherits("QQuickRepeater"))
            return !item->inherits("QQuickRepeater");
    return false;
}

void collectPieces(const QQuickItem *item, const QSizeF &window, QList<QRectF> &pieces, const QRectF &rowBox)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || child->opacity() <= 0.0 || child->width() <= 0 || child->height() <= 0)
            continue;
        const QRectF r = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
        if (isText(child)) {
            if (!child->property("text").toString().isEmpty())
                pieces << child->mapRectToScene(
                    QRectF(0, child->property("topPadding").toReal(), child->width(),
                           std::min(child->height(), child->property("contentHeight").toReal())));
        } else if (isControl(child) && !child->inherits("QQuickMouseArea")) {
            pieces << r;
        } else if (child->childItems().isEmpty()) {
            // A background spanning the row holds nothing; a divider, an icon or an avatar does.
            const bool background = r.width() * r.height() >= rowBox.width() * rowBox.height() * 0.6;
            if (!background && (paintsOpaque(child) || child->inherits("QQuickImage")))
                pieces << r;
        } else {
            collectPieces(child, window, pieces, rowBox);
        }
    }
}

void checkRow(QQuickItem *row, const QSizeF &window, QList<ScreenFault> &faults)
{
    const QRectF box = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
    QList<QRectF> pieces;
    collectPieces(row, window, pieces, box);
    if (pieces.isEmpty())
        return;
    std::sort(pieces.begin(), pieces.end(), [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
    qreal reached = box.top(), largestGap = 0, tallest = 0, lowest = box.top();
    for (const QRectF &piece : pieces) {
        largestGap = std::max(largestGap, piece.top() - reached);
        reached = std::max(reached, piece.bottom());
        tallest = std::max(tallest, piece.height());
        lowest = std::max(lowest, piece.bottom());
    }
    largestGap = std::max(largestGap, box.bottom() - reached);
    // A row may leave room around what it holds; a band of nothing far taller than its tallest
    // piece is a row laid out at the wrong height.
    if (largestGap > std::max<qreal>(96, 1.5 * tallest))
        faults.append({QStringLiteral("row-height"), describe(row),
                       QStringLiteral("%1 px tall with %2 px of nothing in it (its tallest piece %3 px)")
                           .arg(box.height(), 0, 'f', 0)
                           .arg(largestGap, 0, 'f', 0)
                           .arg(tallest, 0, 'f', 0)});
    else if (!row->clip() && lowest > box.bottom() + 2)
        faults.append({QStringLiteral("row-height"), describe(row),
                       QStringLiteral("%1 px tall, what it holds reaches %2 px below it")
                           .arg(box.height(), 0, 'f', 0)
                           .arg(lowest - box.bottom(), 0, 'f', 0)});
}

void checkField(QQuickItem *field, QList<ScreenFault> &faults)
{
    const qreal room =
        field->height() - field->property("topPadding").toReal() - field->property("bottomPadding").toReal();
    const qreal content = field->property("contentHeight").toReal();
    if (field->property("text").toString().isEmpty() || content <= room + 1)
        return;
    faults.append({QStringLiteral("field-height"), describe(field),
                   QStringLiteral("its text is %1 px high in %2 px: the rest cannot be seen")
                       .arg(content, 0, 'f', 0)
                       .arg(room, 0, 'f', 0)});
}

void checkText(const Scene &scene, qsizetype index, const QSizeF &window, const QImage &picture,
               const ScreenCheckOptions &options, QList<ScreenFault> &faults)
{
    QQuickItem *item = scene.drawn[index].item;
    const QString text = item->property("text").toString();
    if (text.isEmpty() || (options.isMeantToBeCut && options.isMeantToBeCut(text)))
        return;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF &seen = scene.drawn[index].seen;
    // Beneath a dialog's barrier or drawn over: not what a person reads now.
    const Cover cover = coverAt(scene, index, seen.center());
    if (cover.barrier || cover.by)
        return;
    const bool sideways = insideSidewaysFlickable(item);
    if (!sideways && (box.left() < -slack || box.right() > window.width() + slack))
        faults.append({QStringLiteral("outside"), describe(item),
                       QStringLiteral("its box %1 leaves the window").arg(rectText(box))});
    const bool truncated = item->property("truncated").toBool();
    if (item->inherits("QQuickText") && item->width() > 0 && item->property("wrapMode").toInt() == QTextOption::NoWrap
        && !elides(item) && item->property("contentWidth").toDouble() > item->width() + 1)
        faults.append({QStringLiteral("overflow"), describe(item),
                       QStringLiteral("%1 px of text in a box of %2 px, neither wrapped nor elided")
                           .arg(item->property("contentWidth").toDouble(), 0, 'f', 0)
                           .arg(item->width(), 0, 'f', 0)});
    if (truncated && elides(item) && item->property("lineCount").toInt() <= 1) {
        const qreal room = roomBeside(scene, item, seen, window);
        const qreal wanted = item->implicitWidth() - item->width();
        if (room >= std::min<qreal>(40, wanted))
            faults.append({QStringLiteral("elided"), describe(item),
                           QStringLiteral("elided in %1 px with %2 px free beside it (it needs %3 px more)")
                               .arg(item->width(), 0, 'f', 0)
                               .arg(room, 0, 'f', 0)
                               .arg(wanted, 0, 'f', 0)});
    }
    if (!truncated) {
        LineCheck check;
        check.within = sideways ? QRectF(-1e9, -1e9, 2e9, 2e9) : QRectF(0, -1e9, window.width(), 2e9);
        check.cutIsFault = false;
        check.wordRoom = options.wordRoom > 0 ? options.wordRoom : window.width() / 2.0;
        for (const QString &fault : lineFaults(item, check)) {
            if (fault.contains(QLatin1String("could not be read")))
                continue;
            faults.append(
                {fault.contains(QLatin1String(" broken ")) ? QStringLiteral("word-break") : QStringLiteral("outside"),
                 describe(item), fault});
        }
    }
    if (item->inherits("QQuickTextEdit") || (item->inherits("QQuickTextInput")))
        checkField(item, faults);
    if (effectivelyEnabled(item) && !item->inherits("QQuickPlaceholderText"))
        checkContrast(item, seen, picture, faults);
}

void checkControl(const Scene &scene, qsizetype index, QList<ScreenFault> &faults)
{
    QQuickItem *control = scene.drawn[index].item;
    if (!effectivelyEnabled(control) || control->width() < 2 || control->height() < 2)
        return;
    if (control->inherits("QQuickMouseArea") && !control->property("acceptedButtons").toInt())
        return;
    // The barrier behind a sheet or dialog takes the clicks beside it: the card is drawn over it by design.
    if (isBarrier(control) || (control->parentItem() && isBarrier(control->parentItem())))
        return;
    // A mouse area stands for what its parent draws: that is not a cover.
    const QQuickItem *owner = control->inherits("QQuickMouseArea") ? control->parentItem() : nullptr;
    const Cover cover = coverAt(scene, index, scene.drawn[index].seen.center(), owner);
    if (cover.by && !cover.barrier)
        faults.append({QStringLiteral("covered"), describe(control),
                       QStringLiteral("%1 is drawn over its middle (%2)")
                           .arg(describe(cover.by->item), rectText(cover.by->seen))});
}

void checkNotice(const Scene &scene, QQuickItem *root, const QSizeF &window, QList<ScreenFault> &faults)
{
    QQuickItem *notice = nullptr;
    for (const Drawn &d : scene.drawn)
        if (d.item->objectName() == QLatin1String("snackBarText"))
            notice = d.item;
    if (!notice) {
        // A notice that is meant to show but none of it is in sight.
        for (QQuickItem *item : root->findChildren<QQuickItem *>(QStringLiteral("snackBarText")))
            if (item->isVisible() && !item->property("text").toString().isEmpty())
                faults.append({QStringLiteral("notice"), describe(item), QStringLiteral("not in sight at all")});
        return;
    }
    const qsizetype index = scene.order.value(notice);
    const QRectF box = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
    if (!QRectF(QPointF(), window).contains(box.adjusted(slack, slack, -slack, -slack)))
        faults.append({QStringLiteral("notice"), describe(notice),
                       QStringLiteral("%1 is not all inside the window").arg(rectText(box))});
    for (const QRectF &line : lineRects(notice)) {
        for (const QPointF &point : {line.topLeft() + QPointF(2, line.height() / 2), line.center(),
                                     line.topRight() + QPointF(-2, line.height() / 2)}) {
            const Cover cover = coverAt(scene, index, point);
            if (cover.by) {
                faults.append({QStringLiteral("notice"), describe(notice),
                               QStringLiteral("%1 is drawn over it at %2,%3")
                                   .arg(describe(cover.by->item))
                                   .arg(point.x(), 0, 'f', 0)
                                   .arg(point.y(), 0, 'f', 0)});
                return;
            }
        }
    }
}

} // namespace

// ---- the keyboard ----

namespace {

bool isInside(const QQuickItem *layer, const QQuickItem *item)
{
    return item && (item == layer || isAncestor(layer, item));
}

bool shownAll(const QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() <= 0.0)
            return false;
    return true;
}

bool insideFlickable(const QQuickItem *item)
{
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable"))
            return true;
    return false;
}

bool isKeyboardControl(const QQuickItem *item)
{
    if (isEditableField(item))
        return true;
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider")
        || item->inherits("QQuickSpinBox");
}

// The texts of every field of the window: a key that changes one typed into it.
QHash<QQuickItem *, QString> fieldTexts(QQuickWindow *window)
{
    QHash<QQuickItem *, QString> texts;
    for (QQuickItem *item : itemsUnder(window->contentItem()))
        if (isEditableField(item))
            texts.insert(item, item->property("text").toString());
    return texts;
}

// The control the keyboard is in: the item with the focus or the nearest control holding it.
QQuickItem *controlOf(QQuickItem *focus, const QList<QQuickItem *> &controls)
{
    for (QQuickItem *item = focus; item; item = item->parentItem())
        if (controls.contains(item))
            return item;
    return focus;
}

// The part of the window a focus mark of the control is drawn in: its own box (a mark drawn
// around it would meet what changes beside it, a field's cursor going).
QRect markArea(const QQuickItem *control, const QSize &window)
{
    return control->mapRectToScene(QRectF(0, 0, control->width(), control->height()))
        .toAlignedRect()
        .intersected(QRect(QPoint(), window));
}

int changedPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24)
                ++changed;
        }
    return changed;
}

// A control over or beside a live picture (the camera) is not judged by its pixels: they change
// by themselves.
bool nearLivePicture(const QQuickItem *control)
{
    const QRect area = markArea(control, control->window()->size());
    const QList<QQuickItem *> items = itemsUnder(control->window()->contentItem());
    return std::any_of(items.begin(), items.end(), [&](const QQuickItem *item) {
        return item->inherits("QQuickVideoOutput") && shownAll(item)
            && item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect().intersects(area);
    });
}

// What the field states it does to a text typed: the most characters it takes (its own
// maximumLength, or that of a rule attached to it: an attached object is a child of the item; 0
// for none), and whether it rewrites what is typed (a validator, an input mask, a rule's rewrite).
struct StatedRule
{
    int limit = 0;
    bool rewrites = false;
};

StatedRule statedRule(const QQuickItem *field)
{
    StatedRule rule;
    const QVariant own = field->property("maximumLength");
    if (own.isValid() && own.toInt() > 0 && own.toInt() < 32767)
        rule.limit = own.toInt();
    rule.rewrites =
        field->property("validator").value<QObject *>() || !field->property("inputMask").toString().isEmpty();
    for (const QObject *child : field->children()) {
        if (qobject_cast<const QQuickItem *>(child))
            continue;
        if (child->property("maximumLength").toInt() > 0)
            rule.limit = child->property("maximumLength").toInt();
        if (child->property("rewrite").value<QJSValue>().isCallable())
            rule.rewrites = true;
    }
    return rule;
}

// A text quoted with its tabs and line breaks shown.
QString visibleQuoted(const QString &text)
{
    QString shown = text.right(40);
    shown.replace(u'\t', QStringLiteral("\\t")).replace(u'\n', QStringLiteral("\\n"));
    return (text.size() > 40 ? QStringLiteral("\"…") : QStringLiteral("\"")) + shown + u'"';
}

// A list's rows are one stop of Tab: the keyboard goes on among them with the arrow keys. A row is
// reached when the list, or another of its rows, was.
QQuickItem *listOf(QQuickItem *item)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickItemView"))
            return up;
    return nullptr;
}

bool reachedThroughList(QQuickItem *control, const QList<QPointer<QQuickItem>> &reached)
{
    QQuickItem *list = listOf(control);
    if (!list || list->property("orientation").toInt() == Qt::Horizontal)
        return false;
    return std::any_of(reached.begin(), reached.end(),
                       [&](QQuickItem *r) { return r && (r == list || isAncestor(list, r)); });
}

// The pixels that differ between two boxes of one size in one picture.
int changedPixelsBetween(const QImage &picture, const QRect &a, const QRect &b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = picture.pixel(a.left() + x, a.top() + y), q = picture.pixel(b.left() + x, b.top() + y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24)
                ++changed;
        }
    return changed;
}

// The same control of another row of the control's list, wholly in the window and without the
// keyboard: what the control looks like without it. The row the keyboard just left is taken last
// (its style may still be fading out its own sign of the focus).
QQuickItem *unfocusedTwin(QQuickItem *control, const QList<QQuickItem *> &controls, const QQuickItem *left)
{
    QQuickItem *list = listOf(control);
    const QRect window(QPoint(), control->window()->size());
    QQuickItem *twin = nullptr;
    for (QQuickItem *other : controls) {
        if (other == control || other->hasActiveFocus() || listOf(other) != list
            || other->objectName() != control->objectName() || other->size() != control->size()
            || !window.contains(other->mapRectToScene(QRectF(0, 0, other->width(), other->height())).toAlignedRect()))
            continue;
        if (other != left)
            return other;
        twin = other;
    }
    return twin;
}

QString keyName(bool forward)
{
    return forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
}

} // namespace

QString describeItem(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("nothing");
    QString d = describe(item);
    // A button's or a box's own text names it.
    if (!isText(item) && !item->property("text").toString().isEmpty())
        d.insert(typeName(item).size() + (item->objectName().isEmpty() ? 0 : item->objectName().size() + 1),
                 u' ' + quoted(item->property("text").toString()));
    return d;
}

bool isEditableField(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

QList<QQuickItem *> itemsUnder(QQuickItem *root)
{
    QList<QQuickItem *> items{root};
    for (qsizetype i = 0; i < items.size(); ++i)
        items << items[i]->childItems();
    return items;
}

void KeyDriver::press(int key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(window, Qt::Key(key), modifiers);
    if (rest)
        rest();
    else
        QCoreApplication::processEvents();
}

void KeyDriver::type(const QString &text) const
{
    // An emoji is one key with both of its UTF-16 halves, as a keyboard delivers it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
    if (rest)
        rest();
    else
        QCoreApplication::processEvents();
}

QImage KeyDriver::picture() const
{
    return shoot ? shoot() : window->grabWindow();
}

QList<QQuickItem *> keyboardControls(QQuickItem *layer)
{
    QList<QQuickItem *> controls;
    const QSizeF window = layer->window() ? QSizeF(layer->window()->size()) : QSizeF();
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() <= 0.0 || !item->isEnabled())
            return;
        if (isKeyboardControl(item) && item->width() > 1 && item->height() > 1) {
            // A control wholly outside the window is not there for a person (a page off to the side),
            // unless it is further down what scrolls.
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const bool beside = box.right() <= 0 || box.left() >= window.width();
            if (!beside && (box.intersects(QRectF(QPointF(), window)) || insideFlickable(item))) {
                controls << item;
                return; // what a control holds is its own (a field inside a box)
            }
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(layer);
    return controls;
}

KeyWalk tabRound(const KeyDriver &keys, QQuickItem *layer, bool forward)
{
    KeyWalk walk;
    const QList<QQuickItem *> controls = keyboardControls(layer);
    for (QQuickItem *control : controls)
        walk.controls << control;
    const QSize size = keys.window->size();
    QImage before = keys.picture();
    QHash<QQuickItem *, QRectF> boxes;
    const auto measure = [&] {
        boxes.clear();
        for (QQuickItem *control : walk.controls)
            if (control)
                boxes.insert(control, control->mapRectToScene(QRectF(0, 0, control->width(), control->height())));
    };
    measure();
    // A control whose box moved while it took the focus (scrolled into view) is judged when the
    // focus leaves it, unless that moves it too.
    QPointer<QQuickItem> unjudged;
    QImage unjudgedShot;
    QRectF unjudgedBox;
    const int most = int(controls.size()) * 2 + 6;
    bool cut = false; // the round ended early: stuck, or out of the layer
    for (int step = 0; step < most; ++step) {
        const QHash<QQuickItem *, QString> textsBefore = fieldTexts(keys.window);
        // (A control that keeps the keyboard, alone in the round, shows the mark it showed.)
        QQuickItem *heldBefore = controlOf(keys.window->activeFocusItem(), controls);
        const QPointer<QQuickItem> focusBefore = keys.window->activeFocusItem();
        const QRectF heldBox =
            heldBefore ? heldBefore->mapRectToScene(QRectF(0, 0, heldBefore->width(), heldBefore->height())) : QRectF();
        keys.press(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        const QImage after = keys.picture();
        QQuickItem *focus = keys.window->activeFocusItem();
        QQuickItem *control = controlOf(focus, controls);
        walk.pressed << keyName(forward) + QStringLiteral(" → ") + describeItem(control);
        for (auto it = textsBefore.cbegin(); it != textsBefore.cend(); ++it)
            if (it.key()->property("text").toString() != it.value())
                walk.faults.append({QStringLiteral("tab-types"), describeItem(it.key()),
                                    QStringLiteral("%1 changed its text from %2 to %3")
                                        .arg(keyName(forward), visibleQuoted(it.value()),
                                             visibleQuoted(it.key()->property("text").toString()))});
        // (Not while it still has the keyboard: Tab had nowhere else to take it.)
        const bool unjudgedLeft = unjudged && control != unjudged.data();
        if (unjudgedLeft && boxes.value(unjudged) == unjudgedBox
            && unjudged->mapRectToScene(QRectF(0, 0, unjudged->width(), unjudged->height())) == unjudgedBox
            && changedPixels(unjudgedShot, after, markArea(unjudged, size)) == 0 && !nearLivePicture(unjudged))
            walk.faults.append({QStringLiteral("focus-mark"), describeItem(unjudged),
                                QStringLiteral("it looks the same with the keyboard as without")});
        if (unjudgedLeft)
            unjudged = nullptr;
        if (!focus || !isInside(layer, focus)) {
            walk.faults.append(
                {QStringLiteral("tab-leaves"), describeItem(control),
                 QStringLiteral("%1 took the keyboard out of %2").arg(keyName(forward), describeItem(layer))});
            cut = true;
            break;
        }
        // (Another row of the same list is not left: the rows are one stop.)
        const bool othersLeft = std::any_of(walk.controls.begin(), walk.controls.end(), [&](QQuickItem *c) {
            return c && c != control && !walk.reached.contains(c) && !(listOf(c) && listOf(c) == listOf(control));
        });
        // (A control alone in the focus chain is a round of one: Tab comes back to it.)
        const bool alone = focus->nextItemInFocusChain(forward) == focus;
        // Where Tab had nowhere else to go and left the keyboard as it was, no mark moves: there
        // is no change to see (a lone field, a page with no control that holds the keyboard).
        const bool stayed = alone && focus == focusBefore.data();
        if (!walk.reached.isEmpty() && walk.reached.last() == control && othersLeft && !alone) {
            walk.faults.append({QStringLiteral("tab-stuck"), describeItem(control),
                                QStringLiteral("%1 leaves the keyboard where it was").arg(keyName(forward))});
            cut = true;
            break;
        }
        if (walk.reached.contains(control))
            break; // round
        walk.reached << control;
        const QRectF box = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        const QRectF seen = visibleRect(control, size);
        if (!shownAll(control) || seen.width() * seen.height() < box.width() * box.height() * 0.5 - 1)
            walk.faults.append({QStringLiteral("tab-out-of-view"), describeItem(control),
                                QStringLiteral("%1 in sight of its box %2").arg(rectText(seen), rectText(box))});
        else if (QQuickItem *twin = nullptr; !stayed && heldBefore && heldBefore != control && listOf(control)
                 && heldBox == box && (twin = unfocusedTwin(control, keyboardControls(layer), heldBefore))) {
            // The list scrolled by a row: the control stands where the row before it stood with its
            // mark, so the two pictures of that place are alike either way. It is held against its
            // twin in another row.
            if (changedPixelsBetween(after, markArea(control, size), markArea(twin, size)) == 0)
                walk.faults.append({QStringLiteral("focus-mark"), describeItem(control),
                                    QStringLiteral("it looks the same with the keyboard as without")});
        } else if (!stayed && (!boxes.contains(control) || boxes.value(control) == box)) {
            if (control != heldBefore && changedPixels(before, after, markArea(control, size)) == 0
                && !nearLivePicture(control))
                walk.faults.append({QStringLiteral("focus-mark"), describeItem(control),
                                    QStringLiteral("it looks the same with the keyboard as without")});
        } else {
            unjudged = control;
            unjudgedShot = after;
            unjudgedBox = box;
        }
        before = after;
        measure();
    }
    // Past a control Tab is stuck in, or once it left the layer, what it did not reach says
    // nothing more: the fault named is the cause.
    if (forward && !cut)
        for (QQuickItem *control : walk.controls)
            if (control && !walk.reached.contains(control) && !reachedThroughList(control, walk.reached))
                walk.faults.append({QStringLiteral("tab-unreached"), describeItem(control),
                                    QStringLiteral("Tab never reaches it (%1 steps round)").arg(walk.reached.size())});
    return walk;
}

QString cursorOutsideItsLines(QQuickItem *area)
{
    auto *frame = area->property("background").value<QQuickItem *>();
    if (!frame)
        return QStringLiteral("the field has no frame");
    const QRectF box = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    const QRectF lines =
        box.adjusted(0, area->property("topPadding").toReal() - 1, 0, 1 - area->property("bottomPadding").toReal());
    const QRectF cursor = area->mapRectToScene(area->property("cursorRectangle").toRectF());
    if (lines.contains(cursor))
        return {};
    return QStringLiteral("cursor %1..%2, frame %3..%4")
        .arg(cursor.top())
        .arg(cursor.bottom())
        .arg(box.top())
        .arg(box.bottom());
}

QList<ScreenFault> cursorFaults(QQuickItem *field)
{
    QList<ScreenFault> faults;
    const QRectF cursor = field->mapRectToScene(field->property("cursorRectangle").toRectF());
    const QSizeF window = field->window()->size();
    const QRectF seen = visibleRect(field, window).adjusted(-1, -1, 1, 1);
    const QPointF middle = cursor.center();
    if (!seen.contains(QPointF(cursor.left() + std::min<qreal>(cursor.width(), 1) / 2, middle.y())))
        faults.append({QStringLiteral("cursor-outside"), describeItem(field),
                       QStringLiteral("its cursor at %1 is outside the part of it in sight %2")
                           .arg(rectText(cursor), rectText(seen))});
    return faults;
}

QList<ScreenFault> typingFaults(const KeyDriver &keys, QQuickItem *field, const QString &text)
{
    QList<ScreenFault> faults;
    field->forceActiveFocus(Qt::TabFocusReason);
    keys.press(Qt::Key_End, Qt::ControlModifier);
    const QString held = field->property("text").toString();
    keys.type(text);
    const QString now = field->property("text").toString();
    QString expected = held + text;
    const StatedRule rule = statedRule(field);
    if (rule.limit > 0 && expected.size() > rule.limit)
        expected.truncate(rule.limit);
    if (now != expected && !rule.rewrites) {
        qsizetype same = 0;
        while (same < now.size() && same < expected.size() && now.at(same) == expected.at(same))
            ++same;
        faults.append({QStringLiteral("typed-text"), describeItem(field),
                       QStringLiteral("holds %1 characters, %2 expected; from character %3 it holds %4 for %5")
                           .arg(now.size())
                           .arg(expected.size())
                           .arg(same)
                           .arg(quoted(now.mid(same)), quoted(expected.mid(same)))});
    }
    faults << cursorFaults(field);
    return faults;
}

QString mixedText(const QFont &font, qreal width)
{
    const QString part = QStringLiteral("İstanbul ŞĞÜÇÖı 👨‍👩‍👧 مرحبا بالعالم ");
    const QFontMetricsF metrics(font);
    QString text = part;
    while (metrics.horizontalAdvance(text) < width * 1.5)
        text += part;
    return text;
}

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<ScreenFault> screenFaults(QQuickWindow *window, const QImage &picture, const ScreenCheckOptions &options)
{
    QList<ScreenFault> faults;
    const QSizeF size = window->size();
    Scene scene;
    collectDrawn(window->contentItem(), size, scene.drawn);
    for (qsizetype i = 0; i < scene.drawn.size(); ++i)
        scene.order.insert(scene.drawn[i].item, i);
    for (qsizetype i = 0; i < scene.drawn.size(); ++i) {
        QQuickItem *item = scene.drawn[i].item;
        if (isText(item))
            checkText(scene, i, size, picture, options, faults);
        if (isControl(item))
            checkControl(scene, i, faults);
        if (isRow(item, size) && !coverAt(scene, i, scene.drawn[i].seen.center()).barrier)
            checkRow(item, size, faults);
    }
    checkNotice(scene, window->contentItem(), size, faults);
    return faults;
}

} // namespace test_support
