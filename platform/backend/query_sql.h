#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "backend/firestore.h"

// The SQL that finds documents through the field index: a query's scan, conditions, order and
// limit, one filter's test of an index key, a collection pattern's test of a parent column.
namespace backend::detail {

struct QueryRequest;

// A query as SQL: everything after the FROM of its select, and the values bound to it in order.
struct QuerySql
{
    QString parent;      // the collection's path
    bool driven = false; // an index row of one field (o0) drives the scan, not the documents (d)
    QString tail;        // the joins of further orders, WHERE, ORDER BY, LIMIT
    QVariantList bindings;

    // The ids and data of the matching documents.
    QString documentsSelect() const;
    // Only the ids, from the field index alone (driven queries only).
    QString idsSelect() const;
};

QuerySql querySql(const QueryRequest &request);

// The field column's value of a field path ("userData.uid").
QString fieldKey(const QString &fieldPath);
// The SQL condition of one filter on an index key column, and its bound values.
QString condition(const QString &column, const QueryFilter &filter, QVariantList &bindings);
// The SQL test of a parent column against a collection pattern ("chats/*/messages", a segment "*"
// matching any one id), and its values.
QString parentMatch(const QString &column, const QStringList &pattern, QVariantList &bindings);

} // namespace backend::detail
