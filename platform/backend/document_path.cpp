/*
 * Splits document, collection and field paths into parts and tells in words why a part cannot be
 * used; it also builds the index name of a field path. Document and collection paths share a
 * parser that checks the segments in order, stops at the first problem and then tests whether
 * their number is even or odd. Problems are returned as messages, not thrown, and segments may be
 * filled even when there is one, so a caller has to look at the error first.
 */
#include "document_path.h"

namespace backend::detail {
namespace {

// Counted in UTF-8 bytes, not characters: 500 signs of three bytes, such as "€", just fit, and 501
// make 1503 and do not.
constexpr int maxNameBytes = 1500;

// NUL and a lone UTF-16 surrogate have no UTF-8 form: such a name could not be stored as it was
// given, nor compared with the name it would turn into.
bool hasUnstorableCharacter(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isNull())
            return true;
        if (c.isHighSurrogate()) {
            if (i + 1 >= name.size() || !name.at(i + 1).isLowSurrogate())
                return true;
            // Steps over the low half of the pair, which the next turn would otherwise take for a
            // lone surrogate.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

bool isReserved(const QString &name)
{
    // Without the length test the same underscores would count as both start and end: "___" is
    // allowed, "____" is reserved.
    return name.size() >= 4 && name.startsWith(QLatin1String("__")) && name.endsWith(QLatin1String("__"));
}

ParsedPath parsePath(const QString &path, bool wantDocument)
{
    const char *kind = wantDocument ? "document" : "collection";
    ParsedPath parsed;
    if (path.isEmpty()) {
        parsed.error = QStringLiteral("A %1 path must be a non-empty string").arg(QLatin1String(kind));
        return parsed;
    }
    // Empty parts are kept, so "users//u1" or a trailing "/" yields an empty segment, which
    // segmentError() refuses.
    parsed.segments = path.split(QLatin1Char('/'));
    for (const QString &segment : parsed.segments) {
        if (QString problem = segmentError(segment); !problem.isEmpty()) {
            parsed.error = QStringLiteral("Invalid %1 path \"%2\": %3").arg(QLatin1String(kind), path, problem);
            return parsed;
        }
    }
    // "chats/c1/messages" has three segments: even is false, which fits a collection path and is
    // an error for a document path.
    const bool even = parsed.segments.size() % 2 == 0;
    if (even != wantDocument) {
        parsed.error = QStringLiteral("Invalid %1 path \"%2\": a %1 path needs an %3 number of segments, "
                                      "but it has %4")
                           .arg(QLatin1String(kind), path, QLatin1String(wantDocument ? "even" : "odd"))
                           .arg(parsed.segments.size());
    }
    return parsed;
}

} // namespace

ParsedPath parseDocumentPath(const QString &path)
{
    return parsePath(path, true);
}
ParsedPath parseCollectionPath(const QString &path)
{
    return parsePath(path, false);
}

QString segmentError(const QString &segment)
{
    if (segment.isEmpty())
        return QStringLiteral("an id must not be empty");
    // Segments split by parsePath() cannot hold a "/"; this is for an id that is checked by
    // itself.
    if (segment.contains(QLatin1Char('/')))
        return QStringLiteral("an id must not contain \"/\"");
    if (segment == QLatin1String(".") || segment == QLatin1String(".."))
        return QStringLiteral("an id must not be \".\" or \"..\"");
    if (isReserved(segment))
        return QStringLiteral("an id of the form __name__ is reserved");
    if (hasUnstorableCharacter(segment))
        return QStringLiteral("an id must not contain a NUL character or a lone surrogate");
    if (segment.toUtf8().size() > maxNameBytes)
        return QStringLiteral("an id must not be longer than 1500 bytes");
    return {};
}

QString fieldNameError(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("a field name must not be empty");
    if (isReserved(name))
        return QStringLiteral("a field name of the form __name__ is reserved");
    if (hasUnstorableCharacter(name))
        return QStringLiteral("a field name must not contain a NUL character or a lone surrogate");
    if (name.toUtf8().size() > maxNameBytes)
        return QStringLiteral("a field name must not be longer than 1500 bytes");
    return {};
}

ParsedPath parseFieldPath(const QString &path)
{
    ParsedPath parsed;
    // Backticks mean nothing here: "a.`b.c`" becomes the three parts "a", "`b" and "c`". An empty
    // path gives one empty part, which is refused.
    parsed.segments = path.split(QLatin1Char('.'));
    for (const QString &part : parsed.segments) {
        if (QString problem = fieldNameError(part); !problem.isEmpty()) {
            parsed.error = QStringLiteral("Invalid field path \"%1\": %2").arg(path, problem);
            break;
        }
    }
    return parsed;
}

// Quoting keeps different paths apart: {"a", "b.c"} gives a.`b.c`, while {"a", "b", "c"} gives
// a.b.c.
QString fieldPathKey(const QStringList &parts)
{
    QStringList quoted;
    quoted.reserve(parts.size());
    for (const QString &part : parts) {
        if (part.contains(QLatin1Char('.')) || part.contains(QLatin1Char('`'))) {
            QString escaped = part;
            // Backslashes are doubled first; the other way round, the ones put before backticks
            // would be doubled as well.
            escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
                .replace(QLatin1String("`"), QLatin1String("\\`"));
            quoted << QLatin1Char('`') + escaped + QLatin1Char('`');
        } else {
            quoted << part;
        }
    }
    return quoted.join(QLatin1Char('.'));
}

} // namespace backend::detail
