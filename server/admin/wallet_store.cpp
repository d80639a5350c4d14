/*
 * Keeps payment requests, wallet transactions and message deletions in one SQLite file behind a
 * named Qt connection. open must succeed before the rest is used: it makes the folder and files
 * private, then creates or upgrades the tables. A request goes in as pending through
 * addPaymentRequest, and decide later turns it into approved or rejected, an approval also writing
 * the deposit that walletStats sums. Both run inside inWriteTransaction, so that what they check
 * still holds when they write. Query failures after opening are thrown as a Failure, while open
 * reports through its error text.
 */
#include "wallet_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <fcntl.h>
#include <unistd.h>

#include "admin_replies.h"
#include "desktop/folders.h"
#include "foundation/failure.h"

using nlohmann::ordered_json;

namespace {

using admin_replies::dayMs;
using admin_replies::utf8;
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A failed statement; a full disk (SQLite's SQLITE_FULL) is told apart, as "resource-exhausted".
Failure sqlFailure(const QSqlError &error)
{
    constexpr int sqliteFull = 13;
    const bool full = error.nativeErrorCode().toInt() == sqliteFull;
    return Failure(error.text(), full ? QStringLiteral("resource-exhausted") : QString());
}

// Turns a failed query into an exception; inside inWriteTransaction that exception is what rolls
// the work back.
void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw sqlFailure(query.lastError());
}

// Reads the first column of the first row; no row, or a NULL there, gives 0. The query is finished
// at once, so that it does not keep a read open while the caller goes on to write or commit.
qint64 scalar(QSqlQuery &query)
{
    const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return value;
}

// The database file exists with mode 0600 before SQLite opens it: SQLite gives its -wal and -shm
// files the mode of the database file. Files an older server left wider are narrowed.
bool makePrivateFiles(const QString &databasePath)
{
    if (!QFile::exists(databasePath)) {
        // The mode counts only when the file is created, and the umask can only take bits away
        // from it. Without O_EXCL a file that another server creates in between is simply opened.
        const int fd = ::open(QFile::encodeName(databasePath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        // The side files come and go with SQLite's use of the database, so a missing one is
        // skipped; one whose mode cannot be set fails the open.
        const QString path = databasePath + suffix;
        if (QFile::exists(path) && !QFile::setPermissions(path, ownerOnly))
            return false;
    }
    return true;
}

bool hasRequesterColumn(QSqlDatabase &db)
{
    QSqlQuery columns(db);
    if (!columns.exec(
            QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('payment_requests') WHERE name = 'requester_uid'")))
        return false;
    return scalar(columns) > 0;
}

} // namespace

// Qt keeps connections by name for the whole process, so a random part in the name lets several
// stores exist side by side, each with its own connection.
WalletStore::WalletStore()
    : m_connection(QStringLiteral("admin-server-wallet-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

WalletStore::~WalletStore()
{
    // The connection is registered only once open has got as far as addDatabase, so a store that
    // never came that far has nothing to close.
    if (QSqlDatabase::contains(m_connection)) {
        // The handle is a temporary that is gone by the end of the statement: removeDatabase wants
        // no QSqlDatabase copy of the connection still in use.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Looks the connection up by name; false means that a closed connection is not opened here. Qt
// allows a connection to be used only in the thread that made it.
QSqlDatabase WalletStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool WalletStore::open(const QString &folder, QString *error)
{
    if (!platform::folders::ensurePrivateFolder(folder)) {
        *error = QStringLiteral("the data folder cannot be created: ") + folder;
        return false;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("admin_server.sqlite"));
    if (!makePrivateFiles(path)) {
        *error = QStringLiteral("the server database cannot be made private: ") + path;
        return false;
    }
    QSqlDatabase walletDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    walletDb.setDatabaseName(path);
    // Connect options take effect when the connection is opened, so they must be set before open.
    walletDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!walletDb.open()) {
        *error = QStringLiteral("the server database cannot be opened: ") + walletDb.lastError().text();
        return false;
    }
    // In WAL mode reads can go on while another server writes. Every CREATE has IF NOT EXISTS, so
    // the list runs again harmlessly at each start.
    for (const char *sql : {
             "PRAGMA journal_mode=WAL",
             "CREATE TABLE IF NOT EXISTS payment_requests (id TEXT PRIMARY KEY, amount REAL NOT NULL,"
             " status TEXT NOT NULL, phone_number TEXT NOT NULL, description TEXT NOT NULL,"
             " created_at TEXT NOT NULL, created_ms INTEGER NOT NULL, decided_ms INTEGER)",
             "CREATE INDEX IF NOT EXISTS payment_requests_by_time ON payment_requests (created_ms)",
             "CREATE TABLE IF NOT EXISTS wallet_transactions (id TEXT PRIMARY KEY, amount REAL NOT NULL,"
             " type TEXT NOT NULL, from_phone TEXT NOT NULL, to_phone TEXT NOT NULL, description TEXT NOT NULL,"
             " created_at TEXT NOT NULL, created_ms INTEGER NOT NULL, request_id TEXT)",
             "CREATE TABLE IF NOT EXISTS message_deletions (path TEXT NOT NULL, reason TEXT NOT NULL,"
             " deleted_ms INTEGER NOT NULL, sent_ms INTEGER)",
         }) {
        QSqlQuery query(walletDb);
        if (!query.exec(QString::fromLatin1(sql))) {
            *error = QStringLiteral("the server database cannot be prepared: ") + query.lastError().text();
            return false;
        }
        query.finish();
    }
    // Records of a server from before requests were counted per person get the column (empty in
    // their rows); another server opening at the same time may have added it first.
    if (!hasRequesterColumn(walletDb)) {
        // A table just created above takes this road too, since its CREATE statement does not name
        // requester_uid. SQLite has no "ADD COLUMN IF NOT EXISTS", so a failed ALTER counts as an
        // error only if the column is still missing afterwards.
        QSqlQuery alter(walletDb);
        if (!alter.exec(QStringLiteral("ALTER TABLE payment_requests ADD COLUMN requester_uid TEXT"))
            && !hasRequesterColumn(walletDb)) {
            *error = QStringLiteral("the server database cannot be prepared: ") + alter.lastError().text();
            return false;
        }
    }
    // This index cannot stand in the list above: it names requester_uid, which exists only from
    // here on. It serves the per-person count in addPaymentRequest, which filters on exactly these
    // two columns.
    QSqlQuery index(walletDb);
    if (!index.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS payment_requests_by_requester"
                                   " ON payment_requests (requester_uid, created_ms)"))) {
        *error = QStringLiteral("the server database cannot be prepared: ") + index.lastError().text();
        return false;
    }
    // A table made before deletions kept the message's send time gets the column (its rows: none).
    QSqlQuery columns(walletDb);
    bool hasSentTime = false;
    if (columns.exec(QStringLiteral("SELECT name FROM pragma_table_info('message_deletions')")))
        while (columns.next())
            hasSentTime = hasSentTime || columns.value(0).toString() == QLatin1String("sent_ms");
    columns.finish();
    QSqlQuery addColumn(walletDb);
    if (!hasSentTime && !addColumn.exec(QStringLiteral("ALTER TABLE message_deletions ADD COLUMN sent_ms INTEGER"))) {
        *error = QStringLiteral("the server database cannot be prepared: ") + addColumn.lastError().text();
        return false;
    }
    return true;
}

// Gives true only when work returned true and the COMMIT succeeded; false means that work declined
// and nothing was kept. work must run its queries on the database it is handed and must not start
// another transaction, as SQLite does not nest BEGIN.
bool WalletStore::inWriteTransaction(const std::function<bool(QSqlDatabase &)> &work)
{
    QSqlDatabase db = database();
    QSqlQuery begin(db);
    // IMMEDIATE: the write lock first (waiting for a busy database within the timeout). A read
    // that began a deferred transaction could not become a write once another server wrote.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw sqlFailure(begin.lastError());
    QSqlQuery end(db);
    bool committed = false;
    try {
        if (work(db)) {
            // A COMMIT that fails throws inside the try, so it is rolled back like a failure in
            // work and the connection is free for the next BEGIN.
            if (!end.exec(QStringLiteral("COMMIT")))
                throw sqlFailure(end.lastError());
            committed = true;
        }
    } catch (...) {
        // The result of the ROLLBACK is not looked at, so that the caller gets the first failure
        // and not a later one.
        end.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    if (!committed)
        end.exec(QStringLiteral("ROLLBACK"));
    return committed;
}

std::optional<QString> WalletStore::addPaymentRequest(const NewPaymentRequest &request, qint64 nowMs, int maxPerMinute)
{
    // Id128 writes the UUID as 32 hex digits without braces or dashes, and the first 20 are kept.
    // The id is the primary key, so a clash would fail the insert and not overwrite a request.
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(20);
    const bool added = inWriteTransaction([&](QSqlDatabase &db) {
        QSqlQuery recent(db);
        recent.prepare(
            QStringLiteral("SELECT COUNT(*) FROM payment_requests WHERE requester_uid = ? AND created_ms > ?"));
        recent.addBindValue(request.requesterUid);
        recent.addBindValue(nowMs - 60'000);
        exec(recent);
        // With maxPerMinute 3 and nowMs 100000, rows later than 40000 count and one at exactly
        // 40000 does not. Three such rows refuse the fourth request, whatever has been decided
        // about them since.
        if (scalar(recent) >= maxPerMinute)
            return false;
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral("INSERT INTO payment_requests (id, amount, status, phone_number, description,"
                           " created_at, created_ms, requester_uid) VALUES (?, ?, 'pending', ?, ?, ?, ?, ?)"));
        // Values are bound by position, so their order must follow the column list. The status is
        // written into the statement itself, which leaves seven values for eight columns.
        insert.addBindValue(id);
        insert.addBindValue(request.amount);
        insert.addBindValue(request.phone);
        insert.addBindValue(request.description);
        // The text is local time without an offset and is only handed back to readers; ordering
        // and time windows use created_ms.
        insert.addBindValue(QDateTime::fromMSecsSinceEpoch(nowMs).toString(Qt::ISODateWithMs));
        insert.addBindValue(nowMs);
        insert.addBindValue(request.requesterUid);
        exec(insert);
        return true;
    });
    return added ? std::optional<QString>(id) : std::nullopt;
}

qint64 WalletStore::paymentRequestCount()
{
    QSqlQuery count(database());
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM payment_requests"));
    exec(count);
    return scalar(count);
}

ordered_json WalletStore::paymentRequests(qint64 offset, int limit)
{
    QSqlQuery rows(database());
    // The id breaks ties between requests of the same millisecond, so that pages do not overlap or
    // skip rows while the table is unchanged. Limit 20 with offset 40 gives the 41st to the 60th
    // newest.
    rows.prepare(QStringLiteral("SELECT id, amount, status, phone_number, description, created_at FROM payment_requests"
                                " ORDER BY created_ms DESC, id LIMIT ? OFFSET ?"));
    rows.addBindValue(limit);
    rows.addBindValue(offset);
    exec(rows);
    // Starting from array() makes an empty table give [] and not null.
    ordered_json list = ordered_json::array();
    while (rows.next())
        list.push_back({{"id", utf8(rows.value(0).toString())},
                        {"amount", rows.value(1).toDouble()},
                        {"status", utf8(rows.value(2).toString())},
                        {"phoneNumber", utf8(rows.value(3).toString())},
                        {"description", utf8(rows.value(4).toString())},
                        {"createdAt", utf8(rows.value(5).toString())}});
    rows.finish();
    return list;
}

ordered_json WalletStore::walletTransactions()
{
    QSqlQuery rows(database());
    rows.prepare(QStringLiteral("SELECT id, amount, type, from_phone, to_phone, description, created_at"
                                " FROM wallet_transactions ORDER BY created_ms DESC, id"));
    exec(rows);
    ordered_json list = ordered_json::array();
    while (rows.next())
        list.push_back({{"id", utf8(rows.value(0).toString())},
                        {"amount", rows.value(1).toDouble()},
                        {"type", utf8(rows.value(2).toString())},
                        {"fromPhone", utf8(rows.value(3).toString())},
                        {"toPhone", utf8(rows.value(4).toString())},
                        {"description", utf8(rows.value(5).toString())},
                        {"createdAt", utf8(rows.value(6).toString())}});
    rows.finish();
    return list;
}

ordered_json WalletStore::walletStats(qint64 nowMs)
{
    QSqlQuery query(database());
    // SUM over no rows is NULL, which COALESCE turns into 0. Deposits of 100 two days ago and 50
    // an hour ago give a balance of 150, a count of 2 and a daily volume of 50.
    query.prepare(QStringLiteral("SELECT COALESCE(SUM(amount), 0), COUNT(*),"
                                 " COALESCE(SUM(CASE WHEN created_ms > ? THEN amount ELSE 0 END), 0)"
                                 " FROM wallet_transactions"));
    query.addBindValue(nowMs - dayMs);
    exec(query);
    // An aggregate without GROUP BY gives exactly one row, even for an empty table.
    query.next();
    const double balance = query.value(0).toDouble();
    const qint64 completed = query.value(1).toLongLong();
    const double daily = query.value(2).toDouble();
    query.finish();
    QSqlQuery pending(database());
    pending.prepare(QStringLiteral("SELECT COUNT(*) FROM payment_requests WHERE status = 'pending'"));
    exec(pending);
    return {{"totalBalance", balance},
            {"pendingRequests", scalar(pending)},
            {"completedTransactions", completed},
            {"dailyVolume", daily}};
}

WalletStore::Decision WalletStore::decide(const QString &id, bool approve, qint64 nowMs,
                                          const std::function<bool(double)> &amountAllowed)
{
    // The outcome leaves the lambda through this variable, because the transaction itself only
    // tells committed from not committed. It stays Decided only if the work reaches its end; a
    // failed statement throws and no decision is returned.
    Decision decision = Decision::Decided;
    inWriteTransaction([&](QSqlDatabase &db) {
        QSqlQuery find(db);
        find.prepare(
            QStringLiteral("SELECT status, amount, phone_number, description FROM payment_requests WHERE id = ?"));
        find.addBindValue(id);
        exec(find);
        if (!find.next()) {
            find.finish();
            decision = Decision::NotFound;
            return false;
        }
        const QString status = find.value(0).toString();
        const double amount = find.value(1).toDouble();
        const QString phone = find.value(2).toString();
        const QString description = find.value(3).toString();
        // The values were copied out first, since a query gives no row values after finish.
        find.finish();
        // A request is decided once: only from "pending".
        if (status != QLatin1String("pending")) {
            decision = Decision::AlreadyDecided;
            return false;
        }
        // A request stored before amounts were checked never reaches the balance.
        if (approve && !amountAllowed(amount)) {
            // The check is made for approvals only, so a request with an unacceptable amount stays
            // pending and can still be rejected.
            decision = Decision::InvalidAmount;
            return false;
        }
        QSqlQuery update(db);
        update.prepare(QStringLiteral(
            "UPDATE payment_requests SET status = ?, decided_ms = ? WHERE id = ? AND status = 'pending'"));
        update.addBindValue(approve ? QStringLiteral("approved") : QStringLiteral("rejected"));
        update.addBindValue(nowMs);
        update.addBindValue(id);
        exec(update);
        // The deposit shares the transaction with the status change, so neither is stored without
        // the other. Approving a pending request of 250 leaves it "approved" and adds one deposit
        // of 250; rejecting it adds no row.
        if (approve) {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO wallet_transactions (id, amount, type, from_phone, to_phone,"
                                          " description, created_at, created_ms, request_id)"
                                          " VALUES (?, ?, 'deposit', ?, '', ?, ?, ?, ?)"));
            insert.addBindValue(QUuid::createUuid().toString(QUuid::Id128).left(20));
            insert.addBindValue(amount);
            // A deposit is the requesting user's own top-up: its card names that user.
            insert.addBindValue(phone);
            insert.addBindValue(description);
            insert.addBindValue(QDateTime::fromMSecsSinceEpoch(nowMs).toString(Qt::ISODateWithMs));
            insert.addBindValue(nowMs);
            // The request's own id goes into request_id, which ties the deposit to what was
            // approved.
            insert.addBindValue(id);
            exec(insert);
        }
        return true;
    });
    return decision;
}

// A single INSERT is its own transaction in SQLite, so no wrapper is needed; it still waits up to
// busyTimeoutMs for another writer.
void WalletStore::recordMessageDeletion(const QString &path, const QString &reason, qint64 nowMs,
                                        std::optional<qint64> sentMs)
{
    QSqlQuery record(database());
    record.prepare(
        QStringLiteral("INSERT INTO message_deletions (path, reason, deleted_ms, sent_ms) VALUES (?, ?, ?, ?)"));
    record.addBindValue(path);
    record.addBindValue(reason);
    record.addBindValue(nowMs);
    // An empty QVariant of the number type is stored as NULL. NULL compares as true with nothing,
    // so such a deletion counts in the total but in none of the sentAfter numbers.
    record.addBindValue(sentMs ? QVariant(*sentMs) : QVariant(QMetaType::fromType<qint64>()));
    exec(record);
}

WalletStore::DeletedMessages WalletStore::deletedMessages(const QList<qint64> &sentAfterMs)
{
    DeletedMessages deleted;
    QSqlQuery total(database());
    total.prepare(QStringLiteral("SELECT COUNT(*) FROM message_deletions"));
    exec(total);
    deleted.total = scalar(total);
    for (const qint64 after : sentAfterMs) {
        // One count per time asked, appended in the order of the list, so that callers can match
        // them by index. With messages sent at 10, at 20 and at no known time, asking for 5 and 15
        // gives a total of 3 and the counts 2 and 1.
        QSqlQuery since(database());
        since.prepare(QStringLiteral("SELECT COUNT(*) FROM message_deletions WHERE sent_ms > ?"));
        since.addBindValue(after);
        exec(since);
        deleted.sentAfter << scalar(since);
    }
    return deleted;
}
