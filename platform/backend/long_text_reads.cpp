#include "long_text_reads.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <sqlite3.h>

#include "backend/direct_statements.h"
#include "backend/document_values.h"
#include "backend/query_sql.h"

namespace backend::detail {
namespace {

// Rows a walk through a collection passes before the documents it still lacks are looked up one by one.
constexpr int scanBudgetRows = 2000;

// What was read of each wanted id; none: unreadable (left out, said once).
using ReadDocuments = QHash<QString, std::optional<QVariantMap>>;

// Decodes the document in a blob column of the current row, without copying it out first.
void take(ReadDocuments &read, const QString &parent, const QString &id, sqlite3_stmt *row, int column,
          const ReportUnreadable &reportUnreadable)
{
    const char *data = static_cast<const char *>(sqlite3_column_blob(row, column));
    const int size = data ? sqlite3_column_bytes(row, column) : 0;
    try {
        read.insert(id, decodeDocument(QByteArray::fromRawData(data ? data : "", size), true));
    } catch (const BackendFailure &) {
        reportUnreadable(parent + QLatin1Char('/') + id);
        read.insert(id, std::nullopt);
    }
}

// SQLite compares a key with every cell its search passes, and a cell of a megabyte document is
// first copied whole (every page of it) for that: fifty lookups in a chat of long messages took
// hundreds of milliseconds. One search to the first wanted id, then a walk forward with no end
// bound (whose test would copy each cell again) reads the wanted ones where they lie.
void walkFromFirstWanted(DirectStatements &statements, const QString &parent, const QSet<QString> &wanted,
                         ReadDocuments &read, const ReportUnreadable &reportUnreadable)
{
    QByteArray first;
    for (const QString &id : wanted)
        if (const QByteArray utf8 = id.toUtf8(); first.isNull() || utf8 < first)
            first = utf8;
    const QByteArray wantedJson = QJsonDocument(QJsonArray::fromStringList(QStringList(wanted.cbegin(), wanted.cend())))
                                      .toJson(QJsonDocument::Compact);
    int passed = 0;
    statements.forEachRow(
        QStringLiteral("SELECT parent, id, CASE WHEN id IN (SELECT value FROM json_each(?)) THEN CAST(data AS BLOB) END"
                       " FROM documents WHERE (parent, id) >= (?, ?) ORDER BY parent, id"),
        {QString::fromUtf8(wantedJson), parent, QString::fromUtf8(first)}, [&](sqlite3_stmt *row) {
            if (textColumn(row, 0) != parent)
                return false;
            if (sqlite3_column_type(row, 2) != SQLITE_NULL)
                take(read, parent, textColumn(row, 1), row, 2, reportUnreadable);
            // A large collection of which few are wanted: the rest are looked up one by one.
            return read.size() < wanted.size() && ++passed < scanBudgetRows;
        });
}

// Reads the one document id of parent; false when it has none.
bool lookUp(DirectStatements &statements, const QString &parent, const QString &id, ReadDocuments &read,
            const ReportUnreadable &reportUnreadable)
{
    bool found = false;
    statements.forEachRow(QStringLiteral("SELECT CAST(data AS BLOB) FROM documents WHERE parent = ? AND id = ?"),
                          {parent, id}, [&](sqlite3_stmt *row) {
                              found = true;
                              take(read, parent, id, row, 0, reportUnreadable);
                              return false;
                          });
    return found;
}

// The documents of ids in parent, in that order; none when an id has no document.
std::optional<QList<QueryRow>> readInOrder(DirectStatements &statements, const QString &parent, const QStringList &ids,
                                           const ReportUnreadable &reportUnreadable)
{
    ReadDocuments read;
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    if (!wanted.isEmpty())
        walkFromFirstWanted(statements, parent, wanted, read, reportUnreadable);
    for (const QString &id : wanted)
        if (!read.contains(id) && !lookUp(statements, parent, id, read, reportUnreadable))
            return std::nullopt; // an index entry without its document
    QList<QueryRow> rows;
    rows.reserve(ids.size());
    for (const QString &id : ids)
        if (const std::optional<QVariantMap> &data = read.value(id))
            rows << QueryRow{id, *data};
    return rows;
}

} // namespace

std::optional<QList<QueryRow>> readLongTextQuery(DirectStatements &statements, const QuerySql &sql,
                                                 const ReportUnreadable &reportUnreadable)
{
    QStringList ids;
    statements.forEachRow(sql.idsSelect(), sql.bindings, [&](sqlite3_stmt *row) {
        ids << textColumn(row, 0);
        return true;
    });
    return readInOrder(statements, sql.parent, ids, reportUnreadable);
}

} // namespace backend::detail
