#include "document_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "backend/credentials.h"
#include "backend/document_path.h"
#include "backend/document_values.h"
#include "foundation/log.h"
#include "backend/server_clock.h"

namespace backend::detail {
namespace {

constexpr int busyTimeoutMs = 5000;
// Where the database files cannot be watched, another process's commit is found by this poll.
constexpr int unwatchedPollMs = 100;
// The WAL file's events can come before the writer has published its commit in the WAL index:
// one more look this long after the event finds it. Our own writers also touch the database file
// once the commit is visible, an event that never comes early.
constexpr int settleMs = 100;
// The safety net while the files are watched, for a change that slipped past the watch (a
// writer that does not touch the file, a lost event): each look is a wake-up of an idle program.
std::atomic<int> watchedFallbackMs{30000};

const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS documents ("
    " parent TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, seq INTEGER NOT NULL,"
    " create_time INTEGER NOT NULL, update_time INTEGER NOT NULL, owner TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (parent, id)) WITHOUT ROWID",
    // One row per field path of each document: the order-preserving key of its value.
    "CREATE TABLE IF NOT EXISTS field_index ("
    " parent TEXT NOT NULL, doc_id TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL,"
    " PRIMARY KEY (parent, doc_id, field)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS field_order ON field_index (parent, field, key, doc_id)",
    // Newest first across collections (the administration's message pages).
    "CREATE INDEX IF NOT EXISTS documents_by_time ON documents (create_time)",
    // How many documents each collection got created in each hour (create_time / 3600000): counts
    // over many collections without reading them.
    "CREATE TABLE IF NOT EXISTS collection_counts ("
    " parent TEXT NOT NULL, hour INTEGER NOT NULL, documents INTEGER NOT NULL,"
    " PRIMARY KEY (parent, hour)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID",
    "INSERT OR IGNORE INTO meta (name, value) VALUES ('write_seq', 0)",
    "CREATE TABLE IF NOT EXISTS auth_users ("
    " uid TEXT PRIMARY KEY, phone TEXT UNIQUE, email TEXT, display_name TEXT, photo_url TEXT,"
    " email_verified INTEGER NOT NULL DEFAULT 0, disabled INTEGER NOT NULL DEFAULT 0,"
    " created_ms INTEGER NOT NULL, last_sign_in_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS auth_verifications ("
    " id TEXT PRIMARY KEY, phone TEXT NOT NULL, code_hash BLOB NOT NULL, salt BLOB NOT NULL,"
    " expires_ms INTEGER NOT NULL, failed_tries INTEGER NOT NULL DEFAULT 0, state TEXT NOT NULL,"
    " resend_token INTEGER NOT NULL, created_ms INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS auth_verifications_phone ON auth_verifications (phone, resend_token)",
    "CREATE INDEX IF NOT EXISTS auth_verifications_expiry ON auth_verifications (expires_ms)",
    // What the limits of a phone number count: codes sent to it (with their verification) and
    // wrong codes tried for it, across its verifications and every installation; kept only as
    // long as a limit looks back.
    "CREATE TABLE IF NOT EXISTS auth_phone_events ("
    " phone TEXT NOT NULL, kind TEXT NOT NULL, at_ms INTEGER NOT NULL, verification TEXT)",
    "CREATE INDEX IF NOT EXISTS auth_phone_events_by_phone ON auth_phone_events (phone, kind, at_ms)",
    "CREATE INDEX IF NOT EXISTS auth_phone_events_by_time ON auth_phone_events (at_ms)",
    "CREATE INDEX IF NOT EXISTS auth_phone_events_by_verification ON auth_phone_events (verification)",
    // One row per sign-in of an installation; only the token's hash is kept.
    "CREATE TABLE IF NOT EXISTS auth_credentials ("
    " token_hash BLOB PRIMARY KEY, uid TEXT NOT NULL, installation TEXT NOT NULL,"
    " created_ms INTEGER NOT NULL, revoked_ms INTEGER) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS auth_credentials_installation ON auth_credentials (uid, installation)",
    "CREATE TABLE IF NOT EXISTS auth_id_tokens ("
    " token_hash BLOB PRIMARY KEY, credential_hash BLOB NOT NULL, uid TEXT NOT NULL,"
    " expires_ms INTEGER NOT NULL) WITHOUT ROWID",
};

QString parentOf(const QStringList &segments) { return segments.mid(0, segments.size() - 1).join(QLatin1Char('/')); }

// The SQL condition of one filter on an index key column, and its bound values.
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

QString fieldKey(const QString &fieldPath) { return fieldPathKey(fieldPath.split(QLatin1Char('.'))); }

constexpr qint64 hourMs = 3'600'000;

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

// The SQL test of a parent column against a collection pattern ("chats/*/messages"), and its values:
// the fixed part before the first "*" as a key range, the rest as GLOB, and the segment count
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
    return QStringLiteral("%1 >= ? AND %1 < ? AND %1 GLOB ? AND length(%1) - length(replace(%1, '/', '')) = ?").arg(column);
}

} // namespace

struct DocumentStore::Statements
{
    QHash<QString, QSqlQuery> prepared;
    QHash<QString, sqlite3_stmt *> direct;

    Statements() = default;
    Statements(const Statements &) = delete;
    Statements &operator=(const Statements &) = delete;
    // Before the connection closes: a statement still open keeps SQLite from closing it.
    ~Statements()
    {
        for (sqlite3_stmt *statement : std::as_const(direct))
            sqlite3_finalize(statement);
    }
};

namespace {

sqlite3 *connectionHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
            return connection;
    throw storeFailure(QStringLiteral("prepare"), QStringLiteral("the connection has no SQLite handle"), false);
}

// Rows a walk through a collection passes before the documents it still lacks are looked up one by one.
constexpr int scanBudgetRows = 2000;

QString textColumn(sqlite3_stmt *row, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)), sqlite3_column_bytes(row, column));
}

QString errorOf(sqlite3_stmt *statement) { return QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement))); }

// Binds as QtSql binds these kinds: text, bytes as a blob, integers.
void bindAll(sqlite3_stmt *statement, const QVariantList &bindings)
{
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant &value = bindings[i];
        int result = SQLITE_MISUSE;
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            result = sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            result = sqlite3_bind_blob(statement, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong:
            result = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            break;
        default:
            throw storeFailure(QStringLiteral("statement"),
                               QStringLiteral("cannot bind a value of type %1").arg(QString::fromLatin1(value.typeName())), false);
        }
        if (result != SQLITE_OK)
            throw storeFailure(QStringLiteral("statement"), errorOf(statement), false);
    }
}

} // namespace

BackendFailure storeFailure(const QString &what, const QString &detail, bool busy)
{
    if (busy)
        return BackendFailure(QStringLiteral("unavailable"),
                              QStringLiteral("The service is currently unavailable: the store is busy (%1).").arg(what));
    return BackendFailure(QStringLiteral("internal"), QStringLiteral("The store failed (%1): %2").arg(what, detail));
}

BackendFailure closedFailure()
{
    return BackendFailure(QStringLiteral("unavailable"), QStringLiteral("The backend has been closed."));
}

DocumentStore::DocumentStore(QString filePath)
    : m_filePath(std::move(filePath)),
      m_connectionName(QStringLiteral("tolvix_backend_") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_statements(std::make_unique<Statements>())
{
}

DocumentStore::~DocumentStore()
{
    m_statements.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QSqlDatabase DocumentStore::database() const { return QSqlDatabase::database(m_connectionName, false); }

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
    for (const char *pragma : pragmas) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(pragma)))
            throw storeFailure(QStringLiteral("open"), query.lastError().text(), false);
        query.finish();
    }
    inWriteTransaction([this] { createSchema(); });
    m_open = true;
    changedElsewhere();
}

void DocumentStore::createSchema()
{
    for (const char *sql : schema) {
        QSqlQuery query(database());
        if (!query.exec(QString::fromLatin1(sql)))
            throw storeFailure(QStringLiteral("schema"), query.lastError().text(), false);
    }
    fillCountsOnce();
}

void DocumentStore::fillCountsOnce()
{
    // A store made before the counters existed gets them from its documents, once.
    QSqlQuery &filled = statement(QStringLiteral("SELECT value FROM meta WHERE name = 'collection_counts'"));
    execute(filled);
    const bool done = filled.next();
    filled.finish();
    if (done)
        return;
    for (const char *sql : {"DELETE FROM collection_counts",
                            "INSERT INTO collection_counts (parent, hour, documents)"
                            " SELECT parent, create_time / 3600000, COUNT(*) FROM documents GROUP BY 1, 2",
                            "INSERT INTO meta (name, value) VALUES ('collection_counts', 1)"}) {
        QSqlQuery query(database());
        if (!query.exec(QString::fromLatin1(sql)))
            throw storeFailure(QStringLiteral("schema"), query.lastError().text(), false);
    }
}

void DocumentStore::countCreated(const QString &parent, qint64 createMs, int change)
{
    QSqlQuery &counted = statement(QStringLiteral(
        "INSERT INTO collection_counts (parent, hour, documents) VALUES (?, ?, ?)"
        " ON CONFLICT (parent, hour) DO UPDATE SET documents = documents + excluded.documents"));
    counted.bindValue(0, parent);
    counted.bindValue(1, createMs / hourMs);
    counted.bindValue(2, change);
    execute(counted);
}

void DocumentStore::inReadTransaction(const std::function<void()> &fn)
{
    QSqlQuery &begin = statement(QStringLiteral("BEGIN"));
    execute(begin);
    begin.finish();
    try {
        fn();
    } catch (...) {
        QSqlQuery rollback(database());
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    QSqlQuery &commit = statement(QStringLiteral("COMMIT"));
    execute(commit);
    commit.finish();
}

DocumentCount DocumentStore::count(const QStringList &pattern, const QList<qint64> &createdAfterMs,
                                   const std::optional<QueryFilter> &equalTo)
{
    DocumentCount result;
    // One read transaction: every number of the answer belongs to one moment.
    inReadTransaction([&] {
        const auto sum = [&](const QString &sql, const QVariantList &bindings) {
            QSqlQuery &query = statement(sql);
            for (int i = 0; i < bindings.size(); ++i)
                query.bindValue(i, bindings[i]);
            execute(query);
            const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
            query.finish();
            return value;
        };
        QVariantList bindings;
        const QString match = parentMatch(QStringLiteral("parent"), pattern, bindings);
        if (equalTo) {
            QVariantList filtered = bindings;
            filtered << fieldKey(equalTo->field) << indexKey(equalTo->value);
            result.total = sum(QStringLiteral("SELECT COUNT(*) FROM field_index WHERE ") + match +
                                   QStringLiteral(" AND field = ? AND key = ?"),
                               filtered);
        } else {
            result.total = sum(QStringLiteral("SELECT COALESCE(SUM(documents), 0) FROM collection_counts WHERE ") + match,
                               bindings);
        }
        for (const qint64 after : createdAfterMs) {
            // Whole hours after the time from the counters; the part of the hour it falls in from
            // the documents' time index.
            const qint64 firstWholeHour = after / hourMs + 1;
            QVariantList hours = bindings;
            hours << firstWholeHour;
            qint64 counted = sum(QStringLiteral("SELECT COALESCE(SUM(documents), 0) FROM collection_counts WHERE ") + match +
                                     QStringLiteral(" AND hour >= ?"),
                                 hours);
            QVariantList edge{after, firstWholeHour * hourMs};
            edge << bindings;
            counted += sum(QStringLiteral("SELECT COUNT(*) FROM documents INDEXED BY documents_by_time"
                                          " WHERE create_time > ? AND create_time < ? AND ") + match,
                           edge);
            result.createdAfter << counted;
        }
    });
    return result;
}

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

sqlite3_stmt *DocumentStore::directStatement(const QString &sql)
{
    auto it = m_statements->direct.find(sql);
    if (it == m_statements->direct.end()) {
        sqlite3 *connection = connectionHandle(database());
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v3(connection, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &prepared,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            throw storeFailure(QStringLiteral("prepare"), QString::fromUtf8(sqlite3_errmsg(connection)), false);
        }
        it = m_statements->direct.insert(sql, prepared);
    }
    return *it;
}

void DocumentStore::forEachRow(const QString &sql, const QVariantList &bindings,
                               const std::function<bool(sqlite3_stmt *)> &onRow)
{
    sqlite3_stmt *statement = directStatement(sql);
    // Reset at once, as finish() for QSqlQuery: a statement left open holds its snapshot.
    struct Reset
    {
        sqlite3_stmt *statement;
        ~Reset()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement};
    bindAll(statement, bindings);
    for (;;) {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_DONE)
            return;
        if (result != SQLITE_ROW) {
            const int primary = result & 0xFF;
            throw storeFailure(QStringLiteral("statement"), errorOf(statement),
                               primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
        }
        if (!onRow(statement))
            return;
    }
}

void DocumentStore::execute(QSqlQuery &query)
{
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        const QString code = error.nativeErrorCode();
        throw storeFailure(QStringLiteral("statement"), error.text(),
                           code == QLatin1String("5") || code == QLatin1String("6"));
    }
}

void DocumentStore::inWriteTransaction(const std::function<void()> &fn)
{
    QSqlQuery &begin = statement(QStringLiteral("BEGIN IMMEDIATE"));
    execute(begin);
    begin.finish();
    try {
        fn();
        QSqlQuery &commit = statement(QStringLiteral("COMMIT"));
        execute(commit);
        commit.finish();
    } catch (...) {
        QSqlQuery rollback(database());
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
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

qint64 DocumentStore::nextSequence()
{
    QSqlQuery &bump = statement(QStringLiteral("UPDATE meta SET value = value + 1 WHERE name = 'write_seq'"));
    execute(bump);
    return currentSequence();
}

StoredDocument DocumentStore::readRow(const QString &parent, const QString &id)
{
    QSqlQuery &query = statement(QStringLiteral("SELECT CAST(data AS BLOB), seq, owner FROM documents WHERE parent = ? AND id = ?"));
    query.bindValue(0, parent);
    query.bindValue(1, id);
    execute(query);
    StoredDocument document;
    if (query.next()) {
        document.exists = true;
        const QByteArray text = query.value(0).toByteArray();
        document.seq = query.value(1).toLongLong();
        document.owner = query.value(2).toString();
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
                if (failure.code() != QLatin1String("data-loss"))
                    throw;
                read.failure = failure;
            }
            reads << read;
        }
    });
    return reads;
}

WriteOutcome DocumentStore::write(const WriteRequest &request)
{
    const QString parent = parentOf(request.segments);
    const QString id = request.segments.last();
    WriteOutcome outcome;
    outcome.read.segments = request.segments;

    inWriteTransaction([&] {
        // Read once the write holds the file: the time the rules judge and the markers record.
        const qint64 nowMs = backend::serverNowMs();
        const Timestamp serverTime(nowMs);
        const StoredDocument before = readRow(parent, id);
        const QString &owner = before.owner;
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
        case WriteMode::Delete:
            break;
        }

        Caller caller = request.caller;
        if (caller.uid) {
            const QString uid = *caller.uid;
            caller.isActiveAdmin = [this, uid] {
                const StoredDocument admin = readRow(QStringLiteral("admins"), uid);
                const QVariant active = admin.data.value(QStringLiteral("isActive"));
                return admin.exists && active.metaType().id() == QMetaType::Bool && active.toBool();
            };
        }
        if (request.precondition)
            request.precondition(StoredState{beforeData, owner}, nowMs);
        checkWrite(caller, request.segments, StoredState{beforeData, owner}, after, nowMs);
        afterWrite(*this, caller, request.segments, StoredState{beforeData, owner}, after, nowMs);
        // What the trusted side keeps of it, after the rules judged what the caller asked.
        if (after)
            if (std::optional<QVariantMap> trimmed = trimmedAfterWrite(request.segments, *after))
                after = std::move(trimmed);
        if (parent == QLatin1String("qr_sessions"))
            trimStaleRequests(id, nowMs);
        if (!before.exists && !after) {
            outcome.read.globalSeq = currentSequence();
            return; // deleting a missing document changes nothing
        }

        const qint64 sequence = storeDocument(parent, id, before.exists, after, request.caller.installationId, nowMs);
        outcome.changed = true;
        outcome.read.globalSeq = sequence;
        outcome.read.document = StoredDocument{after.has_value(), after.value_or(QVariantMap()), sequence, owner};
        if (!before.exists)
            outcome.read.document.owner = request.caller.installationId;
    });
    return outcome;
}

qint64 DocumentStore::storeDocument(const QString &parent, const QString &id, bool existed,
                                    const std::optional<QVariantMap> &document, const QString &installation, qint64 nowMs)
{
    const QByteArray encoded = document ? encodeDocument(*document) : QByteArray();
    const qint64 sequence = nextSequence();
    if (!existed)
        countCreated(parent, nowMs, 1);
    else if (!document)
        countCreated(parent, createTimeOf(parent, id), -1);
    if (document) {
        QSqlQuery &upsert = statement(QStringLiteral(
            "INSERT INTO documents (parent, id, data, seq, create_time, update_time, owner)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)"
            " ON CONFLICT (parent, id) DO UPDATE SET data = excluded.data, seq = excluded.seq,"
            " update_time = excluded.update_time"));
        upsert.bindValue(0, parent);
        upsert.bindValue(1, id);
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

void DocumentStore::trimStaleRequests(const QString &except, qint64 nowMs)
{
    const QString parent = QStringLiteral("qr_sessions");
    QSqlQuery &approved = statement(QStringLiteral("SELECT DISTINCT doc_id FROM field_index WHERE parent = ? AND field IN (?, ?)"));
    approved.bindValue(0, parent);
    approved.bindValue(1, fieldKey(QStringLiteral("userData")));
    approved.bindValue(2, fieldKey(QStringLiteral("approvedBy")));
    execute(approved);
    QStringList ids;
    while (approved.next())
        ids << approved.value(0).toString();
    approved.finish();
    for (const QString &id : std::as_const(ids)) {
        if (id == except)
            continue;
        StoredDocument stored;
        try {
            stored = readRow(parent, id);
        } catch (const BackendFailure &failure) {
            if (failure.code() != QLatin1String("data-loss"))
                throw;
            continue; // an unreadable request is left as it lies
        }
        if (!stored.exists)
            continue;
        if (std::optional<QVariantMap> trimmed = trimmedWhenStale({parent, id}, stored.data, nowMs))
            storeDocument(parent, id, true, trimmed, stored.owner, nowMs);
    }
}

QList<NewestRow> DocumentStore::newest(const QStringList &pattern, const std::optional<QueryFilter> &equalTo,
                                      qint64 offset, int limit)
{
    QVariantList bindings;
    QString sql = QStringLiteral("SELECT parent, id, create_time, CAST(data AS BLOB) FROM documents AS d INDEXED BY documents_by_time WHERE ") +
                  parentMatch(QStringLiteral("d.parent"), pattern, bindings);
    if (equalTo) {
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM field_index AS f WHERE f.parent = d.parent AND f.doc_id = d.id"
                              " AND f.field = ? AND f.key = ?)");
        bindings << fieldKey(equalTo->field) << indexKey(equalTo->value);
    }
    sql += QStringLiteral(" ORDER BY d.create_time DESC, d.parent, d.id LIMIT ? OFFSET ?");
    bindings << limit << offset;
    QSqlQuery &query = statement(sql);
    for (int i = 0; i < bindings.size(); ++i)
        query.bindValue(i, bindings[i]);
    execute(query);
    QList<std::pair<NewestRow, QByteArray>> raw;
    while (query.next()) {
        NewestRow row;
        row.segments = query.value(0).toString().split(u'/') << query.value(1).toString();
        row.createTimeMs = query.value(2).toLongLong();
        raw.append({row, query.value(3).toByteArray()});
    }
    query.finish();
    QList<NewestRow> rows;
    rows.reserve(raw.size());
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

void DocumentStore::writeIndex(const QString &parent, const QString &id, const std::optional<QVariantMap> &document)
{
    QSqlQuery &clear = statement(QStringLiteral("DELETE FROM field_index WHERE parent = ? AND doc_id = ?"));
    clear.bindValue(0, parent);
    clear.bindValue(1, id);
    execute(clear);
    if (!document)
        return;
    QSqlQuery &insert = statement(QStringLiteral("INSERT INTO field_index (parent, doc_id, field, key) VALUES (?, ?, ?, ?)"));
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
    const QString parent = request.collection.join(QLatin1Char('/'));

    // The hosted database orders by an inequality filter's field when no order is given.
    QList<QueryOrder> orders = request.orders;
    if (orders.isEmpty()) {
        for (const QueryFilter &filter : request.filters) {
            if (filter.op != Op::Equal) {
                orders << QueryOrder{filter.field, false};
                break;
            }
        }
    }
    // The index row that drives the scan: the first order, else the first equality filter.
    QString driverField;
    if (!orders.isEmpty()) {
        driverField = orders.first().field;
    } else {
        for (const QueryFilter &filter : request.filters)
            if (filter.op == Op::Equal) {
                driverField = filter.field;
                break;
            }
    }

    QString sql;
    QVariantList bindings;
    QStringList conditions;
    QString docParent = QStringLiteral("d.parent"), docId = QStringLiteral("d.id");
    QStringList orderAliases;
    const bool driven = !driverField.isEmpty();
    if (driven) {
        docParent = QStringLiteral("o0.parent");
        docId = QStringLiteral("o0.doc_id");
        orderAliases << QStringLiteral("o0");
        for (int i = 1; i < orders.size(); ++i) {
            const QString alias = QStringLiteral("o%1").arg(i);
            sql += QStringLiteral(" JOIN field_index %1 ON %1.parent = o0.parent AND %1.doc_id = o0.doc_id AND %1.field = ?").arg(alias);
            bindings << fieldKey(orders[i].field);
            orderAliases << alias;
        }
        conditions << QStringLiteral("o0.parent = ?") << QStringLiteral("o0.field = ?");
        bindings << parent << fieldKey(driverField);
    } else {
        conditions << QStringLiteral("d.parent = ?");
        bindings << parent;
    }

    int subquery = 0;
    for (const QueryFilter &filter : request.filters) {
        int orderIndex = -1;
        for (int i = 0; i < orders.size(); ++i)
            if (orders[i].field == filter.field) {
                orderIndex = i;
                break;
            }
        if (orderIndex < 0 && filter.field == driverField)
            orderIndex = 0;
        if (orderIndex >= 0) {
            conditions << condition(orderAliases[orderIndex] + QStringLiteral(".key"), filter, bindings);
            continue;
        }
        const QString alias = QStringLiteral("f%1").arg(subquery++);
        QVariantList inner;
        inner << fieldKey(filter.field);
        const QString test = condition(alias + QStringLiteral(".key"), filter, inner);
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM field_index %1 WHERE %1.parent = %2 AND %1.doc_id = %3 AND %1.field = ? AND %4)")
                          .arg(alias, docParent, docId, test);
        bindings << inner;
    }
    sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));

    QStringList orderTerms;
    for (int i = 0; i < orders.size(); ++i)
        orderTerms << orderAliases[i] + QStringLiteral(".key") + (orders[i].descending ? QStringLiteral(" DESC") : QString());
    const bool lastDescending = !orders.isEmpty() && orders.last().descending;
    orderTerms << docId + (lastDescending ? QStringLiteral(" DESC") : QString());
    sql += QStringLiteral(" ORDER BY ") + orderTerms.join(QStringLiteral(", "));
    if (request.limit) {
        sql += QStringLiteral(" LIMIT ?");
        bindings << *request.limit;
    }

    // A reader of long texts may meet documents of a megabyte: their ids come from the index alone
    // and the documents are read apart (readInOrder).
    if (driven && request.longTextsAsUtf8) {
        std::optional<QList<QueryRow>> rows;
        inReadTransaction([&] {
            QStringList ids;
            forEachRow(QStringLiteral("SELECT o0.doc_id FROM field_index o0") + sql, bindings, [&](sqlite3_stmt *row) {
                ids << textColumn(row, 0);
                return true;
            });
            rows = readInOrder(parent, ids, request.longTextsAsUtf8);
        });
        if (rows)
            return *std::move(rows);
    }

    sql.prepend(driven ? QStringLiteral("SELECT d.id, CAST(d.data AS BLOB) FROM field_index o0 JOIN documents d ON d.parent = o0.parent AND d.id = o0.doc_id")
                       : QStringLiteral("SELECT d.id, CAST(d.data AS BLOB) FROM documents d"));
    QList<QueryRow> rows;
    // One unreadable document must not hide the others: it is left out and named in the log.
    const auto addRow = [&](const QString &id, const QByteArray &text) {
        try {
            rows << QueryRow{id, decodeDocument(text, request.longTextsAsUtf8)};
        } catch (const BackendFailure &) {
            reportUnreadable(parent + QLatin1Char('/') + id);
        }
    };
    QSqlQuery &query = statement(sql);
    for (int i = 0; i < bindings.size(); ++i)
        query.bindValue(i, bindings[i]);
    execute(query);
    QList<std::pair<QString, QByteArray>> raw;
    while (query.next())
        raw.append({query.value(0).toString(), query.value(1).toByteArray()});
    query.finish();
    rows.reserve(raw.size());
    for (const auto &[id, text] : raw)
        addRow(id, text);
    return rows;
}

std::optional<QList<QueryRow>> DocumentStore::readInOrder(const QString &parent, const QStringList &ids, bool longTextsAsUtf8)
{
    QHash<QString, std::optional<QVariantMap>> read; // none: unreadable (left out, logged once)
    const auto take = [&](const QString &id, sqlite3_stmt *row, int column) {
        const char *data = static_cast<const char *>(sqlite3_column_blob(row, column));
        const int size = data ? sqlite3_column_bytes(row, column) : 0;
        try {
            read.insert(id, decodeDocument(QByteArray::fromRawData(data ? data : "", size), longTextsAsUtf8));
        } catch (const BackendFailure &) {
            reportUnreadable(parent + QLatin1Char('/') + id);
            read.insert(id, std::nullopt);
        }
    };
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    if (!wanted.isEmpty()) {
        // SQLite compares a key with every cell its search passes, and a cell of a megabyte document
        // is first copied whole (every page of it) for that: fifty lookups in a chat of long messages
        // took hundreds of milliseconds. One search to the first wanted id, then a walk forward with
        // no end bound (whose test would copy each cell again) reads the wanted ones where they lie.
        QByteArray first;
        for (const QString &id : wanted)
            if (const QByteArray utf8 = id.toUtf8(); first.isNull() || utf8 < first)
                first = utf8;
        const QByteArray wantedJson = QJsonDocument(QJsonArray::fromStringList(QStringList(wanted.cbegin(), wanted.cend())))
                                          .toJson(QJsonDocument::Compact);
        int passed = 0;
        forEachRow(QStringLiteral("SELECT parent, id, CASE WHEN id IN (SELECT value FROM json_each(?)) THEN CAST(data AS BLOB) END"
                                  " FROM documents WHERE (parent, id) >= (?, ?) ORDER BY parent, id"),
                   {QString::fromUtf8(wantedJson), parent, QString::fromUtf8(first)}, [&](sqlite3_stmt *row) {
                       if (textColumn(row, 0) != parent)
                           return false;
                       if (sqlite3_column_type(row, 2) != SQLITE_NULL)
                           take(textColumn(row, 1), row, 2);
                       // A large collection of which few are wanted: the rest are looked up one by one.
                       return read.size() < wanted.size() && ++passed < scanBudgetRows;
                   });
    }
    for (const QString &id : wanted) {
        if (read.contains(id))
            continue;
        bool found = false;
        forEachRow(QStringLiteral("SELECT CAST(data AS BLOB) FROM documents WHERE parent = ? AND id = ?"), {parent, id},
                   [&](sqlite3_stmt *row) {
                       found = true;
                       take(id, row, 0);
                       return false;
                   });
        if (!found)
            return std::nullopt; // an index entry without its document: the joined read decides
    }
    QList<QueryRow> rows;
    rows.reserve(ids.size());
    for (const QString &id : ids)
        if (const std::optional<QVariantMap> &data = read.value(id))
            rows << QueryRow{id, *data};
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

bool DocumentStore::changedElsewhere()
{
    QSqlQuery &query = statement(QStringLiteral("PRAGMA data_version"));
    execute(query);
    const qint64 version = query.next() ? query.value(0).toLongLong() : m_dataVersion;
    query.finish();
    const bool changed = m_dataVersion >= 0 && version != m_dataVersion;
    m_dataVersion = version;
    return changed;
}

StoreThread::StoreThread(QString filePath)
    : m_filePath(filePath), m_store(std::make_unique<DocumentStore>(std::move(filePath)))
{
    m_thread.setObjectName(QStringLiteral("tolvix-backend-store"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, [this] {
        m_pollTimer = new QTimer(m_worker);
        QObject::connect(m_pollTimer, &QTimer::timeout, m_worker, [this] { poll(); });
        m_settleTimer = new QTimer(m_worker);
        m_settleTimer->setSingleShot(true);
        m_settleTimer->setInterval(settleMs);
        QObject::connect(m_settleTimer, &QTimer::timeout, m_worker, [this] { poll(); });
    }, Qt::QueuedConnection);
}

int StoreThread::fallbackPollMs() { return watchedFallbackMs.load(); }
void StoreThread::setFallbackPollMs(int ms) { watchedFallbackMs.store(ms); }

StoreThread::~StoreThread() { shutdown(); }

void StoreThread::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_worker, std::move(task), Qt::QueuedConnection);
}

void StoreThread::setPolling(bool active)
{
    if (m_stopped)
        return;
    post([this, active] {
        if (active)
            startWatching();
        else
            stopWatching();
    });
}

void StoreThread::startWatching()
{
    if (!m_watch) {
        m_watch = new QFileSystemWatcher(m_worker);
        // The WAL file takes other processes' commits; the database file takes checkpoints and
        // the touch that follows each commit; the folder tells when either file is made again.
        QObject::connect(m_watch, &QFileSystemWatcher::fileChanged, m_worker, [this] { onFileEvent(); });
        QObject::connect(m_watch, &QFileSystemWatcher::directoryChanged, m_worker, [this] {
            watchExistingFiles();
            onFileEvent();
        });
        watchExistingFiles();
    }
    const bool watched = m_watch->files().contains(m_filePath);
    m_pollTimer->setInterval(watched ? watchedFallbackMs.load() : unwatchedPollMs);
    if (!m_pollTimer->isActive())
        m_pollTimer->start();
}

void StoreThread::stopWatching()
{
    // Nobody listens: no wake-ups at all, not even for this process's own writes.
    delete std::exchange(m_watch, nullptr);
    m_pollTimer->stop();
    m_settleTimer->stop();
}

void StoreThread::watchExistingFiles()
{
    QStringList wanted;
    const QFileInfo database(m_filePath);
    for (const QString &path : {database.absolutePath(), m_filePath, m_filePath + QStringLiteral("-wal")})
        if (QFileInfo::exists(path) && !m_watch->files().contains(path) && !m_watch->directories().contains(path))
            wanted << path;
    if (!wanted.isEmpty())
        m_watch->addPaths(wanted);
    // A watch that could not be set (no such file yet, no file watching here) falls back to the
    // fast poll until the folder says the file exists.
    if (m_pollTimer->isActive())
        m_pollTimer->setInterval(m_watch->files().contains(m_filePath) ? watchedFallbackMs.load() : unwatchedPollMs);
}

void StoreThread::onFileEvent()
{
    poll();
    if (!m_settleTimer->isActive())
        m_settleTimer->start();
}

void StoreThread::poll()
{
    if (!m_store->isOpen())
        return;
    bool changed = false;
    try {
        changed = m_store->changedElsewhere();
        m_pollFailing = false;
    } catch (const BackendFailure &failure) {
        // A busy moment; the next poll looks again. Said once per streak, not ten times a second.
        if (!std::exchange(m_pollFailing, true))
            core::log(QStringLiteral("⚠️ Backend change poll failed: ") + failure.toString());
        // The change that woke the watch must not wait for the slow fallback.
        if (m_watch && !m_settleTimer->isActive())
            m_settleTimer->start();
        return;
    }
    if (changed)
        QMetaObject::invokeMethod(this, [this] {
            if (onExternalChange)
                onExternalChange();
        }, Qt::QueuedConnection);
}

void StoreThread::shutdown()
{
    if (m_stopped)
        return;
    m_stopped = true;
    // Every job already given runs first; then the store closes on its own thread.
    QMetaObject::invokeMethod(m_worker, [this] {
        if (m_pollTimer)
            stopWatching();
        m_store.reset();
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace backend::detail
