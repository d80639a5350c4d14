#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "backend/store_types.h"

// The reads of a reader of long texts (a chat's messages), whose documents may be a megabyte each:
// the ids come from the field index alone and the documents are read apart, decoded where SQLite
// keeps them, with texts of more than longTextBytes as Utf8Text.
namespace backend::detail {

class DirectStatements;
struct QuerySql;

// Told of a document that cannot be read, which is left out of the answer.
using ReportUnreadable = std::function<void(const QString &path)>;

// The documents a driven query finds, in its order; none when an index entry has no document
// (the joined read decides then). Call inside one read transaction.
std::optional<QList<QueryRow>> readLongTextQuery(DirectStatements &statements, const QuerySql &sql,
                                                 const ReportUnreadable &reportUnreadable);

} // namespace backend::detail
