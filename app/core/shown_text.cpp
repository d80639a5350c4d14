/*
 * Prepares foreign text for display in two steps, first cutting it to a length and then
 * neutralising its direction controls and piled-up marks. The line and bubble variants cut first,
 * which bounds the isolation pass and keeps the closing isolate from being cut off. Lengths are
 * UTF-16 code units, not characters.
 */
#include "shown_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace core {
namespace {

constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);
const QString ellipsis = QStringLiteral("…");

// The plain marks U+200E and U+200F are outside both ranges and stay in the text.
bool isDirectionControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isCombining(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool isRightToLeft(char32_t c)
{
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL;
}

// The end of the last whole grapheme cluster that fits in maxLength code units.
qsizetype clusterEndWithin(const QString &text, qsizetype maxLength)
{
    // Needs text that runs on past maxLength: the end of a string always counts as a boundary.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(maxLength);
    if (finder.isAtBoundary())
        return maxLength;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous > 0 ? previous : maxLength;
}

} // namespace

QString isolatedText(const QString &text)
{
    QString shown;
    shown.reserve(text.size() + 2);
    bool rightToLeft = false;
    int marks = 0;
    for (auto it = text.cbegin(); it != text.cend();) {
        char32_t c = it->unicode();
        const QChar *start = it;
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            it += 2;
        } else {
            ++it;
        }
        // Skipped before marks is updated, so a control placed between combining marks does not
        // restart their count.
        if (isDirectionControl(c))
            continue;
        // A base character followed by 40 marks keeps the first 30; the next base character starts
        // again at 0.
        marks = isCombining(c) ? marks + 1 : 0;
        if (marks > maxCombiningMarks)
            continue;
        rightToLeft = rightToLeft || isRightToLeft(c);
        shown.append(start, it - start);
    }
    if (!rightToLeft)
        return shown;
    // The controls in the text are gone by now, so nothing inside can close this isolate early.
    return firstStrongIsolate + shown + popDirectionalIsolate;
}

QString cutText(const QString &text, int maxLength, bool *cut)
{
    const bool tooLong = text.size() > maxLength;
    if (cut)
        *cut = tooLong;
    if (!tooLong)
        return text;
    // Only the part that is kept is looked at: a million characters cost nothing more.
    const QString head = text.left(maxLength + clusterSlack);
    return head.left(clusterEndWithin(head, maxLength)) + ellipsis;
}

QString lineText(const QString &text, int maxLength)
{
    bool cut = false;
    QString line = cutText(text, maxLength, &cut);
    for (QChar &c : line)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    // The ellipsis and isolates come on top of maxLength: a cut right-to-left line of 120 can
    // reach 123 units.
    return isolatedText(line);
}

QString bubbleText(const QString &text, bool *cut)
{
    return isolatedText(cutText(text, maxBubbleLength, cut));
}

} // namespace core
