#pragma once
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QQuickItem;
class QQuickWindow;

// What a person would find wrong on a shown window, read from its items and its picture:
//
//   outside      a text line leaves its item's box or the window's sides
//   word-break   a word broken inside although it fits on a line
//   overflow     a text neither wrapped nor elided wider than its box
//   elided       an elided text whose row has room for more of it
//   row-height   a row (a list's or a repeater's delegate, a ...Row/...Tile component) with a
//                band of nothing much taller than what it holds, or content reaching below it
//   field-height a text field shorter than the text it holds
//   covered      a control another item is drawn over (a dimming barrier over a whole layer
//                below a dialog is not a cover: that layer is not in use)
//   notice       the current notice (snack bar) not in full sight: covered or outside the window
//   contrast     text below 4.5:1 (3:1 for large text) on the pixels beneath it
//
//   for (const ScreenFault &fault : screenFaults(window, window->grabWindow()))
//       qWarning() << fault.kind << fault.item << fault.detail;
namespace test_support {

struct ScreenFault
{
    QString kind;
    QString item; // which item: its text, type and the nearest named items above it
    QString detail;
};

struct ScreenCheckOptions
{
    // A word no wider than this is never broken inside (0: half the window's width).
    qreal wordRoom = 0;
    // Texts that are meant to be cut (records far longer than any box): matched by their start.
    bool (*isMeantToBeCut)(const QString &text) = nullptr;
};

QList<ScreenFault> screenFaults(QQuickWindow *window, const QImage &picture, const ScreenCheckOptions &options = {});

// WCAG's contrast ratio of two opaque colours (1 to 21).
double contrastRatio(QRgb a, QRgb b);

} // namespace test_support
