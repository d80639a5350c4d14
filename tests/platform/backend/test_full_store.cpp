// The store on a full disk: a write it cannot make fails as "resource-exhausted" with SQLite's
// cause, and leaves nothing of itself behind.
#include <QSqlQuery>
#include <QtTest>

#include "await_task.h"
#include "backend/backend_failure.h"
#include "backend/database.h"
#include "backend/document_store.h"
#include "backend/store_thread.h"
#include "backend_test_fixture.h"

using namespace backend;
using test_support::awaitTask;

class TestFullStore : public QObject
{
    Q_OBJECT

private slots:
    void aWriteOnAFullDiskIsResourceExhausted()
    {
        BackendTestFixture fixture;
        // A store thread and operator's client of this test's own, so that its connection can be
        // told to grow the file no further: SQLite then fails a write as on a full disk.
        auto store = std::make_shared<detail::StoreThread>(fixture.backend->databaseFile());
        const bool limited = store
                                 ->run<bool>([](detail::DocumentStore &documents) {
                                     documents.open();
                                     QSqlQuery pages(documents.database());
                                     if (!pages.exec("PRAGMA page_count") || !pages.next())
                                         return false;
                                     const int count = pages.value(0).toInt();
                                     pages.finish();
                                     return pages.exec(QString("PRAGMA max_page_count = %1").arg(count + 4));
                                 })
                                 .result();
        QVERIFY(limited);
        auto hub = std::make_shared<detail::SnapshotHub>(store);
        auto console = [] {
            detail::Caller caller;
            caller.trusted = true;
            caller.installationId = QStringLiteral("this-installation");
            return caller;
        };
        auto database = std::make_shared<detail::Database>(store, hub, console, true);

        QString code;
        QString message;
        int written = 0;
        const QString text(3000, 'x');
        for (; written < 1000 && code.isEmpty(); ++written) {
            const DocumentReference ref = fixture.backend->console().doc(QString("things/t%1").arg(written));
            try {
                awaitTask(detail::Database::write(database, ref, detail::WriteMode::Set, {{"text", text}}));
            } catch (const BackendFailure &failure) {
                code = failure.code();
                message = failure.message();
            }
        }
        QCOMPARE(code, QString("resource-exhausted"));
        QVERIFY2(message.contains("full"), qPrintable(message));
        // The write that failed left nothing; the ones before it are whole.
        const int failedAt = written - 1;
        QVERIFY(failedAt > 0);
        QVERIFY(!awaitTask(fixture.backend->console().doc(QString("things/t%1").arg(failedAt)).get()).exists());
        QCOMPARE(awaitTask(fixture.backend->console().doc("things/t0").get()).get("text").toString(), text);
        store->shutdown();
    }
};

QTEST_GUILESS_MAIN(TestFullStore)
#include "test_full_store.moc"
