// The trusted server code's reads across collections: counts kept by the store as documents come
// and go (checked against the documents themselves, at the edges of the hours they are kept by),
// the newest documents across every chat, and who may ask.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "await_task.h"
#include "backend_test_fixture.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

// Bucket width the test assumes for the kept counts. The seeded create times and the queried times
// are placed around multiples of it, where a count by whole hours could go wrong by one document.
constexpr qint64 hourMs = 3'600'000;

// The test's own record of one stored document, from which expected counts and order are worked
// out independently of the store.
struct Created
{
    QString path;
    qint64 createMs = 0;
};

bool isChatMessage(const QString &path)
{
    const QStringList parts = path.split('/');
    return parts.size() == 4 && parts[0] == "chats" && parts[2] == "messages";
}

} // namespace

class TestDocumentCounts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> f;
    QList<Created> m_created; // what exists, with its create time

    Firestore &console() { return f->backend->console(); }

    // Writes through the console and records the document at the manual clock's present time.
    // Later checks compare that time with the store's to the millisecond, so the clock must not
    // move between the write and the record.
    DocumentReference add(const QString &collection, const QVariantMap &data = {{"text", "x"}})
    {
        const DocumentReference added = awaitTask(console().collection(collection).add(data));
        m_created << Created{added.path(), f->clock.nowMs()};
        return added;
    }
    // Takes the document out of both the store and the record; removing it from one alone would
    // make every later comparison fail.
    void remove(const DocumentReference &document)
    {
        awaitTask(document.remove());
        m_created.removeIf([&](const Created &c) { return c.path == document.path(); });
    }
    // The comparison is strict: a message made at T counts for T - 1 but not for T.
    qint64 chatMessagesAfter(qint64 after) const
    {
        return std::count_if(m_created.cbegin(), m_created.cend(),
                             [&](const Created &c) { return isChatMessage(c.path) && c.createMs > after; });
    }
    // Chat messages, deeper and look-alike collections and others, spread over hours with some
    // made right at an hour's start.
    QList<DocumentReference> seed()
    {
        // Thirty documents dealt round six collections give each five. Even turns fall to
        // chats/a/messages and odd ones to chats/b/messages, so with the sender chosen by parity
        // the first holds only u2 and the second only u1.
        const QStringList collections{"chats/a/messages",  "chats/b/messages", "chats/a/messages/m1/messages",
                                      "chatsx/a/messages", "chats/a/pins",     "users"};
        QList<DocumentReference> added;
        for (int i = 0; i < 30; ++i) {
            added << add(collections[i % collections.size()],
                         {{"text", QString::number(i)}, {"senderId", i % 2 ? "u1" : "u2"}});
            const qint64 now = f->clock.nowMs();
            // Every fourth turn jumps to the next hour's first millisecond, so documents 1, 5, 9
            // and so on are made exactly on an hour; 1, 13 and 25 of these are chat messages. The
            // other turns move 17 minutes and i milliseconds, which keeps create times distinct
            // and off the boundary.
            f->clock.advance(i % 4 == 0 ? hourMs - now % hourMs : 17 * 60'000 + i);
        }
        return added;
    }
    // Compares the store's answers with the record; start must be no later than the first create
    // time, as the total is expected to equal all messages after start - 1.
    void verifyCounts(qint64 start)
    {
        QList<qint64> times;
        // One millisecond either side of each create time, for documents outside the pattern too,
        // shows whether a neighbour is wrongly let in or dropped.
        for (const Created &c : m_created)
            times << c.createMs - 1 << c.createMs << c.createMs + 1;
        // Adds the ends of the range and the first and last millisecond of the first full hour
        // after start.
        times << start - 1 << f->clock.nowMs() << (start / hourMs + 1) * hourMs << (start / hourMs + 2) * hourMs - 1;
        const DocumentCount counted = awaitTask(console().countDocuments("chats/*/messages", times));
        QCOMPARE(counted.total, chatMessagesAfter(start - 1));
        QCOMPARE(counted.createdAfter.size(), times.size());
        for (int i = 0; i < times.size(); ++i)
            QVERIFY2(counted.createdAfter[i] == chatMessagesAfter(times[i]),
                     qPrintable(QString("after %1 ms: %2, not %3")
                                    .arg(times[i] - start)
                                    .arg(counted.createdAfter[i])
                                    .arg(chatMessagesAfter(times[i]))));
    }

private slots:
    void init()
    {
        f = std::make_unique<BackendTestFixture>();
        m_created.clear();
    }
    void cleanup() { f.reset(); }

    void countsMatchTheDocumentsAtEveryEdge()
    {
        const qint64 start = f->clock.nowMs();
        const QList<DocumentReference> added = seed();
        verifyCounts(start);

        // A change is no new document; a delete takes one away from the hour it was made in.
        awaitTask(added[0].update({{"text", "y"}}));
        // Number 6 is in chats/a/messages, number 13 in chats/b/messages and made exactly on an
        // hour, so both a mid-hour and a boundary delete are checked.
        remove(added[6]);
        remove(added[13]);
        awaitTask(console().doc("chats/a/messages/never").remove()); // deleting nothing changes nothing
        verifyCounts(start);

        QCOMPARE(awaitTask(console().countDocuments("users")).total, 5);
        // Five seeded less number 6; the messages collection nested below m1 is not included.
        QCOMPARE(awaitTask(console().countDocuments("chats/a/messages")).total, 4);
        QCOMPARE(awaitTask(console().countDocuments("chats/*/pins")).total, 5);
        QCOMPARE(
            awaitTask(console().countDocuments("chats/*/messages", {}, QueryFilter{"senderId", Op::Equal, "u2"})).total,
            std::count_if(m_created.cbegin(), m_created.cend(),
                          [](const Created &c) { return isChatMessage(c.path) && c.path.startsWith("chats/a/"); }));
    }

    void idsWithPatternCharactersMatchOnlyThemselves()
    {
        add("chats/a*[b?/messages");
        add("chats/a*[b?/messages");
        add("chats/azzb/messages");
        QCOMPARE(awaitTask(console().countDocuments("chats/a*[b?/messages")).total, 2);
        QCOMPARE(awaitTask(console().countDocuments("chats/*/messages")).total, 3);
        // After a wildcard too, where the rest of the pattern is matched as a pattern.
        add("chats/a/x?y*");
        add("chats/b/xzyz");
        // Read as a pattern, x?y* would also match xzyz and give 2.
        QCOMPARE(awaitTask(console().countDocuments("chats/*/x?y*")).total, 1);
    }

    void aStoreMadeBeforeTheCountsGetsThemOnce()
    {
        const qint64 start = f->clock.nowMs();
        seed();
        {
            // As an older build left the file: documents, no counters.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older-store");
            db.setDatabaseName(f->backend->databaseFile());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("DROP TABLE collection_counts"));
            QVERIFY(query.exec("DELETE FROM meta WHERE name = 'collection_counts'"));
            query.finish();
            db.close();
        }
        // The connection and query objects are gone with the block above; Qt wants none left in
        // use when a connection is removed.
        QSqlDatabase::removeDatabase("older-store");
        f->backend->useInstallation("reopened");
        verifyCounts(start);
        add("chats/a/messages");
        f->backend->useInstallation("again"); // opening once more counts nothing twice
        verifyCounts(start);
    }

    void newestDocumentsComeAcrossChatsNewestFirst()
    {
        const QList<DocumentReference> added = seed();
        // Overwrites a chats/b message with unreadable text; it must keep its place and create
        // time in the list below.
        QVERIFY(f->backend->storeRawDocument("chats/b/messages", added[7].id(), "{not json"));
        QList<Created> messages;
        for (const Created &c : m_created)
            if (isChatMessage(c.path))
                messages.prepend(c); // made in order: newest last

        // Two adjoining pages, four documents and then the remaining six, must join without a gap
        // or a repeat.
        const QList<TimedDocument> first = awaitTask(console().newestDocuments("chats/*/messages", std::nullopt, 0, 4));
        const QList<TimedDocument> rest =
            awaitTask(console().newestDocuments("chats/*/messages", std::nullopt, 4, 100));
        QCOMPARE(first.size() + rest.size(), messages.size());
        const QList<TimedDocument> all = first + rest;
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i].snapshot.reference().path(), messages[i].path);
            QCOMPARE(all[i].createTime.toMSecsSinceEpoch(), messages[i].createMs);
            const bool damaged = messages[i].path == added[7].path();
            QCOMPARE(all[i].failure.has_value(), damaged);
            QCOMPARE(all[i].snapshot.exists(), !damaged);
        }

        const QList<TimedDocument> byU1 =
            awaitTask(console().newestDocuments("chats/*/messages", QueryFilter{"senderId", Op::Equal, "u1"}, 0, 100));
        // Without this an empty answer would pass the loop below unchecked.
        QVERIFY(!byU1.isEmpty());
        for (const TimedDocument &document : byU1)
            QVERIFY(document.snapshot.reference().path().startsWith("chats/b/"));
    }

    void onlyTrustedCodeAsksAndPatternsAreChecked()
    {
        Firestore &app = f->backend->firestore();
        const QString denied = failureOf(app.countDocuments("chats/*/messages"));
        QVERIFY2(denied.contains("permission-denied"), qPrintable(denied));
        QVERIFY(failureOf(app.newestDocuments("chats/*/messages", std::nullopt, 0, 10)).contains("permission-denied"));
        // In turn: a path ending at a document, a leading wildcard, an empty segment and an empty
        // pattern. The console asks, so the refusal is about the pattern, not the caller.
        for (const QString &pattern :
             {QString("chats/*"), QString("*/a/messages"), QString("chats//messages"), QString("")})
            QVERIFY2(failureOf(console().countDocuments(pattern)).contains("invalid-argument"), qPrintable(pattern));
        QVERIFY(
            failureOf(console().newestDocuments("chats/*/messages", std::nullopt, 0, 0)).contains("invalid-argument"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentCounts)
#include "test_document_counts.moc"
