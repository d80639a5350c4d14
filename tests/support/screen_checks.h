#pragma once
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

class QQuickWindow;
class QFont;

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

// ---- the keyboard ----
// What a person finds wrong when driving a layer (a page, a sheet, a dialog, a menu: what is on
// top) with the keys alone:
//
//   tab-leaves      Tab or Shift+Tab moves the keyboard out of the top layer (or to nothing)
//   tab-types       Tab or Shift+Tab changes the text of a field (types a tab or a character)
//   tab-stuck       Tab or Shift+Tab leaves the keyboard where it was
//   focus-mark      the control Tab lands on looks the same focused as not (no pixel changes;
//                   one over a live picture is not judged)
//   tab-out-of-view the control Tab lands on is not in sight (not scrolled into view)
//   tab-unreached   an enabled control of the layer that Tab never reaches
//   typed-text      a field does not hold what was typed into it (apart from its maximumLength
//                   or its attached rule's, or a validator's rewrite)
//   cursor-outside  a field's text cursor is outside the part of the field in sight
//
// The window is driven with real key events; rest() lets it come to rest after each key (its
// animations ended) and shoot() takes its picture.
struct KeyDriver
{
    QQuickWindow *window = nullptr;
    std::function<void()> rest;    // default: process the pending events
    std::function<QImage()> shoot; // default: window->grabWindow()
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    void type(const QString &text) const;
    QImage picture() const;
};

struct KeyWalk
{
    QList<ScreenFault> faults;
    QStringList pressed; // what was pressed and where the keyboard went
    // (Held weakly: a key may rebuild what it acts on.)
    QList<QPointer<QQuickItem>> reached;  // the controls reached, in order
    QList<QPointer<QQuickItem>> controls; // the layer's controls Tab should reach
};

// The controls of layer a person works with the keyboard: shown, enabled buttons, fields (not
// read-only), boxes, sliders and spin boxes.
QList<QQuickItem *> keyboardControls(QQuickItem *layer);
// Presses Tab (forward) or Shift+Tab round layer until the keyboard is back where it went first,
// checking each step; forward, also that it reached every control.
KeyWalk tabRound(const KeyDriver &keys, QQuickItem *layer, bool forward);
// Types text at the end of field (given the keyboard first) and checks what it holds and where
// its cursor is.
QList<ScreenFault> typingFaults(const KeyDriver &keys, QQuickItem *field, const QString &text);
// The cursor-outside check alone, on the field as it stands.
QList<ScreenFault> cursorFaults(QQuickItem *field);
// Empty when the cursor of a multi-line field stands where the field draws its lines: inside its
// frame (its background), within its top and bottom paddings; else where each stands.
QString cursorOutsideItsLines(QQuickItem *area);
// The text typed into fields: Turkish capitals, an emoji sequence, right-to-left words, and again
// until it is wider than width pixels at font.
QString mixedText(const QFont &font, qreal width);
// "Button "Kaydet" in editDialog": an item as the faults name it.
QString describeItem(const QQuickItem *item);
bool isEditableField(const QQuickItem *item);
// root and every item below it, in the order they are drawn in the tree (what findChildren misses:
// an item whose object parent is elsewhere, as a page's is).
QList<QQuickItem *> itemsUnder(QQuickItem *root);

// WCAG's contrast ratio of two opaque colours (1 to 21).
double contrastRatio(QRgb a, QRgb b);

} // namespace test_support
