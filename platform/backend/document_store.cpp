/*
 * Stores documents as encoded rows of an SQLite file and keeps three things in step with them in
 * the same transaction: index entries for their fields, counts by collection and hour of creation,
 * and a sequence number for the whole store. open() has to come before reads and writes. A write
 * reads the old state under the write lock, works out the new one, has it judged and only then
 * stores it. Reads fetch the raw rows, finish the statement and then decode. Prepared statements
 * are shared by their SQL text.
 */
#include "document_store.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "backend/credentials.h"
#include "backend/direct_statements.h"
#include "backend/document_values.h"
#include "backend/long_text_reads.h"
#include "backend/qr_request_quota.h"
#include "backend/query_sql.h"
#include "backend/server_clock.h"
#include "backend/shared_rules.h"
#include "backend/store_schema.h"
#include "foundation/log.h"

namespace backend::detail {
namespace {

// How long SQLite waits for a lock of another connection before a statement fails as busy, which
// reaches the caller as "unavailable".
constexpr int busyTimeoutMs = 5000;

// {"chats", "c1", "messages", "m1"} gives "chats/c1/messages"; a row is found by this text and the
// last segment.
QString parentOf(const QStringList &segments)
{
    return segments.mid(0, segments.size() - 1).join(QLatin1Char('/'));
}

// The SQL in fillCountsOnce() divides by the same number written out; the two must agree, or old
// and new documents would be counted under different hours.
constexpr qint64 hourMs = 3'600'000;

// Binds by position, so the list has to follow the order of the question marks in the SQL. Callers
// that put a condition together append its values at the same time.
void bindValues(QSqlQuery &query, const QVariantList &bindings)
{
    for (int i = 0; i < bindings.size(); ++i)
        query.bindValue(i, bindings[i]);
}

} // namespace

struct DocumentStore::Statements
{
    // Keyed by the SQL text, so text that varies, such as a list of marks, gets an entry for each
    // form it takes.
    QHash<QString, QSqlQuery> prepared;
    // Finalized first: a statement still open keeps SQLite from closing the connection.
    DirectStatements direct;

    explicit Statements(const QString &connectionName) : direct(connectionName) {}
};

// Sorts SQLite's primary codes: a full disk gets a code of its own, a busy or locked file becomes
// "unavailable", and the rest is "internal".
BackendFailure statementFailure(const QString &detail, int primaryCode)
{
    if (primaryCode == SQLITE_FULL)
        return BackendFailure(QStringLiteral("resource-exhausted"),
                              QStringLiteral("The store is full (the disk has no room): %1").arg(detail));
    return storeFailure(QStringLiteral("statement"), detail,
                        primaryCode == SQLITE_BUSY || primaryCode == SQLITE_LOCKED);
}

// detail appears only in the "internal" message; the busy one names just the step that had to
// wait.
BackendFailure storeFailure(const QString &what, const QString &detail, bool busy)
{
    if (busy)
        return BackendFailure(
            QStringLiteral("unavailable"),
            QStringLiteral("The service is currently unavailable: the store is busy (%1).").arg(what));
    return BackendFailure(QStringLiteral("internal"), QStringLiteral("The store failed (%1): %2").arg(what, detail));
}

// The random part of the name gives each store a Qt connection of its own, even when several in
// one process use the same file. m_statements is built from m_connectionName, so the name has to
// stay declared before it. Nothing is opened yet.
DocumentStore::DocumentStore(QString filePath)
    : m_filePath(std::move(filePath)),
      m_connectionName(QStringLiteral("tolvix_backend_") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_statements(std::make_unique<Statements>(m_connectionName))
{
}

DocumentStore::~DocumentStore()
{
    // The statements go before the connection: both the QSqlQuery objects and the direct ones hold
    // SQLite statements that would keep it from closing.
    m_statements.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        // The handle is a temporary that is gone after this line, as removeDatabase() must not run
        // while a copy of the connection is in use.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QSqlDatabase DocumentStore::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void DocumentStore::open()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open())
        throw storeFailure(QStringLiteral("open"), db.lastError().text(), false);
    // Reads through a memory map: a document of a megabyte spans hundreds of overflow pages, and
    // reading each with a system call of its own made a chat of long messages take seconds.
    const char *const pragmas[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
                                   "PRAGMA mmap_size=268435456"};
    // These run before the first transaction, because SQLite cannot switch to WAL or turn on
    // foreign keys inside one.
    for (const char *pragma : pragmas) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(pragma)))
            throw storeFailure(QStringLiteral("open"), query.lastError().text(), false);
        query.finish();
    }
    // The write lock lets one process at a time create or upgrade the tables; another that opens
    // the file meanwhile waits and then finds the upgrades marked as done.
    inWriteTransaction([this] { createSchema(); });
    m_open = true;
    // The result is dropped: the call is there to remember the file's present version, against
    // which the later ones compare.
    changedElsewhere();
}

// Runs at each open, so the statements of storeSchema() must also succeed on a file that already
// has its tables. The upgrades come last because they read and fill those tables.
void DocumentStore::createSchema()
{
    for (const char *sql : storeSchema()) {
        QSqlQuery query(database());
        if (!query.exec(QString::fromLatin1(sql)))
            throw storeFailure(QStringLiteral("schema"), query.lastError().text(), false);
    }
    fillCountsOnce();
    reindexMapsOnce();
}

// Runs upgrade unless meta already holds a row called name, and adds that row afterwards. As
// open() wraps this in one transaction, an upgrade that throws leaves neither its changes nor its
// mark and is tried again at the next open.
void DocumentStore::upgradeOnce(const QString &name, const std::function<void()> &upgrade)
{
    QSqlQuery &done = statement(QStringLiteral("SELECT value FROM meta WHERE name = ?"));
    done.bindValue(0, name);
    execute(done);
    // The answer is taken and the statement finished before upgrade() runs, since that may prepare
    // others and so move the entry that done refers to.
    const bool upgraded = done.next();
    done.finish();
    if (upgraded)
        return;
    upgrade();
    QSqlQuery mark(database());
    mark.prepare(QStringLiteral("INSERT INTO meta (name, value) VALUES (?, 1)"));
    mark.bindValue(0, name);
    if (!mark.exec())
        throw storeFailure(QStringLiteral("schema"), mark.lastError().text(), false);
}

void DocumentStore::reindexMapsOnce()
{
    upgradeOnce(QStringLiteral("map_keys"), [this] {
        // Only documents holding a map have keys of the old form.
        QSqlQuery &holding =
            statement(QStringLiteral("SELECT DISTINCT parent, doc_id FROM field_index WHERE key >= ? AND key < ?"));
        // The two bounds enclose the keys of map values, whatever the map holds; the lower one is
        // included, the upper one is not.
        holding.bindValue(0, kindLowerBound(QVariantMap()));
        holding.bindValue(1, kindUpperBound(QVariantMap()));
        execute(holding);
        // Gathered first, because writeIndex() deletes from and inserts into the very table that
        // this SELECT walks through.
        QList<std::pair<QString, QString>> documents;
        while (holding.next())
            documents.append({holding.value(0).toString(), holding.value(1).toString()});
        holding.finish();
        // An unreadable document comes back as nullopt and keeps the index entries it has.
        for (const auto &[parent, id] : std::as_const(documents))
            if (const std::optional<StoredDocument> stored = document(parent, id))
                writeIndex(parent, id, stored->data);
    });
}

void DocumentStore::fillCountsOnce()
{
    // A store made before the counters existed gets them from its documents, once.
    upgradeOnce(QStringLiteral("collection_counts"), [this] {
        // The old counters go first, so the insert meets no rows of the same collection and hour.
        // GROUP BY 1, 2 means the first two selected columns, parent and hour.
        for (const char *sql : {"DELETE FROM collection_counts",
                                "INSERT INTO collection_counts (parent, hour, documents)"
                                " SELECT parent, create_time / 3600000, COUNT(*) FROM documents GROUP BY 1, 2"}) {
            QSqlQuery query(database());
            if (!query.exec(QString::fromLatin1(sql)))
                throw storeFailure(QStringLiteral("schema"), query.lastError().text(), false);
        }
    });
}

// Adds change to the counter of the hour in which the document was created, not of the hour of the
// change. A document created at 7,300,000 ms counts in hour 2 (7,300,000 / 3,600,000, rounded
// down), and deleting it much later takes 1 off that same hour.
void DocumentStore::countCreated(const QString &parent, qint64 createMs, int change)
{
    QSqlQuery &counted = statement(
        QStringLiteral("INSERT INTO collection_counts (parent, hour, documents) VALUES (?, ?, ?)"
                       " ON CONFLICT (parent, hour) DO UPDATE SET documents = documents + excluded.documents"));
    counted.bindValue(0, parent);
    counted.bindValue(1, createMs / hourMs);
    counted.bindValue(2, change);
    execute(counted);
}

// What fn reads belongs to one snapshot, which SQLite takes at the first read after BEGIN.
// Transactions do not nest: BEGIN fails inside another one, so methods that use this, such as
// readMany() and count(), cannot be called from within a write.
void DocumentStore::inReadTransaction(const std::function<void()> &fn)
{
    QSqlQuery &begin = statement(QStringLiteral("BEGIN"));
    execute(begin);
    begin.finish();
    try {
        fn();
    } catch (...) {
        // The result of the rollback is ignored, so that the caller gets the failure that led to
        // it.
        QSqlQuery rollback(database());
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    QSqlQuery &commit = statement(QStringLiteral("COMMIT"));
    execute(commit);
    commit.finish();
}

// Without equalTo the total is summed from the hourly counters, so no document is touched; with
// it, the matching index entries are counted. The createdAfter numbers cover the whole pattern in
// both cases and come in the order of createdAfterMs.
DocumentCount DocumentStore::count(const QStringList &pattern, const QList<qint64> &createdAfterMs,
                                   const std::optional<QueryFilter> &equalTo)
{
    DocumentCount result;
    // One read transaction: every number of the answer belongs to one moment.
    inReadTransaction([&] {
        const auto sum = [&](const QString &sql, const QVariantList &bindings) {
            QSqlQuery &query = statement(sql);
            bindValues(query, bindings);
            execute(query);
            const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
            query.finish();
            return value;
        };
        QVariantList bindings;
        // parentMatch() returns the condition and appends its values to bindings, so the lists
        // below are built around a copy of these.
        const QString match = parentMatch(QStringLiteral("parent"), pattern, bindings);
        if (equalTo) {
            QVariantList filtered = bindings;
            filtered << fieldKey(equalTo->field) << indexKey(equalTo->value);
            result.total = sum(QStringLiteral("SELECT COUNT(*) FROM field_index WHERE ") + match
                                   + QStringLiteral(" AND field = ? AND key = ?"),
                               filtered);
        } else {
            result.total = sum(
                QStringLiteral("SELECT COALESCE(SUM(documents), 0) FROM collection_counts WHERE ") + match, bindings);
        }
        for (const qint64 after : createdAfterMs) {
            // Whole hours after the time from the counters; the part of the hour it falls in from
            // the documents' time index.
            const qint64 firstWholeHour = after / hourMs + 1;
            // For after = 9,000,000 the first whole hour is 9,000,000 / 3,600,000 + 1 = 3. The
            // counters give hours 3 and later, that is from 10,800,000 ms on, and the second query
            // counts the documents created between 9,000,000 and 10,800,000, both ends left out.
            // No document is counted twice, and one created exactly at after is not counted.
            QVariantList hours = bindings;
            hours << firstWholeHour;
            qint64 counted = sum(QStringLiteral("SELECT COALESCE(SUM(documents), 0) FROM collection_counts WHERE ")
                                     + match + QStringLiteral(" AND hour >= ?"),
                                 hours);
            // The two times stand before the pattern's values because their marks come first in
            // the SQL.
            QVariantList edge{after, firstWholeHour * hourMs};
            edge << bindings;
            // INDEXED BY makes the statement fail to prepare when that index cannot be used,
            // instead of quietly scanning the table.
            counted += sum(QStringLiteral("SELECT COUNT(*) FROM documents INDEXED BY documents_by_time"
                                          " WHERE create_time > ? AND create_time < ? AND ")
                               + match,
                           edge);
            result.createdAfter << counted;
        }
    });
    return result;
}

// Prepares sql on first use. The reference points into a QHash, which may move its entries when
// one is added, so a caller must be done with it before it calls statement() for something else.
// Callers also finish() a SELECT once its rows are taken, as an open one holds its snapshot.
QSqlQuery &DocumentStore::statement(const QString &sql)
{
    auto it = m_statements->prepared.find(sql);
    if (it == m_statements->prepared.end()) {
        QSqlQuery query(database());
        if (!query.prepare(sql))
            throw storeFailure(QStringLiteral("prepare"), query.lastError().text(), false);
        it = m_statements->prepared.insert(sql, query);
    }
    return *it;
}

void DocumentStore::execute(QSqlQuery &query)
{
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        // Only the low byte counts, since an extended SQLite code carries its primary code there.
        throw statementFailure(error.text(), error.nativeErrorCode().toInt() & 0xFF);
    }
}

// BEGIN IMMEDIATE takes the write lock before fn reads anything, so no other connection can change
// what fn bases its decisions on. When fn throws, nothing of it remains.
void DocumentStore::inWriteTransaction(const std::function<void()> &fn)
{
    QSqlQuery &begin = statement(QStringLiteral("BEGIN IMMEDIATE"));
    execute(begin);
    begin.finish();
    try {
        fn();
        // COMMIT stands inside the try, so a commit that fails is rolled back too; otherwise the
        // connection would stay in the transaction and the next BEGIN would fail.
        QSqlQuery &commit = statement(QStringLiteral("COMMIT"));
        execute(commit);
        commit.finish();
    } catch (...) {
        QSqlQuery rollback(database());
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Comes after the commit, so that a watcher woken by it finds the new state.
    announceCommit();
}

void DocumentStore::announceCommit()
{
    // The file's time changes (an attribute event for the watches); SQLite never reads it. A
    // failure costs only the watchers' quick delivery: the WAL event and the slow look remain.
    ::utimensat(AT_FDCWD, QFile::encodeName(m_filePath).constData(), nullptr, 0);
}

qint64 DocumentStore::currentSequence()
{
    QSqlQuery &query = statement(QStringLiteral("SELECT value FROM meta WHERE name = 'write_seq'"));
    execute(query);
    const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return value;
}

// Must run inside a write transaction: the lock keeps others from raising the number between the
// update and the read, and a rollback takes the step back.
qint64 DocumentStore::nextSequence()
{
    QSqlQuery &bump = statement(QStringLiteral("UPDATE meta SET value = value + 1 WHERE name = 'write_seq'"));
    execute(bump);
    return currentSequence();
}

// A missing document gives exists = false, while one that cannot be decoded throws. The cast to
// BLOB hands over the stored UTF-8 bytes, which decodeDocument() takes as they are, without a
// detour through QString.
StoredDocument DocumentStore::readRow(const QString &parent, const QString &id)
{
    QSqlQuery &query =
        statement(QStringLiteral("SELECT CAST(data AS BLOB), seq, owner FROM documents WHERE parent = ? AND id = ?"));
    query.bindValue(0, parent);
    query.bindValue(1, id);
    execute(query);
    StoredDocument document;
    if (query.next()) {
        document.exists = true;
        const QByteArray text = query.value(0).toByteArray();
        document.seq = query.value(1).toLongLong();
        document.owner = query.value(2).toString();
        // Finished before decoding, which may throw and would then leave the statement open.
        query.finish();
        document.data = decodeDocument(text);
    } else {
        query.finish();
    }
    return document;
}

DocumentRead DocumentStore::read(const QStringList &segments)
{
    DocumentRead read = readMany({segments}).first();
    if (read.failure)
        throw *read.failure;
    return read;
}

// Gives one read for each path, in the order of paths, all with the same sequence number.
QList<DocumentRead> DocumentStore::readMany(const QList<QStringList> &paths)
{
    QList<DocumentRead> reads;
    // One read transaction, so the documents and the sequence number belong to one moment.
    inReadTransaction([&] {
        const qint64 sequence = currentSequence();
        for (const QStringList &segments : paths) {
            DocumentRead read{segments, {}, sequence, std::nullopt};
            try {
                read.document = readRow(parentOf(segments), segments.last());
            } catch (const BackendFailure &failure) {
                // Damage concerns that one document and travels in its read; another failure, such
                // as a busy file, ends the whole list.
                if (failure.code() != QLatin1String("data-loss"))
                    throw;
                read.failure = failure;
            }
            reads << read;
        }
    });
    return reads;
}

// Everything from reading the old state to storing the new one happens under the write lock, and a
// throw at any step undoes it all. The outcome carries the state as stored, so the caller need not
// read it again.
WriteOutcome DocumentStore::write(const WriteRequest &request)
{
    const QString parent = parentOf(request.segments);
    const QString id = request.segments.last();
    WriteOutcome outcome;
    outcome.read.segments = request.segments;

    // Runs before the transaction begins, so its effect does not depend on whether this write is
    // admitted.
    ageSignedOutQrRequests(*this, request.caller, request.segments);
    inWriteTransaction([&] {
        // Read once the write holds the file: the time the rules judge and the markers record.
        const qint64 nowMs = backend::serverNowMs();
        const qint64 previousWriteMs = swapLastWriteTime(nowMs);
        // replace() stamps documents with this time, so what is stored along with this write
        // carries the same time as the write itself.
        m_writeNowMs = nowMs;
        const Timestamp serverTime(nowMs);
        const StoredDocument before = readRow(parent, id);
        const QString &owner = before.owner;
        // nullopt stands for a missing document, which differs from one that exists and has no
        // fields.
        const std::optional<QVariantMap> beforeData = before.exists ? std::optional(before.data) : std::nullopt;

        std::optional<QVariantMap> after;
        switch (request.mode) {
        case WriteMode::Set:
            after = applySet(beforeData, request.data, false, serverTime);
            break;
        case WriteMode::Merge:
            after = applySet(beforeData, request.data, true, serverTime);
            break;
        case WriteMode::Update:
            if (!before.exists)
                throw BackendFailure::notFound();
            after = applyUpdate(before.data, request.data, serverTime);
            break;
        // after stays empty, which the steps below take to mean that the document is to be gone.
        case WriteMode::Delete:
            break;
        }
        // What the write makes, not only what it sends: field paths can build depth of their own.
        if (after)
            checkDocumentLimits(request.segments, *after);

        // A copy, whose questions about accounts and administrators are answered by reads inside
        // this transaction. The rules thus judge by the rights that hold at the moment of the
        // write, not by those at the time of the request.
        Caller caller = request.caller;
        caller.isAccount = [this](const QString &uid) { return accountExists(*this, uid); };
        if (caller.uid) {
            const QString uid = *caller.uid;
            caller.isActiveAdmin = [this, uid] {
                const StoredDocument admin = readRow(QLatin1String(rules::adminsCollection), uid);
                return rules::isActiveAdministrator(admin.exists, admin.data);
            };
        }
        // Sees the state read under the lock, so what it finds still holds when the write commits.
        if (request.precondition)
            request.precondition(StoredState{beforeData, owner}, nowMs);
        // A refusal is thrown, so the steps below run only for a write that the rules admitted.
        checkWrite(caller, request.segments, StoredState{beforeData, owner}, after, nowMs);
        // The fourth argument is true only when this write creates the document.
        countSignedOutQrRequest(*this, caller, request.segments, !before.exists && after, nowMs);
        afterWrite(*this, caller, request.segments, StoredState{beforeData, owner}, after, nowMs);
        // What the trusted side keeps of it and of its collection, after the rules judged what the caller asked.
        keepUp(*this, request.segments, after, nowMs, previousWriteMs);
        if (!before.exists && !after) {
            // changed stays false and the sequence number is not raised, but the transaction still
            // commits with what the steps above stored, such as the time of the last write.
            outcome.read.globalSeq = currentSequence();
            return; // deleting a missing document changes nothing
        }

        // Stored last: a document stored by the steps above through replace() already has its
        // number, and this one gets a higher one.
        const qint64 sequence = storeDocument(parent, id, before.exists, after, request.caller.installationId, nowMs);
        outcome.changed = true;
        outcome.read.globalSeq = sequence;
        outcome.read.document = StoredDocument{after.has_value(), after.value_or(QVariantMap()), sequence, owner};
        // A new document belongs to the installation that creates it; a later write by another one
        // leaves the owner as it was, just as the upsert does.
        if (!before.exists)
            outcome.read.document.owner = request.caller.installationId;
    });
    return outcome;
}

// Stores document, or deletes the row when it is nullopt, and brings counter, index and sequence
// number along. Needs a write transaction, and existed must be what that transaction read.
// Deleting a document that does not exist must be ruled out before, as write() does, because the
// counting below would take it for a new one.
qint64 DocumentStore::storeDocument(const QString &parent, const QString &id, bool existed,
                                    const std::optional<QVariantMap> &document, const QString &installation,
                                    qint64 nowMs)
{
    const QByteArray encoded = document ? encodeDocument(*document) : QByteArray();
    const qint64 sequence = nextSequence();
    // Only creation and deletion touch the counters. The creation time has to be read here, while
    // the row still exists.
    if (!existed)
        countCreated(parent, nowMs, 1);
    else if (!document)
        countCreated(parent, createTimeOf(parent, id), -1);
    if (document) {
        // create_time and owner are missing from the update part, so an existing row keeps those
        // of its creation.
        QSqlQuery &upsert =
            statement(QStringLiteral("INSERT INTO documents (parent, id, data, seq, create_time, update_time, owner)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?)"
                                     " ON CONFLICT (parent, id) DO UPDATE SET data = excluded.data, seq = excluded.seq,"
                                     " update_time = excluded.update_time"));
        upsert.bindValue(0, parent);
        upsert.bindValue(1, id);
        // Bound as a string, so the column holds text; this is why the readers cast it to a BLOB.
        upsert.bindValue(2, QString::fromUtf8(encoded));
        upsert.bindValue(3, sequence);
        upsert.bindValue(4, nowMs);
        upsert.bindValue(5, nowMs);
        upsert.bindValue(6, installation);
        execute(upsert);
    } else {
        QSqlQuery &remove = statement(QStringLiteral("DELETE FROM documents WHERE parent = ? AND id = ?"));
        remove.bindValue(0, parent);
        remove.bindValue(1, id);
        execute(remove);
    }
    writeIndex(parent, id, document);
    return sequence;
}

qint64 DocumentStore::swapLastWriteTime(qint64 nowMs)
{
    QSqlQuery &read = statement(QStringLiteral("SELECT value FROM meta WHERE name = 'last_write_ms'"));
    execute(read);
    const qint64 previous = read.next() ? read.value(0).toLongLong() : 0;
    read.finish();
    QSqlQuery &update = statement(QStringLiteral("UPDATE meta SET value = ? WHERE name = 'last_write_ms'"));
    update.bindValue(0, nowMs);
    execute(update);
    // When the clock has been set back, the stored time lies ahead of now: with 5000 stored and
    // nowMs at 4000 the result is 4000. The time since the last write is therefore never negative.
    // Without a stored row the result is 0.
    return std::min(previous, nowMs);
}

// Answered from the index alone, without decoding a document. condition() appends its values
// behind parent and field, where its marks stand in the SQL. The order of the ids is not defined.
QStringList DocumentStore::idsWhere(const QString &parent, const QueryFilter &filter)
{
    QVariantList bindings{parent, fieldKey(filter.field)};
    const QString test = condition(QStringLiteral("key"), filter, bindings);
    QSqlQuery &query =
        statement(QStringLiteral("SELECT doc_id FROM field_index WHERE parent = ? AND field = ? AND ") + test);
    bindValues(query, bindings);
    execute(query);
    QStringList ids;
    while (query.next())
        ids << query.value(0).toString();
    query.finish();
    return ids;
}

QStringList DocumentStore::idsHolding(const QString &parent, const QStringList &fields)
{
    QVariantList bindings{parent};
    QStringList marks;
    for (const QString &field : fields) {
        bindings << fieldKey(field);
        marks << QStringLiteral("?");
    }
    // A document that holds two of the fields has an index row for each, so DISTINCT is needed to
    // name it once.
    QSqlQuery &query =
        statement(QStringLiteral("SELECT DISTINCT doc_id FROM field_index WHERE parent = ? AND field IN (%1)")
                      .arg(marks.join(QLatin1Char(','))));
    bindValues(query, bindings);
    execute(query);
    QStringList ids;
    while (query.next())
        ids << query.value(0).toString();
    query.finish();
    return ids;
}

// Missing and unreadable documents both give nullopt, so a caller cannot tell them apart here.
// Failures of the store itself are still thrown.
std::optional<StoredDocument> DocumentStore::document(const QString &parent, const QString &id)
{
    try {
        StoredDocument stored = readRow(parent, id);
        return stored.exists ? std::optional(std::move(stored)) : std::nullopt;
    } catch (const BackendFailure &failure) {
        if (failure.code() != QLatin1String("data-loss"))
            throw;
        return std::nullopt; // an unreadable document is left as it lies
    }
}

// Stores data without asking the rules or checking limits, and deletes the document when data is
// nullopt. before must be its state as read in the same transaction. The time is the one write()
// noted, so this belongs inside a running write.
void DocumentStore::replace(const QString &parent, const QString &id, const StoredDocument &before,
                            const std::optional<QVariantMap> &data)
{
    storeDocument(parent, id, before.exists, data, before.owner, m_writeNowMs);
}

QList<NewestRow> DocumentStore::newest(const QStringList &pattern, const std::optional<QueryFilter> &equalTo,
                                       qint64 offset, int limit)
{
    QVariantList bindings;
    // Values are appended to bindings in the order in which the marks enter the text: pattern,
    // filter, limit, offset.
    QString sql = QStringLiteral("SELECT parent, id, create_time, CAST(data AS BLOB) FROM documents AS d INDEXED BY "
                                 "documents_by_time WHERE ")
        + parentMatch(QStringLiteral("d.parent"), pattern, bindings);
    if (equalTo) {
        sql +=
            QStringLiteral(" AND EXISTS (SELECT 1 FROM field_index AS f WHERE f.parent = d.parent AND f.doc_id = d.id"
                           " AND f.field = ? AND f.key = ?)");
        bindings << fieldKey(equalTo->field) << indexKey(equalTo->value);
    }
    // parent and id decide between documents of the same millisecond. Without them the order of
    // such documents would be open, and paging by offset could show one twice and miss another.
    sql += QStringLiteral(" ORDER BY d.create_time DESC, d.parent, d.id LIMIT ? OFFSET ?");
    bindings << limit << offset;
    QSqlQuery &query = statement(sql);
    bindValues(query, bindings);
    execute(query);
    QList<std::pair<NewestRow, QByteArray>> raw;
    while (query.next()) {
        NewestRow row;
        // Rebuilds the full path: "chats/c1/messages" and "m1" give four segments.
        row.segments = query.value(0).toString().split(u'/') << query.value(1).toString();
        row.createTimeMs = query.value(2).toLongLong();
        raw.append({row, query.value(3).toByteArray()});
    }
    query.finish();
    QList<NewestRow> rows;
    rows.reserve(raw.size());
    // Decoded after the statement is finished. An unreadable document keeps its place in the list,
    // with its failure instead of data, so the offsets of the following pages still fit.
    for (auto &[row, text] : raw) {
        try {
            row.data = decodeDocument(text);
        } catch (const BackendFailure &failure) {
            if (failure.code() != QLatin1String("data-loss"))
                throw;
            row.failure = failure; // the others are still read
        }
        rows << row;
    }
    return rows;
}

std::optional<qint64> DocumentStore::createTime(const QStringList &segments)
{
    // A document path has at least a collection and an id.
    if (segments.size() < 2)
        return std::nullopt;
    std::optional<qint64> created;
    inReadTransaction([&] {
        const QString parent = segments.mid(0, segments.size() - 1).join(QLatin1Char('/'));
        QSqlQuery &query = statement(QStringLiteral("SELECT create_time FROM documents WHERE parent = ? AND id = ?"));
        query.bindValue(0, parent);
        query.bindValue(1, segments.last());
        execute(query);
        if (query.next())
            created = query.value(0).toLongLong();
        query.finish();
    });
    return created;
}

// The counterpart of createTime() for use inside a write, where another BEGIN would fail. Gives 0
// when there is no row.
qint64 DocumentStore::createTimeOf(const QString &parent, const QString &id)
{
    QSqlQuery &query = statement(QStringLiteral("SELECT create_time FROM documents WHERE parent = ? AND id = ?"));
    query.bindValue(0, parent);
    query.bindValue(1, id);
    execute(query);
    const qint64 created = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return created;
}

// Drops all entries of the document and writes them anew, so fields that the new state no longer
// has leave nothing behind. For a deleted document it ends after the first step.
void DocumentStore::writeIndex(const QString &parent, const QString &id, const std::optional<QVariantMap> &document)
{
    QSqlQuery &clear = statement(QStringLiteral("DELETE FROM field_index WHERE parent = ? AND doc_id = ?"));
    clear.bindValue(0, parent);
    clear.bindValue(1, id);
    execute(clear);
    if (!document)
        return;
    // One reference serves the whole loop, which holds only as long as nothing in the callback
    // calls statement().
    QSqlQuery &insert =
        statement(QStringLiteral("INSERT INTO field_index (parent, doc_id, field, key) VALUES (?, ?, ?, ?)"));
    forEachIndexEntry(*document, [&](const QString &field, const QByteArray &key) {
        insert.bindValue(0, parent);
        insert.bindValue(1, id);
        insert.bindValue(2, field);
        insert.bindValue(3, key);
        execute(insert);
    });
}

QList<QueryRow> DocumentStore::query(const QueryRequest &request)
{
    const QuerySql sql = querySql(request);
    // A reader of long texts may meet documents of a megabyte: their ids come from the index alone
    // and the documents are read apart.
    if (sql.driven && request.longTextsAsUtf8)
        if (std::optional<QList<QueryRow>> rows = queryLongTexts(sql))
            return *std::move(rows);
    // Also the way out when queryLongTexts() gives nullopt; an empty list, in contrast, is a valid
    // answer and is returned above.
    return queryJoined(sql, request.longTextsAsUtf8);
}

std::optional<QList<QueryRow>> DocumentStore::queryLongTexts(const QuerySql &sql)
{
    std::optional<QList<QueryRow>> rows;
    // The ids and the documents come from separate statements; the transaction keeps a write from
    // slipping in between. The direct statements use the same connection and so take part in it.
    inReadTransaction([&] {
        rows = readLongTextQuery(m_statements->direct, sql, [this](const QString &path) { reportUnreadable(path); });
    });
    return rows;
}

// A single SELECT sees one state by itself, so no transaction is opened. All rows are copied out
// before the first is decoded, and the result can be shorter than the query's limit when documents
// are skipped.
QList<QueryRow> DocumentStore::queryJoined(const QuerySql &sql, bool longTextsAsUtf8)
{
    QSqlQuery &query = statement(sql.documentsSelect());
    bindValues(query, sql.bindings);
    execute(query);
    QList<std::pair<QString, QByteArray>> raw;
    while (query.next())
        raw.append({query.value(0).toString(), query.value(1).toByteArray()});
    query.finish();
    QList<QueryRow> rows;
    rows.reserve(raw.size());
    for (const auto &[id, text] : raw) {
        // One unreadable document must not hide the others: it is left out and named in the log.
        try {
            rows << QueryRow{id, decodeDocument(text, longTextsAsUtf8)};
        } catch (const BackendFailure &) {
            reportUnreadable(sql.parent + QLatin1Char('/') + id);
        }
    }
    return rows;
}

void DocumentStore::reportUnreadable(const QString &path)
{
    // Once per document: a listener re-runs its query on every change.
    if (m_reportedUnreadable.contains(path))
        return;
    m_reportedUnreadable.insert(path);
    core::log(QStringLiteral("⚠️ Skipped an unreadable document: ") + path);
}

// SQLite's data_version moves when another connection commits, not for commits of this one. Each
// call remembers what it saw, so a change is reported once: after 3, a reading of 4 gives true and
// the next 4 gives false. Two independent callers would therefore take changes from each other.
bool DocumentStore::changedElsewhere()
{
    QSqlQuery &query = statement(QStringLiteral("PRAGMA data_version"));
    execute(query);
    const qint64 version = query.next() ? query.value(0).toLongLong() : m_dataVersion;
    query.finish();
    // A negative m_dataVersion means that nothing has been remembered yet, which does not count as
    // a change.
    const bool changed = m_dataVersion >= 0 && version != m_dataVersion;
    m_dataVersion = version;
    return changed;
}

} // namespace backend::detail
