#pragma once
#include <QSet>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "backend/backend_failure.h"
#include "backend/firestore.h"
#include "backend/store_thread.h"
#include "backend/store_types.h"

class QSqlQuery;

// The SQLite store under the backend: documents, their field index and the authentication tables,
// in one file shared by every installation (WAL, busy timeout). DocumentStore does the work and is
// used only on the store's own thread; StoreThread runs jobs there and hands results back as futures.
namespace backend::detail {

struct QuerySql;

class DocumentStore : private UpkeepStore
{
public:
    explicit DocumentStore(QString filePath);
    ~DocumentStore() override;
    DocumentStore(const DocumentStore &) = delete;
    DocumentStore &operator=(const DocumentStore &) = delete;

    // Opens (and if needed creates) the file; throws BackendFailure.
    void open();
    bool isOpen() const { return m_open; }
    QSqlDatabase database() const;

    // Throws the document's own failure when it cannot be read.
    DocumentRead read(const QStringList &segments);
    // One read per path; a document that cannot be read carries its failure instead of failing
    // the batch. Store failures (busy, closed) still throw.
    QList<DocumentRead> readMany(const QList<QStringList> &paths);
    WriteOutcome write(const WriteRequest &request);
    // The matching documents; one that cannot be read is left out (and logged once).
    QList<QueryRow> query(const QueryRequest &request);
    // The documents of the collections matching pattern (a segment "*" matches any one id), in total
    // and created after each time, from the per-hour counters kept by write().
    // With equalTo (a normalised equality filter), from the field index instead.
    DocumentCount count(const QStringList &pattern, const QList<qint64> &createdAfterMs,
                        const std::optional<QueryFilter> &equalTo = std::nullopt);
    QList<NewestRow> newest(const QStringList &pattern, const std::optional<QueryFilter> &equalTo, qint64 offset,
                            int limit);
    // When the document at segments was created (ms since the epoch); none when it does not exist.
    std::optional<qint64> createTime(const QStringList &segments);
    // Whether another connection committed since the last call (PRAGMA data_version).
    bool changedElsewhere();

    // Runs fn inside BEGIN IMMEDIATE ... COMMIT (rolled back when fn throws); a commit then
    // touches the database file, which tells other processes' file watches that it is visible.
    void inWriteTransaction(const std::function<void()> &fn);
    // The next write sequence number; call inside a write transaction.
    qint64 nextSequence();

    // Prepares (once) and returns a statement, and runs one (throwing BackendFailure on an error).
    QSqlQuery &statement(const QString &sql);
    static void execute(QSqlQuery &query);

private:
    void createSchema();
    // Runs fn inside one read transaction (BEGIN ... COMMIT, rolled back when fn throws): every value
    // it reads belongs to one moment.
    void inReadTransaction(const std::function<void()> &fn);
    StoredDocument readRow(const QString &parent, const QString &id);
    // Stores document as parent/id (none deletes it) with the next sequence number, its index and
    // counters; inside a write transaction. Answers that sequence number.
    qint64 storeDocument(const QString &parent, const QString &id, bool existed,
                         const std::optional<QVariantMap> &document, const QString &installation, qint64 nowMs);
    // The time of the store's last write, and this write's (a later one counts as now); inside a
    // write transaction.
    qint64 swapLastWriteTime(qint64 nowMs);
    // A collection's upkeep (access_rules.h) works on the store through these, inside the write.
    QStringList idsWhere(const QString &parent, const QueryFilter &filter) override;
    QStringList idsHolding(const QString &parent, const QStringList &fields) override;
    std::optional<StoredDocument> document(const QString &parent, const QString &id) override;
    void replace(const QString &parent, const QString &id, const StoredDocument &before,
                 const std::optional<QVariantMap> &data) override;
    // Runs an upgrade of the store's files once: its name marks it done in the meta table.
    void upgradeOnce(const QString &name, const std::function<void()> &upgrade);
    // An index made when maps were indexed with their whole contents gets their new keys, once.
    void reindexMapsOnce();
    qint64 currentSequence();
    void writeIndex(const QString &parent, const QString &id, const std::optional<QVariantMap> &document);
    void countCreated(const QString &parent, qint64 createMs, int change);
    qint64 createTimeOf(const QString &parent, const QString &id);
    void fillCountsOnce();
    void reportUnreadable(const QString &path);
    void announceCommit();
    // A driven query of a reader of long texts, its documents read apart from the index; none when
    // an index entry has no document (the joined read decides then).
    std::optional<QList<QueryRow>> queryLongTexts(const QuerySql &sql);
    // The matching documents read together with the index, in one statement.
    QList<QueryRow> queryJoined(const QuerySql &sql, bool longTextsAsUtf8);

    QString m_filePath;
    QString m_connectionName;
    bool m_open = false;
    qint64 m_dataVersion = -1;
    struct Statements;
    std::unique_ptr<Statements> m_statements;
    QSet<QString> m_reportedUnreadable;
    qint64 m_writeNowMs = 0; // the server time of the write in progress
};

} // namespace backend::detail
