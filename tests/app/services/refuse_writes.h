#pragma once
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Makes the backend's store refuse every new document of a collection, as a full disk or a
// refusing server would: a trigger in the store file, added through a connection of its own.
inline bool refuseWritesTo(const QString &backendDir, const QString &collection)
{
    QString file;
    for (const QFileInfo &entry : QDir(backendDir).entryInfoList(QDir::Files)) {
        const QString name = entry.fileName();
        if (!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm"))
            && !name.endsWith(QLatin1String(".lock")))
            file = entry.absoluteFilePath();
    }
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refusing"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            done = query.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON documents WHEN NEW.parent = '%1'"
                                             " BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                  .arg(collection));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refusing"));
    return done;
}
