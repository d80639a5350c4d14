#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "backend/access_rules.h"
#include "backend/backend_failure.h"
#include "backend/firestore.h"

// The values the store's parts hand each other: what a write asks and leaves, what a read and a
// query find. Below the store (document_store.h) and its helpers (the query's SQL, the long-text
// reads, the collections' upkeep), so that none of them needs the store itself.
namespace backend::detail {

struct StoredDocument
{
    bool exists = false;
    QVariantMap data;
    qint64 seq = 0; // the write sequence number of the last write of this document
    QString owner;  // the installation that created it
};

// A document as read at one moment: globalSeq is the store's write sequence at that moment.
struct DocumentRead
{
    QStringList segments;
    StoredDocument document;
    qint64 globalSeq = 0;
    // Set when this one document cannot be read ("data-loss"): the others of a batch still are.
    std::optional<BackendFailure> failure;
};

enum class WriteMode { Set, Merge, Update, Delete };

struct WriteRequest
{
    QStringList segments;
    WriteMode mode = WriteMode::Set;
    QVariantMap data; // normalised, markers still in place
    Caller caller;
    // Trusted code's own test of the stored document, inside the write's transaction (throws to refuse).
    std::function<void(const StoredState &before, qint64 serverNowMs)> precondition;
};

struct WriteOutcome
{
    bool changed = false; // false for the delete of a missing document
    DocumentRead read;    // the document after the write
};

struct QueryRequest
{
    QStringList collection;
    QList<QueryFilter> filters; // normalised values
    QList<QueryOrder> orders;
    std::optional<int> limit;
    bool longTextsAsUtf8 = false; // texts of more than longTextBytes read as Utf8Text
};

// A document of a newest-first read across collections; data none (failure set) when unreadable.
struct NewestRow
{
    QStringList segments;
    qint64 createTimeMs = 0;
    std::optional<QVariantMap> data;
    std::optional<BackendFailure> failure;
};

struct QueryRow
{
    QString id;
    QVariantMap data;
};

// A failure for SQL errors: "unavailable" while the file is locked, "internal" otherwise.
BackendFailure storeFailure(const QString &what, const QString &detail, bool busy);
// A statement that failed with SQLite's primary result code: busy or locked as above, a full disk
// as "resource-exhausted" (nothing of its transaction is kept), anything else "internal".
BackendFailure statementFailure(const QString &detail, int primaryCode);

// The store as a collection's upkeep sees it (access_rules.h), inside a write's transaction: the
// collection's other documents, found through the field index, read and replaced or deleted.
class UpkeepStore
{
public:
    virtual ~UpkeepStore() = default;
    // The ids of parent's documents whose field matches filter (an equality or range on a
    // normalised value), through the field index.
    virtual QStringList idsWhere(const QString &parent, const QueryFilter &filter) = 0;
    // The ids of parent's documents holding any of fields.
    virtual QStringList idsHolding(const QString &parent, const QStringList &fields) = 0;
    // The stored document; none when it is missing or cannot be read (it is left as it lies).
    virtual std::optional<StoredDocument> document(const QString &parent, const QString &id) = 0;
    // Stores data as parent/id, an existing document (none deletes it).
    virtual void replace(const QString &parent, const QString &id, const StoredDocument &before,
                         const std::optional<QVariantMap> &data) = 0;
};

} // namespace backend::detail
