#include "query_sql.h"

#include "backend/document_path.h"
#include "backend/store_types.h"
#include "backend/document_values.h"

namespace backend::detail {
namespace {

// The hosted database orders by an inequality filter's field when no order is given.
QList<QueryOrder> effectiveOrders(const QueryRequest &request)
{
    QList<QueryOrder> orders = request.orders;
    if (orders.isEmpty()) {
        for (const QueryFilter &filter : request.filters) {
            if (filter.op != Op::Equal) {
                orders << QueryOrder{filter.field, false};
                break;
            }
        }
    }
    return orders;
}

// The index row that drives the scan: the first order, else the first equality filter; none when
// the documents themselves are walked.
QString driverFieldOf(const QList<QueryOrder> &orders, const QList<QueryFilter> &filters)
{
    if (!orders.isEmpty())
        return orders.first().field;
    for (const QueryFilter &filter : filters)
        if (filter.op == Op::Equal)
            return filter.field;
    return QString();
}

// The parts of a query's SQL as they are built, each bound value appended where its "?" stands.
struct Parts
{
    QString joins;
    QStringList conditions;
    QVariantList bindings;
    QString docParent = QStringLiteral("d.parent");
    QString docId = QStringLiteral("d.id");
    QStringList orderAliases; // the index row of each order: o0 (the driver), o1, ...
};

// Walks the driver field's index rows, with the row of each further order joined to them.
void scanIndex(Parts &parts, const QString &parent, const QList<QueryOrder> &orders, const QString &driverField)
{
    parts.docParent = QStringLiteral("o0.parent");
    parts.docId = QStringLiteral("o0.doc_id");
    parts.orderAliases << QStringLiteral("o0");
    for (int i = 1; i < orders.size(); ++i) {
        const QString alias = QStringLiteral("o%1").arg(i);
        parts.joins +=
            QStringLiteral(" JOIN field_index %1 ON %1.parent = o0.parent AND %1.doc_id = o0.doc_id AND %1.field = ?")
                .arg(alias);
        parts.bindings << fieldKey(orders[i].field);
        parts.orderAliases << alias;
    }
    parts.conditions << QStringLiteral("o0.parent = ?") << QStringLiteral("o0.field = ?");
    parts.bindings << parent << fieldKey(driverField);
}

void scanDocuments(Parts &parts, const QString &parent)
{
    parts.conditions << QStringLiteral("d.parent = ?");
    parts.bindings << parent;
}

// The order whose index row already holds the filter's field (the driver counts as the first);
// -1 when none does.
int orderIndexOf(const QString &field, const QList<QueryOrder> &orders, const QString &driverField)
{
    for (int i = 0; i < orders.size(); ++i)
        if (orders[i].field == field)
            return i;
    return field == driverField ? 0 : -1;
}

// A filter on a field of the scan is tested on its row; any other through an index row of its own.
void addFilter(Parts &parts, int &subquery, const QueryFilter &filter, const QList<QueryOrder> &orders,
               const QString &driverField)
{
    if (const int orderIndex = orderIndexOf(filter.field, orders, driverField); orderIndex >= 0) {
        parts.conditions << condition(parts.orderAliases[orderIndex] + QStringLiteral(".key"), filter, parts.bindings);
        return;
    }
    const QString alias = QStringLiteral("f%1").arg(subquery++);
    QVariantList inner;
    inner << fieldKey(filter.field);
    const QString test = condition(alias + QStringLiteral(".key"), filter, inner);
    parts.conditions
        << QStringLiteral(
               "EXISTS (SELECT 1 FROM field_index %1 WHERE %1.parent = %2 AND %1.doc_id = %3 AND %1.field = ? AND %4)")
               .arg(alias, parts.docParent, parts.docId, test);
    parts.bindings << inner;
}

// The orders' keys, then the id in the direction of the last order.
QString orderTerms(const Parts &parts, const QList<QueryOrder> &orders)
{
    QStringList terms;
    for (int i = 0; i < orders.size(); ++i)
        terms << parts.orderAliases[i] + QStringLiteral(".key")
                + (orders[i].descending ? QStringLiteral(" DESC") : QString());
    const bool lastDescending = !orders.isEmpty() && orders.last().descending;
    terms << parts.docId + (lastDescending ? QStringLiteral(" DESC") : QString());
    return terms.join(QStringLiteral(", "));
}

// A GLOB pattern that matches text only as itself.
QString globLiteral(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == u'*' || c == u'?' || c == u'[')
            escaped += u'[' + QString(c) + u']';
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

QuerySql querySql(const QueryRequest &request)
{
    const QList<QueryOrder> orders = effectiveOrders(request);
    const QString driverField = driverFieldOf(orders, request.filters);
    QuerySql sql;
    sql.parent = request.collection.join(QLatin1Char('/'));
    sql.driven = !driverField.isEmpty();
    Parts parts;
    if (sql.driven)
        scanIndex(parts, sql.parent, orders, driverField);
    else
        scanDocuments(parts, sql.parent);
    int subquery = 0;
    for (const QueryFilter &filter : request.filters)
        addFilter(parts, subquery, filter, orders, driverField);
    sql.tail = parts.joins + QStringLiteral(" WHERE ") + parts.conditions.join(QStringLiteral(" AND "))
        + QStringLiteral(" ORDER BY ") + orderTerms(parts, orders);
    sql.bindings = std::move(parts.bindings);
    if (request.limit) {
        sql.tail += QStringLiteral(" LIMIT ?");
        sql.bindings << *request.limit;
    }
    return sql;
}

QString QuerySql::documentsSelect() const
{
    return (driven ? QStringLiteral("SELECT d.id, CAST(d.data AS BLOB) FROM field_index o0 JOIN documents d ON "
                                    "d.parent = o0.parent AND d.id = o0.doc_id")
                   : QStringLiteral("SELECT d.id, CAST(d.data AS BLOB) FROM documents d"))
        + tail;
}

QString QuerySql::idsSelect() const
{
    return QStringLiteral("SELECT o0.doc_id FROM field_index o0") + tail;
}

QString fieldKey(const QString &fieldPath)
{
    return fieldPathKey(fieldPath.split(QLatin1Char('.')));
}

QString condition(const QString &column, const QueryFilter &filter, QVariantList &bindings)
{
    const QByteArray key = indexKey(filter.value);
    switch (filter.op) {
    case Op::Equal:
        bindings << key;
        return column + QStringLiteral(" = ?");
    case Op::NotEqual:
        bindings << key << nullKey();
        return column + QStringLiteral(" <> ? AND ") + column + QStringLiteral(" <> ?");
    case Op::LessThan:
        bindings << kindLowerBound(filter.value) << key;
        return column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?");
    case Op::LessThanOrEqual:
        bindings << kindLowerBound(filter.value) << key;
        return column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" <= ?");
    case Op::GreaterThan:
        bindings << key << kindUpperBound(filter.value);
        return column + QStringLiteral(" > ? AND ") + column + QStringLiteral(" < ?");
    case Op::GreaterThanOrEqual:
        bindings << key << kindUpperBound(filter.value);
        return column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?");
    }
    return QStringLiteral("0");
}

// The fixed part before the first "*" as a key range, the rest as GLOB, and the segment count
// (GLOB's "*" would also cross a "/").
QString parentMatch(const QString &column, const QStringList &pattern, QVariantList &bindings)
{
    const qsizetype wildcard = pattern.indexOf(QStringLiteral("*"));
    if (wildcard < 0) {
        bindings << pattern.join(u'/');
        return column + QStringLiteral(" = ?");
    }
    const QString prefix = pattern.mid(0, wildcard).join(u'/') + u'/';
    QStringList glob;
    for (const QString &segment : pattern)
        glob << (segment == QLatin1String("*") ? QStringLiteral("*") : globLiteral(segment));
    QString upper = prefix;
    upper.back() = QChar(u'/' + 1);
    bindings << prefix << upper << glob.join(u'/') << qint64(pattern.size() - 1);
    return QStringLiteral("%1 >= ? AND %1 < ? AND %1 GLOB ? AND length(%1) - length(replace(%1, '/', '')) = ?")
        .arg(column);
}

} // namespace backend::detail
