/*
 * Takes SQLite's write lock on a connection of its own with BEGIN IMMEDIATE, which locks before
 * anything is written; release() rolls the empty transaction back and may be called again.
 */
#include "store_write_lock.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

StoreWriteLock::StoreWriteLock(const QString &databaseFile)
    : m_connection(QStringLiteral("write-lock-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(databaseFile);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open()) {
        QSqlQuery begin(db);
        m_held = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
}

StoreWriteLock::~StoreWriteLock()
{
    release();
    QSqlDatabase::removeDatabase(m_connection);
}

void StoreWriteLock::release()
{
    {
        // The inner block ends the handle and query before the destructor calls removeDatabase,
        // which warns about connections still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (m_held && db.isOpen()) {
            QSqlQuery rollback(db);
            rollback.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    m_held = false;
}
