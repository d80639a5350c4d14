#pragma once
#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>

struct sqlite3_stmt;

// Reads through SQLite's own interface, for rows whose values are used where SQLite keeps them: a
// document of a megabyte is not copied out before it is decoded.
namespace backend::detail {

// The statements of one connection, each prepared once. They are finalized when this goes, which
// must be before the connection closes: a statement still open keeps SQLite from closing it.
class DirectStatements
{
public:
    explicit DirectStatements(QString connectionName);
    ~DirectStatements();
    DirectStatements(const DirectStatements &) = delete;
    DirectStatements &operator=(const DirectStatements &) = delete;

    // Runs sql with its bound values and gives each row to onRow while it is the current one, until
    // onRow returns false; the statement is reset afterwards, also when onRow throws. Throws
    // BackendFailure, "unavailable" while the file is locked.
    void forEachRow(const QString &sql, const QVariantList &bindings, const std::function<bool(sqlite3_stmt *)> &onRow);

private:
    sqlite3_stmt *prepared(const QString &sql);

    QString m_connectionName;
    QHash<QString, sqlite3_stmt *> m_prepared;
};

// A text column of the current row.
QString textColumn(sqlite3_stmt *row, int column);

} // namespace backend::detail
