/*
 * Reads back the lines of a Qt Quick text item and reports the ones that are cut, overflow their
 * box or break badly. Both public functions go through layOut, which takes the lines from a
 * TextEdit's own document, or builds a second layout from the item's settings and compares it with
 * the item's figures. The result carries two lists kept in step: QTextLine handles for measuring,
 * and plain positions and rectangles for the caller. lineFaults first judges lines one at a time,
 * then the breaks between neighbouring lines. The layout must outlive that measuring, since the
 * handles point into it.
 */
#include "text_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace test_support {
namespace {

// Text's enums as QML gives them.
enum Format { PlainText = 0, RichText = 1, AutoText = 2, MarkdownText = 3, StyledText = 4 };
// The values equal Qt::AlignLeft, AlignRight and AlignHCenter, so layOut can test them as bits for
// plain text and cast the same number to Qt::Alignment for a document.
enum HAlign { AlignLeft = 1, AlignRight = 2, AlignHCenter = 4 };
constexpr int nativeRendering = 1;
// Beyond this a text is not laid out again: such a text is cut before it is shown.
constexpr qsizetype longestChecked = 20000;
// Pixels a width or an edge may be over before it counts as a fault, so that rounding between two
// layouts is not reported.
constexpr qreal slack = 0.5;

// Plain text reaches this with U+2028 in place of \n, and a document's raw text has U+2029 between
// blocks, so the separators matter as much as \n itself.
bool isHardBreak(QChar c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\r';
}

// A laid out text with its QTextLines still alive, so that parts of lines can be measured.
struct Layout
{
    struct Line
    {
        // A handle into its QTextLayout, not a copy: it is usable only while that layout exists.
        QTextLine line;
        QPointF offset;     // of the line's layout in the item
        // Added to the line's own textStart() to index the whole text; 0 for plain text, the
        // block's position for a document. In a document of "ab" and "cd" the second block has
        // base 3.
        qsizetype base = 0; // the line's layout's first position in text
        int block = 0;
    };
    // Owns the layout behind the lines of a plain text; document does so for rich text. For a
    // TextEdit both stay null and shared points to a document owned elsewhere.
    std::unique_ptr<QTextLayout> plain;
    std::unique_ptr<QTextDocument> document;
    QTextDocument *shared = nullptr; // a TextEdit's own document
    // Same order and length as result.lines once fillResult has run; lineFaults uses one index for
    // both.
    std::vector<Line> lines;
    TextLines result;

    // The x of a position in the text on line i (positions outside it are clamped to it).
    qreal xAt(size_t i, qsizetype position) const
    {
        const Line &l = lines[i];
        // With base 10 and a line covering local positions 5 to 13, position 20 becomes 10 and is
        // measured there, while position 30 becomes 20 and is clamped to 13, the line's end.
        const qsizetype local =
            std::clamp<qsizetype>(position - l.base, l.line.textStart(), l.line.textStart() + l.line.textLength());
        return l.line.cursorToX(int(local));
    }
    // The width of [from, to) on line i.
    qreal widthOn(size_t i, qsizetype from, qsizetype to) const { return std::abs(xAt(i, to) - xAt(i, from)); }
};

// A property the item does not have gives an invalid QVariant and so the fallback; the item itself
// must not be null.
qreal number(const QQuickItem *item, const char *name, qreal fallback = 0)
{
    const QVariant value = item->property(name);
    return value.isValid() ? value.toReal() : fallback;
}

void collectDocumentLines(Layout &layout, QTextDocument *document, QPointF origin)
{
    int blockIndex = 0;
    // The index advances in the loop header, so a block skipped for want of a layout still counts
    // and neighbouring blocks keep different numbers.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++blockIndex) {
        QTextLayout *blockLayout = block.layout();
        if (!blockLayout)
            continue;
        const QPointF position = origin + document->documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; i < blockLayout->lineCount(); ++i)
            layout.lines.push_back({blockLayout->lineAt(i), position, block.position(), blockIndex});
    }
    // The raw text keeps one character per document position, separators included, so base plus
    // textStart() indexes it directly.
    layout.result.text = document->toRawText();
}

void fillResult(Layout &layout)
{
    for (const Layout::Line &l : layout.lines) {
        // The natural width is what the text takes up. The width given to the line would be
        // useless here: for an unbounded text it is millions of pixels.
        const QRectF r(l.offset.x() + l.line.x(), l.offset.y() + l.line.y(), l.line.naturalTextWidth(),
                       l.line.height());
        layout.result.lines.append({l.base + l.line.textStart(), l.line.textLength(), r});
    }
}

// Returns a layout even on failure; then laidOut stays false and why says what went wrong. After a
// disagreement with the item, text and lines are filled in all the same, so callers must look at
// laidOut first.
std::unique_ptr<Layout> layOut(QQuickItem *item)
{
    auto layout = std::make_unique<Layout>();
    TextLines &result = layout->result;
    if (!item) {
        result.why = QStringLiteral("no item");
        return layout;
    }
    const qreal left = number(item, "leftPadding"), right = number(item, "rightPadding");
    result.top = number(item, "topPadding");
    result.availableWidth = item->width() - left - right;

    if (item->inherits("QQuickTextEdit")) {
        auto *quickDocument = item->property("textDocument").value<QQuickTextDocument *>();
        if (!quickDocument || !quickDocument->textDocument()) {
            result.why = QStringLiteral("no document");
            return layout;
        }
        // These are the item's live lines, so there is no second layout to compare with its
        // figures. They hold only until the document is changed or destroyed.
        layout->shared = quickDocument->textDocument();
        collectDocumentLines(*layout, layout->shared, QPointF(left, result.top));
        fillResult(*layout);
        result.laidOut = true;
        return layout;
    }
    if (!item->inherits("QQuickText")) {
        result.why = QStringLiteral("not a text item");
        return layout;
    }

    const QString text = item->property("text").toString();
    // lineFaults recognises this case by the word "longer" at the start of why and reports nothing
    // for it, so the two must be changed together.
    if (text.size() > longestChecked) {
        result.why = QStringLiteral("longer than %1 characters").arg(longestChecked);
        return layout;
    }
    int format = item->property("textFormat").toInt();
    if (format == AutoText)
        format = Qt::mightBeRichText(text) ? StyledText : PlainText;
    const QFont font = item->property("font").value<QFont>();
    const int wrap = item->property("wrapMode").toInt();
    // The effective alignment takes layout mirroring into account, so it is preferred where the
    // item has it.
    const int hAlign = item->property("effectiveHorizontalAlignment").isValid()
        ? item->property("effectiveHorizontalAlignment").toInt()
        : item->property("horizontalAlignment").toInt();
    const bool designMetrics = item->property("renderType").toInt() != nativeRendering;
    // Without wrapping or eliding, a line may run on past the item: it gets 2147483647 / 256 =
    // 8388607 px. Otherwise it gets the available width, raised to 0 when the padding is wider
    // than the item.
    const bool bounded = wrap != QTextOption::NoWrap || item->property("elide").toInt() != Qt::ElideNone;
    const qreal lineWidth =
        bounded ? std::max<qreal>(0, result.availableWidth) : qreal(std::numeric_limits<int>::max() / 256);

    if (format == PlainText) {
        QString shown = text;
        // QTextLayout starts a new line at U+2028 but not at \n. One character replaces one, so
        // positions in the item's text stay valid.
        shown.replace(u'\n', QChar::LineSeparator);
        layout->plain = std::make_unique<QTextLayout>(shown, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapMode(wrap));
        option.setUseDesignMetrics(designMetrics);
        layout->plain->setTextOption(option);
        // Keeps the shaped text after endLayout(), for the cursor positions and glyph runs read
        // later.
        layout->plain->setCacheEnabled(true);
        layout->plain->beginLayout();
        qreal y = 0;
        // Text lays out no line past its line limit.
        const QVariant limit = item->property("maximumLineCount");
        const int maxLines = limit.isValid() ? limit.toInt() : std::numeric_limits<int>::max();
        for (int made = 0; made < maxLines; ++made) {
            QTextLine line = layout->plain->createLine();
            if (!line.isValid())
                break;
            // Setting the width decides how much text the line takes, so it must come before its
            // height is read and before the next createLine().
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->plain->endLayout();
        for (int i = 0; i < layout->plain->lineCount(); ++i) {
            QTextLine line = layout->plain->lineAt(i);
            // Lines are placed in the item by its alignment.
            qreal x = left;
            // The layout's own lines all start at x 0; alignment goes into the offset. With 200 px
            // available and a line of 150, right alignment adds 50 and centring adds 25.
            if (hAlign & AlignRight)
                x += result.availableWidth - line.naturalTextWidth();
            else if (hAlign & AlignHCenter)
                x += (result.availableWidth - line.naturalTextWidth()) / 2;
            layout->lines.push_back({line, QPointF(x, result.top), 0, 0});
        }
        result.text = shown;
    } else {
        layout->document = std::make_unique<QTextDocument>();
        QTextDocument &document = *layout->document;
        document.setDefaultFont(font);
        // A QTextDocument has a margin by default, which would shift the lines and narrow the room
        // they wrap in.
        document.setDocumentMargin(0);
        QTextOption option{Qt::Alignment(hAlign)};
        option.setWrapMode(QTextOption::WrapMode(wrap));
        option.setUseDesignMetrics(designMetrics);
        document.setDefaultTextOption(option);
        if (format == MarkdownText)
            document.setMarkdown(text);
        else
            document.setHtml(text);
        // -1 leaves the document without a width limit, so paragraphs are not wrapped.
        document.setTextWidth(bounded ? lineWidth : -1);
        collectDocumentLines(*layout, &document, QPointF(left, result.top));
    }
    fillResult(*layout);

    // The item's own figures must agree: its line count for plain text; for rich text (whose
    // line count Text does not keep) the height of its content.
    if (!item->property("truncated").toBool()) {
        if (format == PlainText) {
            const int itemLines = item->property("lineCount").toInt();
            if (itemLines != result.lines.size()) {
                result.why = QStringLiteral("laid out again in %1 lines, the item shows %2")
                                 .arg(result.lines.size())
                                 .arg(itemLines);
                return layout;
            }
        } else {
            // A difference of exactly 1 px still passes: 41 against 40 agrees, 42 against 40 does
            // not.
            const qreal height = layout->document->size().height();
            const qreal itemHeight = number(item, "contentHeight");
            if (std::abs(height - itemHeight) > 1) {
                result.why =
                    QStringLiteral("laid out again %1 px high, the item's content is %2").arg(height).arg(itemHeight);
                return layout;
            }
        }
    }
    result.laidOut = true;
    return layout;
}

QString quoted(const QString &text, qsizetype from = 0, qsizetype length = 40)
{
    // mid() returns what there is when the range runs past the end, so callers need not check
    // lengths. Hard breaks become spaces to keep a fault on one line.
    QString part = text.mid(from, length);
    for (QChar &c : part)
        if (isHardBreak(c))
            c = u' ';
    return u'"' + part + u'"';
}

} // namespace

TextLines textLines(QQuickItem *item)
{
    // The result is copied before the layout is destroyed; it holds numbers and strings, no line
    // handles.
    return layOut(item)->result;
}

QStringList lineFaults(QQuickItem *item, const LineCheck &check)
{
    QStringList faults;
    const std::unique_ptr<Layout> layout = layOut(item);
    const TextLines &t = layout->result;
    const QString name = quoted(t.laidOut ? t.text : item ? item->property("text").toString() : QString());
    if (!t.laidOut) {
        // A null item, one that is not a text, and a text over the length limit give an empty
        // list, so no faults can also mean not checked.
        if (item && (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) && !t.why.startsWith(u"longer"))
            faults << name + QStringLiteral(": its lines could not be read (") + t.why + u')';
        return faults;
    }
    if (t.text.isEmpty())
        return faults;
    if (check.cutIsFault && item->property("truncated").toBool())
        faults << name + QStringLiteral(": cut (elided or past its line limit)");

    // Top padding is not subtracted because the line rectangles already include it. With height 50
    // and bottom padding 8 the limit is 42: a line ending at 42.4 passes, one at 43 is reported as
    // 1.0 px below.
    const qreal boxHeight = item->height() - number(item, "bottomPadding");
    for (int i = 0; i < t.lines.size(); ++i) {
        const TextLine &line = t.lines[i];
        const QString lineName =
            QStringLiteral("%1: line %2 %3").arg(name).arg(i + 1).arg(quoted(t.text, line.start, 24));
        // An elided line is shortened to its box: it is reported as cut, not as too wide.
        if (line.rect.width() > t.availableWidth + slack && item->property("elide").toInt() == Qt::ElideNone)
            faults << lineName
                    + QStringLiteral(" is %1 px wide in a box of %2")
                          .arg(line.rect.width(), 0, 'f', 1)
                          .arg(t.availableWidth, 0, 'f', 1);
        if (line.rect.bottom() > boxHeight + slack)
            faults << lineName
                    + QStringLiteral(" ends %1 px below its box").arg(line.rect.bottom() - boxHeight, 0, 'f', 1);
        if (!check.within.isEmpty()) {
            // Mapping to the scene applies the item's position and any scaling, so the comparison
            // is with the size as shown.
            const QRectF scene = item->mapRectToScene(line.rect);
            if (scene.left() < check.within.left() - slack || scene.right() > check.within.right() + slack
                || scene.top() < check.within.top() - slack || scene.bottom() > check.within.bottom() + slack)
                faults << lineName
                        + QStringLiteral(" leaves its area (%1,%2 %3x%4)")
                              .arg(scene.x(), 0, 'f', 0)
                              .arg(scene.y(), 0, 'f', 0)
                              .arg(scene.width(), 0, 'f', 0)
                              .arg(scene.height(), 0, 'f', 0);
        }
        // A missing glyph is drawn as an empty box in place of its character.
        for (const QGlyphRun &run : layout->lines[size_t(i)].line.glyphRuns()) {
            // Glyph index 0 is the font's missing glyph. Runs with an empty rectangle draw nothing
            // and are passed over; one fault per line is enough.
            if (run.glyphIndexes().contains(0) && !run.boundingRect().isEmpty()) {
                faults << lineName + QStringLiteral(" has a character without a glyph");
                break;
            }
        }
    }

    // Breaks: each soft one at a line-break opportunity, or inside a word too long for a line.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, t.text);
    // A word that fits on a line as wide as the text may take is never split.
    const qreal lineRoom = check.wordRoom > 0 ? check.wordRoom
        : check.fillWidth > 0                 ? check.fillWidth
                                              : t.availableWidth;
    // Stands for the space between a line's last word and the word that might have followed it.
    const qreal spaceWidth = QFontMetricsF(item->property("font").value<QFont>()).horizontalAdvance(u' ');
    // A text wrapped too narrow ends nearly every line early: the first such line says it.
    int endedEarly = 0;
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list.
    for (size_t i = 0; i + 1 < layout->lines.size(); ++i) {
        const TextLine &line = t.lines[int(i)];
        const TextLine &next = t.lines[int(i + 1)];
        const qsizetype at = next.start;
        // Block ends and hard breaks are wanted by the text, so only soft breaks go on. Testing at
        // == 0 first keeps at - 1 in range.
        if (layout->lines[i].block != layout->lines[i + 1].block || at == 0 || isHardBreak(t.text.at(at - 1)))
            continue;
        breaks.setPosition(at);
        const bool opportunity = breaks.isAtBoundary();
        // For "hello world" split as "hello wo" and "rld", at is 8 and no opportunity; the
        // boundaries around it give wordStart 6 and wordEnd 11. Looking back moves the finder, so
        // it is set to at again before looking forward.
        const qsizetype wordStart = opportunity ? at : breaks.toPreviousBoundary();
        breaks.setPosition(at);
        qsizetype wordEnd = breaks.toNextBoundary();
        if (wordEnd < 0)
            wordEnd = t.text.size();
        // A line-break boundary lies after the spaces that follow a word, so these are trimmed to
        // leave the word alone.
        while (wordEnd > at && (t.text.at(wordEnd - 1).isSpace() || isHardBreak(t.text.at(wordEnd - 1))))
            --wordEnd;
        const qsizetype nextEnd = next.start + next.length;
        if (!opportunity) {
            // The word goes on past the next line: it is longer than a line, and may be split.
            if (wordEnd > nextEnd)
                continue;
            // The word lies on two lines, so its width is the sum of its end on line i and its
            // beginning on the next: "wo" plus "rld" in the example above.
            const qreal word =
                layout->widthOn(i, wordStart, line.start + line.length) + layout->widthOn(i + 1, at, wordEnd);
            if (word <= lineRoom + slack)
                faults << QStringLiteral("%1: the word %2 is broken after %3 though it fits on a line (%4 of %5 px)")
                              .arg(name, quoted(t.text, wordStart, wordEnd - wordStart),
                                   quoted(t.text, wordStart, at - wordStart))
                              .arg(word, 0, 'f', 1)
                              .arg(lineRoom, 0, 'f', 1);
        } else if (check.fillWidth > 0) {
            // The next word may itself be split further on; then only its part on this line is
            // measured.
            const qreal nextWord = layout->widthOn(i + 1, at, std::min(wordEnd, nextEnd));
            // With fillWidth 300, a line of 200, a space of 4 and a next word of 60 make 264,
            // below 299, so the line ended early. The count goes up only when the width test
            // holds, and only the first such line is described.
            if (line.rect.width() + spaceWidth + nextWord < check.fillWidth - 1 && endedEarly++ == 0)
                faults << QStringLiteral("%1: line %2 ends before %3 although it fitted (%4 of %5 px)")
                              .arg(name)
                              .arg(i + 1)
                              .arg(quoted(t.text, at, wordEnd - at))
                              .arg(line.rect.width() + spaceWidth + nextWord, 0, 'f', 1)
                              .arg(check.fillWidth, 0, 'f', 1);
        }
    }
    // The first early line has its own fault, so four of them add "3 more lines end early".
    if (endedEarly > 1)
        faults << QStringLiteral("%1: %2 more lines end early").arg(name).arg(endedEarly - 1);
    return faults;
}

} // namespace test_support
