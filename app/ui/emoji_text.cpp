#include "emoji_text.h"

#include <QCache>
#include <QFont>
#include <QPainter>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <algorithm>
#include <QUrl>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextLayout>
#include <functional>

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
        html += QStringLiteral("<span style=\"font-family:'%1'\">").arg(QLatin1String(emojiFamily));
        html += text.mid(start, length).toHtmlEscaped();
        html += QStringLiteral("</span>");
        done = start + length;
    }
    html += escaped(text.mid(done));
    html += QStringLiteral("</span>");
    return html;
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

qreal layOutFittedWidth(const QString &text, bool richText, const QFont &font, qreal maxWidth)
{
    // Laid out as Text lays text out: its font, design metrics, no margin, line breaks as line
    // separators. Each layout gives where its lines start and its widest line.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    using Breaks = QList<int>;
    std::function<Breaks(qreal, qreal *)> layOut;
    QTextDocument document;
    QString shown;
    QTextLayout layout;
    if (richText) {
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setDefaultTextOption(option);
        document.setHtml(text);
        layOut = [&](qreal width, qreal *widest) {
            document.setTextWidth(width);
            *widest = document.idealWidth();
            Breaks starts;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                for (int i = 0; block.layout() && i < block.layout()->lineCount(); ++i)
                    starts.append(block.position() + block.layout()->lineAt(i).textStart());
            return starts;
        };
    } else {
        shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(shown);
        layout.setFont(font);
        layout.setTextOption(option);
        layout.setCacheEnabled(true); // shaped once, broken into lines as often as asked
        layOut = [&](qreal width, qreal *widest) {
            Breaks starts;
            *widest = 0;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                starts.append(line.textStart());
                *widest = std::max(*widest, line.naturalTextWidth());
            }
            layout.endLayout();
            return starts;
        };
    }
    qreal widest = 0;
    const Breaks atMax = layOut(maxWidth, &widest);
    // A line fits only with the overhang of its last glyph, which its natural width leaves out:
    // the narrowest whole width that keeps the same lines, a pixel or two more at most.
    qreal unused = 0;
    for (qreal width = std::ceil(widest); width < maxWidth && width <= std::ceil(widest) + 3; width += 1)
        if (layOut(width, &unused) == atMax)
            return width;
    return maxWidth;
}

} // namespace

QImage EmojiImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString emoji = QUrl::fromPercentEncoding(id.toUtf8());
    const int side =
        std::clamp(requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 32, 8, 256);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!emoji.isEmpty() && emoji.size() <= 32) {
        QPainter painter(&image);
        QFont font(QString::fromLatin1(emojiFamily));
        font.setPixelSize(side * 3 / 4);
        painter.setFont(font);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, emoji);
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
