/*
 * Brings a text field back within its rule after each change the field announces: the notify
 * signal of its "text" property runs apply(), keptText works out the permitted text and cursor
 * without touching the field, and editInto puts only the difference into it. The text is rewritten
 * first, then loses its line breaks, and is measured against the limit last, since both earlier
 * steps can change its length. m_kept carries each result over to the next change, so that the cut
 * can tell old text from new.
 */
#include "ui/field_rule.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QScopedValueRollback>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace ui {
namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// Each run of line breaks as one space, so that pasted lines stay apart as words.
QString withoutLineBreaks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i))) {
            result += text.at(i);
            continue;
        }
        // "a\r\n\nb" becomes "a b": the first break gives the space and the inner loop skips the
        // rest of the run.
        result += u' ';
        while (i + 1 < text.size() && isLineBreak(text.at(i + 1)))
            ++i;
    }
    return result;
}

// The start of the character (grapheme cluster) that holds position, or position itself where a
// character starts there.
int characterStartAtOrBefore(const QString &text, int position)
{
    if (position <= 0)
        return 0;
    if (position >= text.size())
        return int(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    if (finder.isAtBoundary())
        return position;
    // toPreviousBoundary gives -1 when it finds none; the result is used as an index, so it stays
    // at 0 or above.
    return std::max(0, int(finder.toPreviousBoundary()));
}

// Expects a text longer than limit. With limit 5, "abXYcde" and the cursor at 4, the excess is 2:
// "XY" goes, leaving "abcde" with the cursor at 2. The cut never starts before keptWhole, itself
// capped at the cursor so that the count removed can't be negative.
void cutToLimit(FieldText &kept, int limit, int keptWhole)
{
    const int excess = int(kept.text.size()) - limit;
    const int start =
        std::max(characterStartAtOrBefore(kept.text, kept.cursor - excess), std::min(keptWhole, kept.cursor));
    kept.text.remove(start, kept.cursor - start);
    kept.cursor = start;
    // With the cursor near the beginning there was not enough before it: the end goes.
    if (kept.text.size() > limit)
        kept.text.truncate(characterStartAtOrBefore(kept.text, limit));
}

// Turns the field's text from `from` into `to` by one removal and one insertion of the part that
// differs, through the field's own editing methods (its undo history and cursor follow them).
void editInto(QObject *field, const QString &from, const QString &to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype head = 0;
    while (head < shorter && from.at(head) == to.at(head))
        ++head;
    qsizetype tail = 0;
    // The tail stops short of the head so that no character counts twice: from "aa" to "a" the
    // head is 1 and the tail must be 0, or nothing would be removed.
    while (tail < shorter - head && from.at(from.size() - 1 - tail) == to.at(to.size() - 1 - tail))
        ++tail;
    // The field's remove takes a start and an end position, not a count.
    if (from.size() - tail > head)
        QMetaObject::invokeMethod(field, "remove", Q_ARG(int, int(head)), Q_ARG(int, int(from.size() - tail)));
    if (to.size() - tail > head)
        QMetaObject::invokeMethod(field, "insert", Q_ARG(int, int(head)),
                                  Q_ARG(QString, to.mid(head, to.size() - tail - head)));
}

} // namespace

FieldText keptText(const QString &text, int cursor, const FieldRuleOptions &options, const QString &before)
{
    cursor = std::clamp(cursor, 0, int(text.size()));
    const auto shape = [&options](const QString &part) {
        QString shaped = options.rewrite ? options.rewrite(part) : part;
        return options.singleLine ? withoutLineBreaks(shaped) : shaped;
    };
    FieldText kept{shape(text), 0};
    // The cursor moves to the length of the shaped text before it: in "a\r\nb" on a single line, 3
    // becomes 2.
    kept.cursor = std::min(int(shape(text.left(cursor)).size()), int(kept.text.size()));
    if (options.maximumLength > 0 && kept.text.size() > options.maximumLength) {
        qsizetype same = 0;
        while (same < before.size() && same < kept.text.size() && before.at(same) == kept.text.at(same))
            ++same;
        cutToLimit(kept, options.maximumLength, int(same));
    }
    return kept;
}

FieldRule::FieldRule(QObject *field) : QObject(field), m_field(field)
{
    const QMetaObject *meta = field->metaObject();
    const QMetaProperty text = meta->property(meta->indexOfProperty("text"));
    // The field's class isn't known here, so signal and slot are joined by their meta-methods. The
    // slot is looked up by its text: renaming apply() would still compile but end the connection.
    if (text.isValid() && text.hasNotifySignal())
        connect(field, text.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("apply()")));
}

void FieldRule::setMaximumLength(int length)
{
    if (length == m_maximumLength)
        return;
    m_maximumLength = length;
    emit ruleChanged();
    apply();
}

void FieldRule::setSingleLine(bool singleLine)
{
    if (singleLine == m_singleLine)
        return;
    m_singleLine = singleLine;
    emit ruleChanged();
    apply();
}

void FieldRule::setRewrite(const QJSValue &rewrite)
{
    m_rewrite = rewrite;
    emit ruleChanged();
    apply();
}

FieldRuleOptions FieldRule::options() const
{
    FieldRuleOptions options{m_maximumLength, m_singleLine, {}};
    // Anything but a function leaves rewrite empty, and keptText then skips that step.
    if (m_rewrite.isCallable())
        options.rewrite = [rewrite = m_rewrite](const QString &text) {
            const QJSValue result = QJSValue(rewrite).call({QJSValue(text)});
            // A script that ends in an error leaves the text as it was typed.
            return result.isError() ? text : result.toString();
        };
    return options;
}

void FieldRule::apply()
{
    if (m_applying || !m_field)
        return;
    const QString text = m_field->property("text").toString();
    const FieldText kept = keptText(text, m_field->property("cursorPosition").toInt(), options(), m_kept);
    // Stored even when nothing needs editing: this text is what the next change is compared with.
    m_kept = kept.text;
    if (kept.text == text)
        return;
    // Both edits make the field announce its text again; without the guard apply() would run on
    // the half-edited text.
    const QScopedValueRollback guard(m_applying, true);
    editInto(m_field, text, kept.text);
    // Set last, because the edits move the cursor themselves.
    m_field->setProperty("cursorPosition", kept.cursor);
}

} // namespace ui
