/*
 * Runs SQL on the raw SQLite handle behind a Qt connection, which is looked up by name at the
 * first use of a statement and must be open by then. A statement is prepared once and kept by its
 * SQL text; a run binds the values, steps row by row into the callback and then resets the
 * statement for the next run. The callback reads SQLite's own row, so a value is copied only when
 * textColumn() is asked for it. Failures leave as BackendFailure.
 */
#include "direct_statements.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

#include "backend/store_types.h"

namespace backend::detail {
namespace {

// The handle comes as a QVariant whose constData() is an untyped pointer, so the type name is
// compared before the cast: another driver's handle must not be read as an sqlite3*.
sqlite3 *connectionHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
            return connection;
    throw storeFailure(QStringLiteral("prepare"), QStringLiteral("the connection has no SQLite handle"), false);
}

QString errorOf(sqlite3_stmt *statement)
{
    return QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
}

// Binds as QtSql binds these kinds: text, bytes as a blob, integers.
void bindAll(sqlite3_stmt *statement, const QVariantList &bindings)
{
    // SQLite numbers parameters from 1 and the list from 0: bindings[0] goes to parameter 1.
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant &value = bindings[i];
        int result = SQLITE_MISUSE;
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, because text is gone at the end of
            // this case.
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
        // A null QVariant, a bool or a double ends here too, before anything is stepped.
        default:
            throw storeFailure(
                QStringLiteral("statement"),
                QStringLiteral("cannot bind a value of type %1").arg(QString::fromLatin1(value.typeName())), false);
        }
        if (result != SQLITE_OK)
            throw storeFailure(QStringLiteral("statement"), errorOf(statement), false);
    }
}

} // namespace

DirectStatements::DirectStatements(QString connectionName) : m_connectionName(std::move(connectionName)) {}

DirectStatements::~DirectStatements()
{
    for (sqlite3_stmt *statement : std::as_const(m_prepared))
        sqlite3_finalize(statement);
}

sqlite3_stmt *DirectStatements::prepared(const QString &sql)
{
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        sqlite3 *connection = connectionHandle(QSqlDatabase::database(m_connectionName, false));
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *statement = nullptr;
        // The persistent flag tells SQLite that the statement will be kept for long and used many
        // times.
        if (sqlite3_prepare_v3(connection, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(statement);
            throw storeFailure(QStringLiteral("prepare"), QString::fromUtf8(sqlite3_errmsg(connection)), false);
        }
        it = m_prepared.insert(sql, statement);
    }
    return *it;
}

void DirectStatements::forEachRow(const QString &sql, const QVariantList &bindings,
                                  const std::function<bool(sqlite3_stmt *)> &onRow)
{
    sqlite3_stmt *statement = prepared(sql);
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
    // Comes after the guard, so that a value that cannot be bound also leaves the statement
    // cleared.
    bindAll(statement, bindings);
    for (;;) {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_DONE)
            return;
        if (result != SQLITE_ROW) {
            // The low byte of an extended code is the primary one: SQLITE_BUSY_SNAPSHOT, 517,
            // gives 5, SQLITE_BUSY.
            throw statementFailure(errorOf(statement), result & 0xFF);
        }
        if (!onRow(statement))
            return;
    }
}

// The string owns its characters and outlives the row; a NULL column gives an empty one.
QString textColumn(sqlite3_stmt *row, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                             sqlite3_column_bytes(row, column));
}

} // namespace backend::detail
