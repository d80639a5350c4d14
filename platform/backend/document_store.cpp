#include "document_store.h"

#include <QHash>
#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

#include "credentials.h"
#include "document_path.h"
#include "document_values.h"
#include "foundation/log.h"
#include "server_clock.h"

namespace backend::detail {
namespace {

constexpr int busyTimeoutMs = 5000;
constexpr int pollIntervalMs = 100;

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

} // namespace

struct DocumentStore::Statements
{
    QHash<QString, QSqlQuery> prepared;
};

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
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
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

StoredDocument DocumentStore::readRow(const QString &parent, const QString &id, QString *owner)
{
    QSqlQuery &query = statement(QStringLiteral("SELECT data, seq, owner FROM documents WHERE parent = ? AND id = ?"));
    query.bindValue(0, parent);
    query.bindValue(1, id);
    execute(query);
    StoredDocument document;
    if (query.next()) {
        document.exists = true;
        const QByteArray text = query.value(0).toByteArray();
        document.seq = query.value(1).toLongLong();
        if (owner)
            *owner = query.value(2).toString();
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
    // One read transaction, so the documents and the sequence number belong to one moment.
    QSqlQuery &begin = statement(QStringLiteral("BEGIN"));
    execute(begin);
    begin.finish();
    QList<DocumentRead> reads;
    try {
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
    } catch (...) {
        QSqlQuery rollback(database());
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    QSqlQuery &commit = statement(QStringLiteral("COMMIT"));
    execute(commit);
    commit.finish();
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
        QString owner;
        const StoredDocument before = readRow(parent, id, &owner);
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
        if (!before.exists && !after) {
            outcome.read.globalSeq = currentSequence();
            return; // deleting a missing document changes nothing
        }

        const QByteArray encoded = after ? encodeDocument(*after) : QByteArray();
        const qint64 sequence = nextSequence();
        if (after) {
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
            upsert.bindValue(6, request.caller.installationId);
            execute(upsert);
        } else {
            QSqlQuery &remove = statement(QStringLiteral("DELETE FROM documents WHERE parent = ? AND id = ?"));
            remove.bindValue(0, parent);
            remove.bindValue(1, id);
            execute(remove);
        }
        writeIndex(parent, id, after);

        outcome.changed = true;
        outcome.read.globalSeq = sequence;
        outcome.read.document = StoredDocument{after.has_value(), after.value_or(QVariantMap()), sequence};
    });
    return outcome;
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
    if (!driverField.isEmpty()) {
        sql = QStringLiteral("SELECT d.id, d.data FROM field_index o0 JOIN documents d ON d.parent = o0.parent AND d.id = o0.doc_id");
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
        sql = QStringLiteral("SELECT d.id, d.data FROM documents d");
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

    QSqlQuery &query = statement(sql);
    for (int i = 0; i < bindings.size(); ++i)
        query.bindValue(i, bindings[i]);
    execute(query);
    QList<std::pair<QString, QByteArray>> raw;
    while (query.next())
        raw.append({query.value(0).toString(), query.value(1).toByteArray()});
    query.finish();

    QList<QueryRow> rows;
    rows.reserve(raw.size());
    for (const auto &[id, text] : raw)
        rows << QueryRow{id, decodeDocument(text)};
    return rows;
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

StoreThread::StoreThread(QString filePath) : m_store(std::make_unique<DocumentStore>(std::move(filePath)))
{
    m_thread.setObjectName(QStringLiteral("tolvix-backend-store"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, [this] {
        m_pollTimer = new QTimer(m_worker);
        m_pollTimer->setInterval(pollIntervalMs);
        QObject::connect(m_pollTimer, &QTimer::timeout, m_worker, [this] { poll(); });
    }, Qt::QueuedConnection);
}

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
        if (active && !m_pollTimer->isActive())
            m_pollTimer->start();
        else if (!active)
            m_pollTimer->stop();
    });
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
            m_pollTimer->stop();
        m_store.reset();
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

} // namespace backend::detail
