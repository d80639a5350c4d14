#include "whole_text_pieces.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "core/shown_text.h"
#include "ui/emoji_text.h"

namespace ui {
namespace {

// Pieces laid out at a time: a few screens' worth of lines.
constexpr int piecesPerFetch = 4;

QTextOption wrappingOption()
{
    // As Text lays out text that wraps: at word boundaries, inside a word only when it is longer
    // than a line, with design metrics.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    return option;
}

// Where the last line of part starts, in part's code units, laid out as the view lays it out:
// as plain text, or as its emoji markup (the document's text leaves the variation selectors out);
// 0 when part is one line.
qsizetype lastLineStart(const QString &part, const QFont &font, qreal width)
{
    if (const QString markup = emojiMarkup(part); !markup.isEmpty()) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setDefaultTextOption(wrappingOption());
        document.setHtml(markup);
        document.setTextWidth(width);
        document.size(); // lays the blocks out
        qsizetype shownStart = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            if (QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0)
                shownStart = block.position() + layout->lineAt(layout->lineCount() - 1).textStart();
        // Back to part's code units: part holds the variation selectors the document left out.
        qsizetype index = 0;
        for (qsizetype shown = 0; index < part.size() && shown < shownStart; ++index)
            if (part.at(index) != QChar(0xFE0F))
                ++shown;
        return index;
    }
    QString shown = part;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    layout.setTextOption(wrappingOption());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();
    return layout.lineCount() > 0 ? layout.lineAt(layout.lineCount() - 1).textStart() : 0;
}

} // namespace

qsizetype wholeTextPieceEnd(const QString &text, qsizetype start, const QFont &font, qreal width)
{
    const qsizetype length = core::textPieceLength;
    if (text.size() - start <= length)
        return text.size();
    const QString part = text.mid(start, length + core::clusterSlack);
    // A line break in the piece's last quarter ends it: the text breaks its line there anyway.
    if (const qsizetype lineBreak = QStringView(part).left(length).lastIndexOf(u'\n'); lineBreak >= length * 3 / 4)
        return start + lineBreak + 1;
    // Else the piece ends after a whole character, then goes back to the start of the line that end cut.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, part);
    clusters.setPosition(length);
    qsizetype end = clusters.isAtBoundary() ? length : clusters.toPreviousBoundary();
    if (end <= 0)
        end = length;
    if (width > 0)
        if (const qsizetype lastLine = lastLineStart(part.left(end), font, width); lastLine > 0)
            end = lastLine;
    return start + end;
}

void WholeTextPieces::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    restart();
    emit textChanged();
}

void WholeTextPieces::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    restart();
    emit fontChanged();
}

void WholeTextPieces::setWidth(qreal width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    m_width = width;
    restart();
    emit widthChanged();
}

int WholeTextPieces::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pieces.size());
}

QVariant WholeTextPieces::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_pieces.size())
        return {};
    const Piece &piece = m_pieces.at(index.row());
    return role == MarkupRole ? piece.markup : piece.shown;
}

QHash<int, QByteArray> WholeTextPieces::roleNames() const
{
    return {{PieceRole, "piece"}, {MarkupRole, "markup"}};
}

bool WholeTextPieces::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_laidOut < m_text.size();
}

void WholeTextPieces::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        appendPieces(piecesPerFetch);
}

void WholeTextPieces::restart()
{
    beginResetModel();
    m_pieces.clear();
    m_laidOut = 0;
    endResetModel();
    // The first screen's pieces come at once; the view asks for the rest as it scrolls.
    if (m_width > 0)
        appendPieces(piecesPerFetch);
}

void WholeTextPieces::appendPieces(int count)
{
    QList<Piece> pieces;
    for (; count > 0 && m_laidOut < m_text.size(); --count) {
        const qsizetype end = wholeTextPieceEnd(m_text, m_laidOut, m_font, m_width);
        // A piece that ends at a line break is shown without it: the next piece starts on the next
        // line anyway, and a Text item shows an empty line after a break at its end.
        const bool endsAtBreak = end < m_text.size() && m_text.at(end - 1) == u'\n';
        const QString shown = core::isolatedText(m_text.mid(m_laidOut, end - m_laidOut - (endsAtBreak ? 1 : 0)));
        pieces.append({shown, emojiMarkup(shown)});
        m_laidOut = end;
    }
    if (pieces.isEmpty())
        return;
    beginInsertRows({}, int(m_pieces.size()), int(m_pieces.size() + pieces.size() - 1));
    m_pieces.append(pieces);
    endInsertRows();
}

} // namespace ui
