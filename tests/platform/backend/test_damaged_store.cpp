// Documents the store holds but no write could have made (nested too deep, too large, not JSON),
// and names no store can keep: written straight into the SQLite file of a real store in a
// temporary folder, as a damaged file or another program would leave them.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "await_task.h"
#include "backend_test_fixture.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

const QString dataLoss = "[cloud_firestore/data-loss] A stored document could not be read.";

QByteArray nested(int levels)
{
    return "{\"a\":" + QByteArray("{\"b\":").repeated(levels - 1) + "1" + QByteArray("}").repeated(levels);
}

} // namespace

class TestDamagedStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> f;
    Firestore &db() { return f->backend->console(); } // the store itself, apart from the access rules

    void storeRaw(const QString &parent, const QString &id, const QByteArray &text)
    {
        QVERIFY(f->backend->storeRawDocument(parent, id, text));
    }

private slots:
    void init() { f = std::make_unique<BackendTestFixture>(); }
    void cleanup() { f.reset(); }

    // Too deep (the recursive reader overflowed the stack), too large (a 50 MB field was read and
    // passed on), or not JSON: a get of it reads as lost data, a query leaves it out and names it
    // in the log once, and the store goes on serving.
    void unreadableDocumentsFailAsDataLoss_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("10000 levels deep") << nested(10000);
        QTest::newRow("23 levels deep") << nested(23);
        QTest::newRow("over 1 MiB") << "{\"bio\":\"" + QByteArray(1024 * 1024, 'x') + "\"}";
        QTest::newRow("not JSON") << QByteArray("{\"a\":");
    }
    void unreadableDocumentsFailAsDataLoss()
    {
        QFETCH(QByteArray, text);
        for (const char *id : {"t0", "t1", "t2"})
            awaitTask(db().doc(QString("things/") + id).set(QVariantMap{{"a", 1}}));
        storeRaw("things", "t1", text);
        QCOMPARE(failureOf(db().doc("things/t1").get()), dataLoss);
        for (int round = 0; round < 2; ++round) {
            QStringList ids;
            for (const DocumentSnapshot &document : awaitTask(db().collection("things").orderBy("a").get()).docs())
                ids << document.id();
            QCOMPARE(ids, (QStringList{"t0", "t2"}));
        }
        QCOMPARE(f->log.startingWith("⚠️ Skipped"),
                 QStringList{"⚠️ Skipped an unreadable document: things/t1"});
        // The deepest document a write may make still reads back.
        storeRaw("things", "t1", nested(21));
        QVERIFY(awaitTask(db().doc("things/t1").get()).exists());
    }

    // The lists' own queries (filters, order, limit) over a collection with one unreadable
    // document: the readable rows come, in order.
    void listQueriesLeaveOutTheUnreadable_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QByteArray>("text");
        const QByteArray deep = "{\"a\":" + QByteArray("[").repeated(100) + QByteArray("]").repeated(100) + "}";
        const QByteArray large = "{\"a\":\"" + QByteArray(1024 * 1024 + 1, 'x') + "\"}";
        // "chat as UTF-8": the chat screen's own read, which takes long texts as UTF-8.
        for (const char *list : {"chat", "chat as UTF-8", "users", "user_sessions"}) {
            QTest::addRow("%s, nested too deep", list) << QString(list) << deep;
            QTest::addRow("%s, over 1 MiB", list) << QString(list) << large;
            QTest::addRow("%s, not JSON", list) << QString(list) << QByteArray("\xff\xfe{");
        }
    }
    void listQueriesLeaveOutTheUnreadable()
    {
        QFETCH(QString, list);
        QFETCH(QByteArray, text);
        Firestore &console = f->backend->console();
        const bool chat = list.startsWith("chat");
        const auto fields = [&](int n) -> QVariantMap {
            if (chat)
                return {{"createdAt", QVariant::fromValue(Timestamp(n * 1000000LL))}, {"text", QString::number(n)}};
            if (list == "users")
                return {{"uid", QString::number(n)}};
            return {{"uid", "me"}, {"isActive", true}, {"n", n}};
        };
        const QString collection = chat ? "chats/c/messages" : list;
        for (int n = 1; n <= 3; ++n)
            awaitTask(console.doc(collection + "/d" + QString::number(n)).set(fields(n)));
        storeRaw(collection, "d2", text);

        Query query = console.collection(collection);
        if (chat)
            query = list == "chat" ? query.orderBy("createdAt").limit(50)
                                   : query.orderBy("createdAt").limit(50).longTextsAsUtf8();
        else if (list == "users")
            query = query.where("uid", Op::NotEqual, "me").limit(50);
        else
            query = query.where("uid", Op::Equal, "me").where("isActive", Op::Equal, true);
        QStringList ids;
        for (const DocumentSnapshot &document : awaitTask(query.get()).docs())
            ids << document.id();
        QCOMPARE(ids, (QStringList{"d1", "d3"}));
        QCOMPARE(f->log.startingWith("⚠️ Skipped"),
                 QStringList{"⚠️ Skipped an unreadable document: " + collection + "/d2"});
    }

    // An index entry whose document another program removed: a query gives the documents that
    // are there, up to its limit, whichever way it reads texts; never the other chat's document
    // of the same id.
    void anIndexEntryWithoutItsDocumentIsPassedOver()
    {
        for (int n = 1; n <= 4; ++n)
            awaitTask(db().doc("chats/c/messages/d" + QString::number(n))
                          .set(QVariantMap{{"createdAt", QVariant::fromValue(Timestamp(n * 1000LL))}}));
        awaitTask(
            db().doc("chats/d/messages/d1").set(QVariantMap{{"createdAt", QVariant::fromValue(Timestamp(1000))}}));
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "orphan");
            raw.setDatabaseName(f->backend->databaseFile());
            QVERIFY(raw.open());
            QSqlQuery remove(raw);
            QVERIFY(remove.exec("DELETE FROM documents WHERE parent = 'chats/c/messages' AND id = 'd1'"));
            QCOMPARE(remove.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase("orphan");
        const Query query = db().collection("chats/c/messages").orderBy("createdAt").limit(2);
        for (const Query &read : {query, query.longTextsAsUtf8()}) {
            QStringList ids;
            for (const DocumentSnapshot &document : awaitTask(read.get()).docs())
                ids << document.id();
            QCOMPARE(ids, (QStringList{"d2", "d3"}));
        }
    }

    void writesDeeperThanTheLimitAreRefused()
    {
        QVariant value = 1;
        for (int i = 0; i < 10000; ++i)
            value = QVariantMap{{"b", value}};
        QVERIFY(failureOf(db().doc("things/t1").set(QVariantMap{{"a", value}}))
                    .startsWith(
                        "[cloud_firestore/invalid-argument] Invalid data: values are nested more than 20 levels deep"));
    }

    // One broken document ends its own listeners with the failure; the others keep getting changes.
    void aBrokenDocumentStallsNoOtherListener()
    {
        awaitTask(db().doc("things/good").set(QVariantMap{{"n", 1}}));
        awaitTask(db().doc("things/bad").set(QVariantMap{{"n", 1}}));
        QList<qint64> good;
        QStringList badErrors;
        int badSnapshots = 0;
        ListenerRegistration a = db().doc("things/good").snapshots(this, [&](const DocumentSnapshot &snapshot) {
            good << snapshot.get("n").toLongLong();
        });
        ListenerRegistration b = db().doc("things/bad")
                                     .snapshots(
                                         this, [&](const DocumentSnapshot &) { ++badSnapshots; },
                                         [&](const BackendFailure &failure) { badErrors << failure.toString(); });
        QTRY_COMPARE(good.size(), 1);
        QTRY_COMPARE(badSnapshots, 1);

        storeRaw("things", "bad", nested(10000));
        QTRY_COMPARE(badErrors, QStringList{dataLoss});
        storeRaw("things", "good", "{\"n\":2}");
        QTRY_COMPARE(good, (QList<qint64>{1, 2}));
        QCOMPARE(badSnapshots, 1);
    }

    void namesNoStoreCanKeepAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        const QString nul = QString(QChar(0));
        const QString high = QString(QChar(0xD800));
        const QString low = QString(QChar(0xDC00));
        QTest::newRow("NUL in an id") << "things/a" + nul + "b"
                                      << "name";
        QTest::newRow("lone high surrogate in an id") << "things/a" + high << "name";
        QTest::newRow("lone low surrogate in an id") << "things/" + low + "a"
                                                     << "name";
        QTest::newRow("NUL in a collection") << "thi" + nul + "ngs/a"
                                             << "name";
        QTest::newRow("NUL in a field name") << "things/a"
                                             << "na" + nul + "me";
        QTest::newRow("lone surrogate in a field name") << "things/a"
                                                        << "name" + high;
    }
    void namesNoStoreCanKeepAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, field);
        const QString failure = failureOf(f->backend->console().doc(path).set(QVariantMap{{field, 1}}));
        QVERIFY2(failure.startsWith("[cloud_firestore/invalid-argument] "), qPrintable(failure));
        QVERIFY2(failure.contains("a NUL character or a lone surrogate"), qPrintable(failure));
        // A proper pair (an emoji) is a name like any other.
        awaitTask(f->backend->console().doc("things/a\U0001F600").set(QVariantMap{{"n\U0001F600", 1}}));
    }
};

QTEST_GUILESS_MAIN(TestDamagedStore)
#include "test_damaged_store.moc"
