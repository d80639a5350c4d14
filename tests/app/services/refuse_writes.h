#pragma once
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Makes the backend's store refuse every new document of a collection, as a full disk or a
// refusing server would: a trigger in the store file, added through a connection of its own.
inline bool refuseWritesTo(const QString &backendDir, const QString &collection)
{
    // The store's own file: the folder also holds the SMS outbox and the store's side files.
    const QString file = QDir(backendDir).filePath(QStringLiteral("backend.sqlite"));
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refusing"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            done =
                query.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON documents WHEN NEW.parent = '%1'"
                                          " BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                               .arg(collection));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refusing"));
    return done;
}
