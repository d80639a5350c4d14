#include "emoji_text.h"

#include <QCache>
#include <QMutex>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <algorithm>
#include <QUrl>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextLayout>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBoundaryFinder>

namespace ui {

bool isEmojiCodePoint(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) // pictographs, emoticons, transport, flags, skin tones
        || (c >= 0x2600 && c <= 0x27BF)   // miscellaneous symbols, dingbats
        || (c >= 0x2B05 && c <= 0x2B55)   // arrows, squares, star, circle
        || (c >= 0x231A && c <= 0x23FF)   // watch, hourglass, media keys
        || (c >= 0xE0020 && c <= 0xE007F) // tag sequences (subdivision flags)
        || c == 0x200D || c == 0xFE0F || c == 0x20E3 || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}

QList<std::pair<qsizetype, qsizetype>> emojiRuns(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> runs;
    qsizetype runStart = -1;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        // A keycap's digit or sign belongs to its run: "1️⃣".
        const bool keycapBase = (c < 0x80 && (QChar::isDigit(c) || c == '#' || c == '*')) && i + 2 < text.size()
            && text.at(i + 1).unicode() == 0xFE0F && text.at(i + 2).unicode() == 0x20E3;
        const bool emoji = isEmojiCodePoint(c) || keycapBase;
        if (emoji && runStart < 0)
            runStart = i;
        if (!emoji && runStart >= 0) {
            runs.append({runStart, i - runStart});
            runStart = -1;
        }
        i += width;
    }
    if (runStart >= 0)
        runs.append({runStart, text.size() - runStart});
    return runs;
}

namespace {

// An emoji run as the colour font is given it. The colour font maps no glyph to variation
// selector 16 (it only asks for the colour picture the font draws anyway): Qt's font fallback
// would draw it in another font and so shape the sequence in parts ("🏳️‍🌈" as a white flag
// and a rainbow). Without it the font joins the whole sequence into its one picture.
QString colourFontRun(QString run)
{
    run.remove(QChar(0xFE0F));
    return run;
}

} // namespace

QString emojiMarkup(const QString &text)
{
    const auto runs = emojiRuns(text);
    if (runs.isEmpty())
        return {};
    const auto escaped = [](const QString &part) {
        QString html = part.toHtmlEscaped();
        html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        return html;
    };
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    qsizetype done = 0;
    for (const auto &[start, length] : runs) {
        html += escaped(text.mid(done, start - done));
        // "large" is the text's size times emojiScale.
        html += QStringLiteral("<span style=\"font-family:'%1';font-size:large\">").arg(QLatin1String(emojiFamily));
        html += colourFontRun(text.mid(start, length)).toHtmlEscaped();
        html += QStringLiteral("</span>");
        done = start + length;
    }
    html += escaped(text.mid(done));
    html += QStringLiteral("</span>");
    return html;
}

namespace {

// The width markup takes on one line in font.
qreal markupLineWidth(const QString &markup, const QFont &font)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    document.setDefaultTextOption(option);
    document.setHtml(markup);
    return document.idealWidth();
}

} // namespace

QString elidedEmojiMarkup(const QString &text, const QFont &font, qreal width)
{
    const QString whole = emojiMarkup(text);
    if (whole.isEmpty() || markupLineWidth(whole, font) <= width)
        return whole;
    // The ends of the text's characters as a person sees them (a joined emoji is one): the text is
    // cut only there, at the longest start that fits with "…".
    QList<qsizetype> ends;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary())
        ends.append(end);
    const auto fitting = [&](qsizetype end) {
        const QString cut = text.left(end).trimmed() + QChar(0x2026);
        QString markup = emojiMarkup(cut);
        if (markup.isEmpty())
            markup = cut.toHtmlEscaped();
        return std::pair{markupLineWidth(markup, font) <= width, markup};
    };
    qsizetype low = 0, high = ends.size() - 1; // ends[high] is the whole text, which does not fit
    QString best = fitting(0).second;
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (auto [fits, markup] = fitting(ends.at(middle)); fits) {
            best = markup;
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return best;
}

namespace {

qreal layOutFittedWidth(const QString &text, bool richText, const QFont &font, qreal maxWidth);

} // namespace

qreal fittedTextWidth(const QString &text, bool richText, const QFont &font, qreal maxWidth)
{
    // A chat shows the same texts again whenever it is reopened or its list makes a row anew:
    // their widths are kept, so each is laid out here once per font and width (up to about
    // half a million characters of texts, a megabyte).
    static QCache<QString, qreal> known(1 << 19);
    const QString key = QString::number(maxWidth) + (richText ? u'r' : u'p') + font.key() + u'\x1f' + text;
    if (const qreal *width = known.object(key))
        return *width;
    const qreal width = layOutFittedWidth(text, richText, font, maxWidth);
    known.insert(key, new qreal(width), key.size());
    return width;
}

namespace {

// Whether c is drawn as the font's own glyph for it, unchanged by shaping: a letter, digit or
// punctuation mark of a script whose characters are not joined or stacked.
bool drawnAsItsOwnGlyph(QChar c)
{
    if (c.isSurrogate() || c.isMark() || c.unicode() < 0x21)
        return false;
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return true;
    default:
        return false;
    }
}

// How far the last glyph of line reaches past the line's natural width: a line breaker keeps a
// glyph on the line only with the part of it that hangs over its advance (a negative right bearing).
// plainFont is the font of a plain text, whose metrics answer at once for most lines: a plain
// letter or mark that stays inside its advance. Otherwise the line's glyphs are collected.
qreal lastGlyphOverhang(const QTextLine &line, const QString &text, const QFont *plainFont)
{
    int last = std::min(line.textStart() + line.textLength(), int(text.size())) - 1;
    while (last > line.textStart() && text.at(last).isSpace())
        --last;
    if (last < line.textStart())
        return 0;
    if (plainFont && drawnAsItsOwnGlyph(text.at(last)) && QFontMetricsF(*plainFont).rightBearing(text.at(last)) >= 0)
        return 0;
    if (last > line.textStart() && text.at(last).isLowSurrogate())
        --last;
    qreal overhang = 0;
    for (const QGlyphRun &run : line.glyphRuns(last, text.at(last).isHighSurrogate() ? 2 : 1)) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (glyphs.isEmpty())
            continue;
        const QRawFont font = run.rawFont();
        const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            overhang = std::max(overhang, font.boundingRect(glyphs.at(i)).right() - advances.at(i).x());
    }
    return overhang;
}

// The width a laid-out line needs to keep what it holds: its natural width and its last glyph's
// overhang. text is what layout holds (a document block's layout keeps its text in the block);
// plainFont is the font of a plain text, none for rich text.
qreal neededWidth(const QTextLayout &layout, const QString &text, const QFont *plainFont)
{
    qreal needed = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        needed = std::max(needed, line.naturalTextWidth() + lastGlyphOverhang(line, text, plainFont));
    }
    return needed;
}

qreal layOutFittedWidth(const QString &text, bool richText, const QFont &font, qreal maxWidth)
{
    // Laid out once, as Text lays text out (its font, design metrics, no margin, line breaks as line
    // separators), at the widest a line may be. A narrower width keeps those lines as long as each
    // line still holds what it holds, and no line takes a word back from the next at a narrower width.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    qreal needed = 0;
    if (richText) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setDefaultTextOption(option);
        document.setHtml(text);
        document.setTextWidth(maxWidth);
        // The document lays its blocks out only when asked for a measure: until then they hold no lines.
        document.size();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            if (block.layout())
                needed = std::max(needed, neededWidth(*block.layout(), block.text(), nullptr));
    } else {
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(maxWidth);
        layout.endLayout();
        needed = neededWidth(layout, shown, &font);
    }
    return std::min(maxWidth, std::ceil(needed));
}

} // namespace

namespace {

// One emoji drawn in the colour font, side x side, the picture filling it.
QImage drawnEmoji(const QString &emoji, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (emoji.isEmpty() || emoji.size() > 32)
        return image;
    // Drawn on a larger canvas first: the picture fills the image, whatever part of its line
    // the font puts it in.
    QImage canvas(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    QFont font(QString::fromLatin1(emojiFamily));
    font.setPixelSize(side);
    painter.setFont(font);
    painter.drawText(canvas.rect(), Qt::AlignCenter, emoji);
    painter.end();
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(canvas.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
    if (!ink.isEmpty()) {
        QPainter scaled(&image);
        scaled.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF fitted = QSizeF(ink.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatio);
        const QRectF target(QPointF((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted);
        scaled.drawImage(target, canvas, ink);
    }
    return image;
}

} // namespace

QImage EmojiImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString emoji = QUrl::fromPercentEncoding(id.toUtf8());
    const int side =
        std::clamp(requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 32, 8, 256);
    // The colour font decodes a PNG for each emoji it draws: a picture once drawn is kept, by emoji
    // and size, for every view (up to 4 MB of pictures; the view's own cache forgets a picture no
    // item shows). Asynchronous images ask from the loader's thread.
    static QMutex keptLock;
    static QCache<QString, QImage> kept(4 << 20);
    const QString key = QString::number(side) + u' ' + emoji;
    QImage image;
    {
        QMutexLocker locked(&keptLock);
        if (const QImage *known = kept.object(key))
            image = *known;
    }
    if (image.isNull()) {
        image = drawnEmoji(emoji, side);
        QMutexLocker locked(&keptLock);
        kept.insert(key, new QImage(image), int(image.sizeInBytes()));
    }
    if (size)
        *size = image.size();
    return image;
}

namespace {

class EmojiHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        QTextCharFormat emoji;
        emoji.setFontFamilies({QString::fromLatin1(emojiFamily)});
        const QFont textFont = document()->defaultFont();
        if (textFont.pixelSize() > 0)
            emoji.setProperty(QTextFormat::FontPixelSize, qRound(textFont.pixelSize() * emojiScale));
        else
            emoji.setFontPointSize(textFont.pointSizeF() * emojiScale);
        for (const auto &[start, length] : emojiRuns(text))
            setFormat(int(start), int(length), emoji);
    }
};

} // namespace

void EmojiFormatter::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    if (document && document->textDocument())
        new EmojiHighlighter(document->textDocument());
    emit documentChanged();
}

} // namespace ui
