#pragma once
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QQuickItem;

// The lines of a shown text item as a person reads them, and what is wrong with them: a line that
// leaves its item's box or a given area (the window, a bubble), a break inside a word that would
// have fit on a line of its own, text that is not laid out at all (elided, cut by a line limit or
// by the item's height), and a line ended early although the next word fitted.
//
//   for (const QString &fault : test_support::lineFaults(textItem, {.within = bubbleRectInScene}))
//       qWarning() << fault;
//
// Text and Label lines are laid out again with QTextLayout (plain text) or QTextDocument (rich
// text) from the item's own text, font, width and wrap mode; the item's lineCount must agree, or
// the item is reported as not reproduced rather than passed. TextEdit and TextArea lines are read
// from the item's own document.
namespace test_support {

struct TextLine
{
    qsizetype start = 0; // in the laid out plain text
    qsizetype length = 0;
    QRectF rect; // in the item's coordinates: x, y, natural width, height
};

struct TextLines
{
    bool laidOut = false; // false: not a text item, or its layout could not be reproduced (why)
    QString why;
    QString text; // the text as laid out (rich text as its plain text)
    QList<TextLine> lines;
    qreal availableWidth = 0; // the width lines may take (the item's width less its padding)
    qreal top = 0;            // where the first line starts in the item (top padding)
};

TextLines textLines(QQuickItem *item);

struct LineCheck
{
    // A rectangle in scene coordinates that every line must stay inside; empty: only the item's box.
    QRectF within;
    // When above 0: a line may end at a soft break only where the next word would have made it
    // wider than this (a text wrapped at a narrower width than it was given reads as a column).
    qreal fillWidth = 0;
    // A word no wider than this is never broken inside; 0: fillWidth when given, else the width
    // the item's lines may take. A box narrower than a short word splits it: give the window's width.
    qreal wordRoom = 0;
    // Whether an elided text, or one past its line limit, is a fault.
    bool cutIsFault = true;
};

// One sentence per fault, naming the text's start; empty when every line is right.
QStringList lineFaults(QQuickItem *item, const LineCheck &check = {});

} // namespace test_support
