// The document database: values, writes, queries, paths and snapshot streams, on a real SQLite
// store in a temporary folder.
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "await_task.h"
#include "foundation/scheduler.h"
#include "backend_test_fixture.h"
#include "backend/database.h"
#include "backend/document_store.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

// Values compare by key, not by the order they are written here, because a QVariantMap keeps its
// keys sorted. If a key is given twice, the later value wins.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap result;
    for (const auto &[key, value] : entries)
        result.insert(key, value);
    return result;
}

// The ids stay in the snapshot's own order, so comparing two lists checks the order of the results
// as well as which documents came back.
QStringList ids(const QuerySnapshot &snapshot)
{
    QStringList result;
    for (const DocumentSnapshot &doc : snapshot.docs())
        result << doc.id();
    return result;
}

// The ids a query gives, read both ways: a read that takes long texts as UTF-8 goes through
// SQLite's own interface and must find the very documents, in the same order, that a plain read does.
QStringList ids(const Query &query)
{
    // Both reads run in full, one after the other, so nothing may write to the collection in
    // between, or the two lists could differ for that reason alone.
    const QStringList plain = ids(awaitTask(query.get()));
    const QStringList utf8 = ids(awaitTask(query.longTextsAsUtf8().get()));
    if (plain == utf8)
        return plain;
    // When the two reads disagree, this two-line list stands in for the ids. It matches no
    // expected list, so the caller's QCOMPARE fails and its message shows both readings.
    return {"plain read: " + plain.join(','), "long texts as UTF-8: " + utf8.join(',')};
}

// The stored type has to be checked apart from the value, because conversions such as toLongLong()
// also accept a double: 42.0 would pass for 42.
int typeOf(const QVariant &value)
{
    return value.metaType().id();
}

} // namespace

// QtTest runs init() and cleanup() around each test function and around each row of a data-driven
// one, so every case and row begins with a fresh fixture. Cases may therefore reuse paths such as
// things/deep or the collection "mixed" without seeing each other's documents.
class TestDocumentStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Both raw pointers point into m_fixture and are set by init(). They are valid only while the
    // fixture, and the backend within it, lives.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    // The store's own behaviour, apart from the access rules (test_access_rules): the operator's console.
    Firestore &db() { return m_backend->console(); }

    // Writes the documents one at a time in id order, as QMap iterates by key, and waits for each.
    // When this returns they are all stored, and a failed write shows up here rather than as a
    // puzzling query result later.
    void seed(const QString &collection, const QMap<QString, QVariantMap> &documents)
    {
        for (auto it = documents.cbegin(); it != documents.cend(); ++it)
            awaitTask(db().collection(collection).doc(it.key()).set(it.value()));
    }

    // A store thread, hub and operator's client of their own on the test's file, for cases that
    // need the store's thread in hand.
    struct OwnClient
    {
        // The database is built on the hub and the store, and the hub on the store. Cases shut the
        // store down themselves once their listeners are removed.
        std::shared_ptr<detail::StoreThread> store;
        std::shared_ptr<detail::SnapshotHub> hub;
        std::shared_ptr<detail::Database> database;
    };
    OwnClient ownClient()
    {
        auto store = std::make_shared<detail::StoreThread>(m_backend->databaseFile());
        // open() runs on the store's thread. Waiting for it here means that the hub and the
        // database are built on a store that is already open.
        store->run<void>([](detail::DocumentStore &documents) { documents.open(); }).waitForFinished();
        auto hub = std::make_shared<detail::SnapshotHub>(store);
        // The caller is supplied as a function rather than a value. This one gives the same
        // trusted caller whenever it is asked, so access rules do not get in the way of what these
        // cases look at.
        auto console = [] {
            detail::Caller caller;
            caller.trusted = true;
            caller.installationId = QStringLiteral("this-installation");
            return caller;
        };
        return {store, hub, std::make_shared<detail::Database>(store, hub, console, true)};
    }

private slots:
    // The fixture must be built first, since the two raw pointers are taken from it.
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
    }
    // Destroying the fixture takes the clock and the backend with it, so m_clock and m_backend
    // must not be used again until the next init() has set them.
    void cleanup() { m_fixture.reset(); }

    void valuesComeBackAsWhatTheyWere()
    {
        // The 123 milliseconds matter: a store that kept whole seconds would give back a different
        // time and fail the comparisons below.
        const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9, 123));
        // Several entries are there because they are easy to confuse: 1.0 with the integer 1, a
        // text that reads like a date with a time, a null with a missing field, and an empty map
        // with nothing at all.
        const QVariantMap written = map({
            {"int", 42},
            {"big", qint64(1736942400123)},
            {"double", 1.0},
            {"fraction", 2.5},
            {"text", "2025-01-15T12:00:00"},
            {"quote", "it's \"quoted\"; DROP TABLE documents; --"},
            {"turkish", "Çağrı İşık ğüşöç"},
            {"flag", true},
            {"none", QVariant()},
            {"time", QVariant::fromValue(Timestamp::fromDateTime(when))},
            {"dateTime", when},
            {"list", QVariantList{1, "two", 3.5}},
            {"nested", map({{"a", map({{"b", 1}})}, {"empty", QVariantMap()}})},
        });
        awaitTask(db().doc("things/t1").set(written));
        const DocumentSnapshot read = awaitTask(db().doc("things/t1").get());
        QVERIFY(read.exists());
        QCOMPARE(read.id(), QString("t1"));
        const QVariantMap data = read.data();
        // A 32-bit int goes in and a 64-bit one comes out: integers have one stored type, so code
        // reading documents should expect LongLong.
        QCOMPARE(typeOf(data["int"]), int(QMetaType::LongLong));
        QCOMPARE(data["int"].toLongLong(), 42);
        QCOMPARE(data["big"].toLongLong(), qint64(1736942400123));
        // A double without a fraction must stay a double. If 1.0 were written out as a bare 1, it
        // would come back as an integer.
        QCOMPARE(typeOf(data["double"]), int(QMetaType::Double));
        QCOMPARE(data["fraction"].toDouble(), 2.5);
        // The text has the shape of an ISO date and time. It must still come back as text, since
        // only the type written decides, not what the content looks like.
        QCOMPARE(typeOf(data["text"]), int(QMetaType::QString));
        QCOMPARE(data["text"].toString(), QString("2025-01-15T12:00:00"));
        QCOMPARE(data["quote"].toString(), written["quote"].toString());
        QCOMPARE(data["turkish"].toString(), QString("Çağrı İşık ğüşöç"));
        QCOMPARE(data["flag"], QVariant(true));
        // A field holding null exists. Checking isNull() alone would also pass if the field had
        // been dropped, because a missing key yields a null QVariant too.
        QVERIFY(data.contains("none") && data["none"].isNull());
        QCOMPARE(typeOf(data["time"]), qMetaTypeId<Timestamp>());
        QCOMPARE(data["time"].value<Timestamp>().toDateTime(), when);
        // A QDateTime is accepted on writing but comes back as a Timestamp, so the type changes on
        // the way while the moment stays the same.
        QCOMPARE(typeOf(data["dateTime"]), qMetaTypeId<Timestamp>());
        QCOMPARE(data["list"].toList().size(), 3);
        // Types inside a list are kept element by element: 3.5 is still a double beside an integer
        // and a text.
        QCOMPARE(typeOf(data["list"].toList()[2]), int(QMetaType::Double));
        // get() and contains() take dotted paths and walk down through the maps, here to the value
        // 1 two maps deep.
        QCOMPARE(read.get("nested.a.b").toLongLong(), 1);
        QVERIFY(read.contains("nested.empty"));
        QVERIFY(!read.contains("nested.missing"));
    }

    void missingDocumentReadsAsNotExisting()
    {
        // Reading a document that isn't there is not a failure. The task succeeds with a snapshot
        // that has no data but still knows which path was asked for.
        const DocumentSnapshot read = awaitTask(db().collection("people").doc("nobody").get());
        QVERIFY(!read.exists());
        QVERIFY(read.data().isEmpty());
        QCOMPARE(read.reference().path(), QString("people/nobody"));
    }

    void setReplacesAndMergeMergesDeeply()
    {
        DocumentReference ref = db().doc("things/m");
        awaitTask(ref.set(map({{"a", map({{"x", 1}, {"y", 2}})}, {"b", 1}, {"c", "keep"}})));
        // SetOptions{true} asks for a merge, which goes down into maps: in "a", x stays 1, y turns
        // from 2 to 3 and z is added. "b" is not mentioned and stays, and the delete marker takes
        // out "c".
        awaitTask(ref.set(map({{"a", map({{"y", 3}, {"z", 4}})}, {"c", FieldValue::deleteField()}}), SetOptions{true}));
        QCOMPARE(awaitTask(ref.get()).data(),
                 map({{"a", map({{"x", qint64(1)}, {"y", qint64(3)}, {"z", qint64(4)}})}, {"b", qint64(1)}}));
        // A map replaces a field that was not a map.
        awaitTask(ref.set(map({{"b", map({{"inner", true}})}}), SetOptions{true}));
        // "b" held the number 1, so there was no map to merge into and the new map takes its
        // place.
        QCOMPARE(awaitTask(ref.get()).get("b"), QVariant(map({{"inner", true}})));
        // Without the merge option a set replaces the whole document, so "a" and "b" must both be
        // gone afterwards.
        awaitTask(ref.set(map({{"only", 1}})));
        QCOMPARE(awaitTask(ref.get()).data(), map({{"only", qint64(1)}}));
        // Merge into a missing document creates it.
        awaitTask(db().doc("things/new").set(map({{"n", 1}}), SetOptions{true}));
        QVERIFY(awaitTask(db().doc("things/new").get()).exists());
    }

    void updateChangesFieldPathsAndNeedsTheDocument()
    {
        // The whole message is compared, not just the code, so a change in its wording fails here
        // as well.
        QCOMPARE(failureOf(db().doc("people/missing").update(map({{"isHidden", true}}))),
                 QString("[cloud_firestore/not-found] Some requested document was not found."));
        // The refused update must not have created the document on its way, which is where
        // update() differs from a merging set.
        QVERIFY(!awaitTask(db().doc("people/missing").get()).exists());

        DocumentReference ref = db().doc("people/u1");
        awaitTask(
            ref.set(map({{"statusNote", "spam"}, {"level", 7}, {"profile", map({{"city", "Ankara"}, {"age", 30}})}})));
        // Dots in a key are a path: "profile.city" changes the city and leaves the age at 30,
        // while "settings.theme" creates the map "settings", which did not exist. The delete
        // marker is allowed here because it stands directly at a field path.
        awaitTask(ref.update(map({{"statusNote", FieldValue::deleteField()},
                                  {"profile.city", "İzmir"},
                                  {"settings.theme", "dark"},
                                  {"isHidden", false}})));
        const DocumentSnapshot read = awaitTask(ref.get());
        QVERIFY(!read.contains("statusNote"));
        QCOMPARE(read.get("level").toLongLong(), 7);
        QCOMPARE(read.get("profile.city").toString(), QString("İzmir"));
        QCOMPARE(read.get("profile.age").toLongLong(), 30);
        QCOMPARE(read.get("settings.theme").toString(), QString("dark"));
        // An update with a map value replaces the map at that path.
        awaitTask(ref.update(map({{"profile", map({{"city", "Bursa"}})}})));
        // The age is gone because the update named "profile" itself and gave it a new map. A
        // merging set with the same data would have kept it.
        QVERIFY(!awaitTask(ref.get()).contains("profile.age"));
    }

    void markersAreResolvedByTheDatabase()
    {
        // The time is set by hand, so the markers can be compared with an exact value instead of a
        // range around the real time.
        m_clock->setNow(QDateTime(QDate(2025, 2, 1), QTime(9, 30)));
        DocumentReference ref = db().doc("user_sessions/s1");
        awaitTask(ref.set(map({{"lastActivity", FieldValue::serverTimestamp()},
                               {"nested", map({{"at", FieldValue::serverTimestamp()}})}})));
        DocumentSnapshot read = awaitTask(ref.get());
        QCOMPARE(read.get("lastActivity").value<Timestamp>().toDateTime(), m_clock->now());
        // A marker inside a map is resolved too, and to the same moment as the one at the top, as
        // both belong to one write.
        QCOMPARE(read.get("nested.at").value<Timestamp>().toDateTime(), m_clock->now());
        // The clock moves on by 60000 ms between the two writes. The difference below is exactly
        // that only if each marker is resolved at its own write and the update leaves lastActivity
        // as it was.
        m_clock->advance(60000);
        awaitTask(ref.update(map({{"loggedOutAt", FieldValue::serverTimestamp()}})));
        read = awaitTask(ref.get());
        QCOMPARE(read.get("loggedOutAt").value<Timestamp>().toMSecsSinceEpoch()
                     - read.get("lastActivity").value<Timestamp>().toMSecsSinceEpoch(),
                 60000);
    }

    void misplacedMarkersAreRefused_data()
    {
        // The mode picks the kind of write: 0 is a plain set, 1 a merging set and 2 an update.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariantMap>("data");
        QTest::newRow("delete in plain set") << 0 << map({{"a", FieldValue::deleteField()}});
        // An update accepts the delete marker as the value of a field path, but not buried in a
        // map value, since that map replaces the old one whole and leaves nothing in it to delete.
        QTest::newRow("delete nested in update") << 2 << map({{"a", map({{"b", FieldValue::deleteField()}})}});
        // This uses a merging set, where markers are otherwise accepted, so it is the array that
        // causes the refusal.
        QTest::newRow("marker in array") << 1 << map({{"a", QVariantList{FieldValue::serverTimestamp()}}});
    }
    void misplacedMarkersAreRefused()
    {
        QFETCH(int, mode);
        QFETCH(QVariantMap, data);
        DocumentReference ref = db().doc("things/markers");
        // The document has to exist beforehand. Otherwise the update row would fail with not-found
        // and say nothing about the marker.
        awaitTask(ref.set(map({{"a", 1}})));
        const QString failure = failureOf(mode == 0       ? ref.set(data)
                                              : mode == 1 ? ref.set(data, SetOptions{true})
                                                          : ref.update(data));
        QVERIFY2(failure.startsWith("[cloud_firestore/invalid-argument]"), qPrintable(failure));
        // A refused write leaves the document exactly as it was, with no part of the data applied.
        QCOMPARE(awaitTask(ref.get()).data(), map({{"a", qint64(1)}}));
    }

    void addGeneratesIdsAndDeleteRemoves()
    {
        // The same data is added twice on purpose: ids must differ even when nothing in the two
        // documents does.
        const QVariantMap message = map({{"text", "Merhaba"}, {"createdAt", FieldValue::serverTimestamp()}});
        const DocumentReference first = awaitTask(db().collection("chats/c1/messages").add(message));
        const DocumentReference second = awaitTask(db().collection("chats/c1/messages").add(message));
        // Code that builds paths can rely on this form of a generated id: twenty letters and
        // digits, so no slash or other special character.
        QVERIFY(QRegularExpression("^[A-Za-z0-9]{20}$").match(first.id()).hasMatch());
        QVERIFY(first.id() != second.id());
        QCOMPARE(first.path(), "chats/c1/messages/" + first.id());
        QCOMPARE(awaitTask(first.get()).get("text").toString(), QString("Merhaba"));

        awaitTask(first.remove());
        QVERIFY(!awaitTask(first.get()).exists());
        awaitTask(first.remove()); // deleting a missing document succeeds
        // Only the second message is left, so removing the first touched nothing else in the
        // collection.
        QCOMPARE(ids(awaitTask(db().collection("chats/c1/messages").get())), QStringList{second.id()});
    }

    void subCollectionsAreSeparate()
    {
        // The message is written before chats/c1 exists, and chats/c2 is never written: a document
        // does not need its parent document in order to be stored.
        awaitTask(db().doc("chats/c1/messages/m1").set(map({{"n", 1}})));
        awaitTask(db().doc("chats/c2/messages/m2").set(map({{"n", 2}})));
        awaitTask(db().doc("messages/m3").set(map({{"n", 3}})));
        awaitTask(db().doc("chats/c1").set(map({{"title", "c1"}})));
        // The three collections all end in "messages", and each gives back only its own document.
        // A lookup by the last name alone would mix them up.
        QCOMPARE(ids(awaitTask(db().collection("chats").doc("c1").collection("messages").get())), QStringList{"m1"});
        QCOMPARE(ids(awaitTask(db().collection("messages").get())), QStringList{"m3"});
        // Only c1 is listed. A chat that merely appears in the path of a message, like c2, is not
        // a document of "chats".
        QCOMPARE(ids(awaitTask(db().collection("chats").get())), QStringList{"c1"});
        // Going up from a document gives its collection, and going up from that gives the document
        // around it. The second step is dereferenced like a pointer.
        QCOMPARE(db().doc("chats/c1/messages/m1").parent().parent()->path(), QString("chats/c1"));
    }

    void queriesFollowTheHostedDatabase_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("expected");
        // Documents: n1 {v: 1}, n2 {v: 2.5}, n3 {v: 3}, s {v: "3"}, t {v: timestamp}, nul {v: null},
        // b {v: true}, none {} (no v), list {v: [1]}, m {v: {k: 1}}.
        QTest::newRow("== number, int and double alike") << "v" << int(Op::Equal) << QVariant(3.0) << QStringList{"n3"};
        QTest::newRow("== text is not a number") << "v" << int(Op::Equal) << QVariant("3") << QStringList{"s"};
        // Asking for null finds the field that holds null, not the document "none", which has no
        // such field.
        QTest::newRow("== null") << "v" << int(Op::Equal) << QVariant() << QStringList{"nul"};
        // The expected list is in order of value, not of id: true, then the numbers 1 and 2.5, the
        // time, the text, the list and the map. Values of other kinds count as unequal to 3, so
        // they are all included.
        QTest::newRow("!= leaves out missing and null")
            << "v" << int(Op::NotEqual) << QVariant(3) << QStringList{"b", "n1", "n2", "t", "s", "list", "m"};
        // A range compares only within the kind of its value, so the bool, the time and the text
        // are not "less" than 3 or "greater" than 1; they are left out.
        QTest::newRow("< numbers only") << "v" << int(Op::LessThan) << QVariant(3) << QStringList{"n1", "n2"};
        QTest::newRow("<= numbers only") << "v" << int(Op::LessThanOrEqual) << QVariant(3)
                                         << QStringList{"n1", "n2", "n3"};
        QTest::newRow("> numbers only") << "v" << int(Op::GreaterThan) << QVariant(1) << QStringList{"n2", "n3"};
        QTest::newRow(">= text only") << "v" << int(Op::GreaterThanOrEqual) << QVariant("") << QStringList{"s"};
        QTest::newRow("> time") << "v" << int(Op::GreaterThan) << QVariant::fromValue(Timestamp(1000))
                                << QStringList{"t"};
        // The stored time is 5000, so nothing is earlier than 1000. The numbers 1, 2.5 and 3 would
        // be, if they were taken for times, so the empty result also shows that they are not.
        QTest::newRow("< time") << "v" << int(Op::LessThan) << QVariant::fromValue(Timestamp(1000)) << QStringList{};
        // Only "m" has a map in "v" with a field "k". The dotted path passes over the documents
        // where "v" is something else, without failing.
        QTest::newRow("nested field") << "v.k" << int(Op::Equal) << QVariant(1) << QStringList{"m"};
    }
    void queriesFollowTheHostedDatabase()
    {
        QFETCH(QString, field);
        // The operator is carried through the data table as an int and turned back into an Op
        // where the query is built.
        QFETCH(int, op);
        QFETCH(QVariant, value);
        QFETCH(QStringList, expected);
        seed("mixed",
             {{"n1", map({{"v", 1}})},
              {"n2", map({{"v", 2.5}})},
              {"n3", map({{"v", 3}})},
              {"s", map({{"v", "3"}})},
              {"t", map({{"v", QVariant::fromValue(Timestamp(5000))}})},
              {"nul", map({{"v", QVariant()}})},
              {"b", map({{"v", true}})},
              {"none", map({{"other", 1}})},
              {"list", map({{"v", QVariantList{1}}})},
              {"m", map({{"v", map({{"k", 1}})}})}});
        QCOMPARE(ids(db().collection("mixed").where(field, Op(op), value)), expected);
    }

    void orderingAcrossKindsAndLimits()
    {
        // The ids run exactly against the expected order of values: "a-map" sorts first by id and
        // last by value. A query that fell back to id order could not pass by chance.
        seed("mixed",
             {{"a-map", map({{"v", map({{"k", 1}})}})},
              {"b-list", map({{"v", QVariantList{1, 2}}})},
              {"c-short-list", map({{"v", QVariantList{1}}})},
              {"d-text", map({{"v", "abc"}})},
              {"e-text", map({{"v", "ab"}})},
              {"f-time", map({{"v", QVariant::fromValue(Timestamp(10))}})},
              {"g-big", map({{"v", 100}})},
              {"h-small", map({{"v", -1.5}})},
              {"i-false", map({{"v", false}})},
              {"j-null", map({{"v", QVariant()}})},
              {"k-missing", map({{"w", 1}})}});
        // Within a kind: -1.5 comes before 100, "ab" before the longer "abc", and [1] before [1,
        // 2]. "k-missing" does not appear, because a document without the field is left out of an
        // order on it.
        const QStringList ascending{"j-null", "i-false", "h-small",      "g-big",  "f-time",
                                    "e-text", "d-text",  "c-short-list", "b-list", "a-map"};
        QCOMPARE(ids(db().collection("mixed").orderBy("v")), ascending);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        // Turning the order round reverses the list but does not bring in the document without the
        // field.
        QCOMPARE(ids(db().collection("mixed").orderBy("v", true)), descending);
        // The limit applies after the ordering, so it gives the three lowest values and not three
        // arbitrary rows put in order.
        QCOMPARE(ids(db().collection("mixed").orderBy("v").limit(3)), ascending.mid(0, 3));
        // Without an order, documents come by id.
        QCOMPARE(ids(db().collection("mixed").limit(2)), (QStringList{"a-map", "b-list"}));
        // A limit of 0 is accepted while the query is built and refused when it is read, so the
        // failure arrives through the task.
        QVERIFY(failureOf(db().collection("mixed").limit(0).get()).startsWith("[cloud_firestore/invalid-argument]"));
    }

    void filtersCombineWithOrders()
    {
        // Two people have gaps on purpose: u2 has no joinDate and u4 has no firstName, so each
        // order below also decides who drops out.
        seed("people",
             {{"u1", map({{"firstName", "Zeynep"}, {"status", "on"}, {"joinDate", "2024-01-01"}})},
              {"u2", map({{"firstName", "Ali"}, {"status", "on"}})},
              {"u3", map({{"firstName", "Mehmet"}, {"status", "off"}, {"joinDate", "2024-03-01"}})},
              {"u4", map({{"status", "on"}, {"joinDate", "2024-02-01"}})}});
        QCOMPARE(ids(db().collection("people").orderBy("firstName", true).limit(100)), (QStringList{"u1", "u3", "u2"}));
        // u1, u2 and u4 are "on", but u2 has no joinDate and is left out by the order.
        QCOMPARE(ids(db().collection("people").where("status", Op::Equal, "on").orderBy("joinDate")),
                 (QStringList{"u1", "u4"}));
        // The date range alone finds u3 and u4, and the status then rules out u3. Both filters
        // must hold, whichever is given first.
        QCOMPARE(ids(db().collection("people")
                         .where("joinDate", Op::GreaterThan, "2024-01-15")
                         .where("status", Op::Equal, "on")),
                 (QStringList{"u4"}));
        // "off" sorts before "on", so u3 leads. Within "on" the names run backwards, Zeynep before
        // Ali, and u4 is missing as it has no name.
        QCOMPARE(ids(db().collection("people").orderBy("status").orderBy("firstName", true)),
                 (QStringList{"u3", "u1", "u2"}));
        // Equal values follow their ids, turned round with the last order.
        QCOMPARE(ids(db().collection("people").orderBy("status")), (QStringList{"u3", "u1", "u2", "u4"}));
        // Among those who are "on", the ids now run u4, u2, u1: the tie-break follows the
        // direction of the order instead of staying ascending.
        QCOMPARE(ids(db().collection("people").orderBy("status", true)), (QStringList{"u4", "u2", "u1", "u3"}));
    }

    // A read of long texts walks the collection from the first document it wants and looks up
    // alone those it has not met within a budget of rows: among thousands of others, the few it
    // wants come back, all of them, in order, their long texts as UTF-8 where the read asks for it.
    void fewDocumentsAmongThousandsReadAsLongTexts()
    {
        // Each of these letters takes two bytes in UTF-8, so the text comes to twice
        // longTextBytes. A reading that confused bytes with characters would give back a different
        // text.
        const QString longText(int(longTextBytes), u'ş');
        // "a" has the higher pick, so the result in order of pick is z, a, while a walk by id
        // meets a first. The order has to be restored after the walk.
        seed("big", {{"a", map({{"pick", 2}, {"text", longText}})}, {"z", map({{"pick", 1}, {"text", longText}})}});
        {
            // Three thousand documents between the two that no query here finds, in one statement.
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "filler");
            // A second connection on the store's file, inside a block of its own: the connection
            // handle and the query must both be gone before removeDatabase() below, or Qt warns
            // that the connection is still in use.
            raw.setDatabaseName(m_backend->databaseFile());
            QVERIFY(raw.open());
            QSqlQuery insert(raw);
            // The ids run from m0000 to m2999 and sort between "a" and "z", so a walk by id has
            // three thousand rows to get past. Their data is an empty object without "pick", so
            // the filter matches none of them.
            QVERIFY2(insert.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999)"
                                 " INSERT INTO documents (parent, id, data, seq, create_time, update_time)"
                                 " SELECT 'big', printf('m%04d', i), '{}', 0, 0, 0 FROM n"),
                     qPrintable(insert.lastError().text()));
        }
        QSqlDatabase::removeDatabase("filler");
        const Query picked = db().collection("big").where("pick", Op::GreaterThan, 0);
        // This overload already reads both ways. The loop below then looks at the texts
        // themselves, which a comparison of ids does not cover.
        QCOMPARE(ids(picked), (QStringList{"z", "a"}));
        for (const bool utf8 : {false, true}) {
            // A long text comes as Utf8Text only when the read asked for it, and otherwise as a
            // QString. Code that takes such a field has to know which read it came from.
            const QMetaType expected = utf8 ? QMetaType::fromType<Utf8Text>() : QMetaType::fromType<QString>();
            for (const DocumentSnapshot &document :
                 awaitTask((utf8 ? picked.longTextsAsUtf8() : picked).get()).docs()) {
                QCOMPARE(document.get("text").metaType().name(), expected.name());
                // Utf8Text also converts through toString(), so both kinds of read must yield the
                // same text here.
                QCOMPARE(document.get("text").toString(), longText);
            }
        }
    }

    void timestampsOrderAsTime()
    {
        const QDateTime base(QDate(2025, 1, 10), QTime(0, 0));
        // The third document holds a text that reads like a date in 2000. It is earlier than the
        // cutoff by its look, but as text it must turn up on neither side.
        seed("events",
             {{"old", map({{"timestamp", QVariant::fromValue(Timestamp::fromDateTime(base.addDays(-40)))}})},
              {"new", map({{"timestamp", QVariant::fromValue(Timestamp::fromDateTime(base.addDays(-2)))}})},
              {"text", map({{"timestamp", "2000-01-01T00:00:00"}})}});
        // The cutoff lies 30 days back, between the document from 40 days ago and the one from 2
        // days ago.
        const Timestamp cutoff = Timestamp::fromDateTime(base.addDays(-30));
        QCOMPARE(ids(db().collection("events").where("timestamp", Op::LessThan, QVariant::fromValue(cutoff))),
                 QStringList{"old"});
        // Here the same cutoff is passed as a QDateTime without wrapping it. Query values accept
        // it as a time, just as written values do.
        QCOMPARE(ids(db().collection("events").where("timestamp", Op::GreaterThan, base.addDays(-30))),
                 QStringList{"new"});
    }

    void malformedPathsFailClearly_data()
    {
        // The kind says where the path is put: "id" as a document id within "people", "doc" as a
        // whole document path, and "collection" as a collection path.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::newRow("id with slash") << "id"
                                       << "a/b";
        QTest::newRow("dot dot id") << "id"
                                    << "..";
        QTest::newRow("dot id") << "id"
                                << ".";
        QTest::newRow("empty id") << "id"
                                  << "";
        QTest::newRow("reserved id") << "id"
                                     << "__name__";
        QTest::newRow("empty segment") << "doc"
                                       << "people//u1";
        QTest::newRow("leading slash") << "doc"
                                       << "/users/u1";
        // Three segments name a collection, since collections and documents alternate along a
        // path. A document path needs an even number of segments and a collection path an odd one.
        QTest::newRow("odd document path") << "doc"
                                           << "chats/c1/messages";
        QTest::newRow("escape attempt") << "doc"
                                        << "qr_sessions/../admins/x";
        QTest::newRow("even collection path") << "collection"
                                              << "chats/c1";
        QTest::newRow("empty collection path") << "collection"
                                               << "";
    }
    void malformedPathsFailClearly()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        // Building a reference from a bad path does not fail by itself. The reference can be
        // passed around, and the fault is reported by whatever operation uses it.
        DocumentReference ref = kind == "id" ? db().collection("people").doc(path)
            : kind == "doc"                  ? db().doc(path)
                                             : db().collection(path).doc("x");
        // Reading, setting, removing and updating must all refuse the path with the same code;
        // none may act on some other document instead.
        for (const QString &failure : {failureOf(ref.get()), failureOf(ref.set(map({{"a", 1}}))),
                                       failureOf(ref.remove()), failureOf(ref.update(map({{"a", 1}})))}) {
            QVERIFY2(failure.startsWith("[cloud_firestore/invalid-argument]"), qPrintable(failure));
        }
        if (kind != "id") {
            QString failure = failureOf(db().collection(path).get());
            // An even number of slashes means an odd number of segments. Of the "doc" rows only
            // chats/c1/messages gets through all four conditions; people//u1 and /users/u1 also
            // have two slashes but contain an empty segment.
            if (kind == "doc" && path.count('/') % 2 == 0 && !path.contains("//") && !path.startsWith('/')
                && !path.contains(".."))
                QVERIFY(failure.isEmpty()); // an odd document path is a valid collection path
        }
        QString streamed;
        // A listener reports the bad path through its failure callback, with the bare code and not
        // the bracketed message that a failed task carries.
        ListenerRegistration sub = ref.snapshots(
            this, [](const DocumentSnapshot &) { QFAIL("no snapshot expected"); },
            [&](const BackendFailure &failure) { streamed = failure.code(); });
        QTRY_COMPARE(streamed, QString("invalid-argument"));
    }

    void quotesAndSqlInPathsAreJustText()
    {
        // The id holds a single and a double quote, so it would break out of either kind of SQL
        // quoting if it were pasted into a statement. It contains no slash, as that would be
        // refused as a path.
        const QString id = "x' OR '1'='1\"; DROP TABLE documents; --";
        awaitTask(db().collection("people").doc(id).set(map({{"name'", "O'Brien"}})));
        QCOMPARE(awaitTask(db().collection("people").doc(id).get()).get("name'").toString(), QString("O'Brien"));
        // The field name has a quote in it as well, so the name in a filter must be treated as
        // plain text just like the value.
        QCOMPARE(ids(awaitTask(db().collection("people").where("name'", Op::Equal, "O'Brien").get())), QStringList{id});
        // "x" is what the id would shrink to if its first quote ended the text.
        QVERIFY(!awaitTask(db().collection("people").doc("x").get()).exists());
        // One document, and a table to read it from: the id ran nothing and was stored once.
        QCOMPARE(awaitTask(db().collection("people").get()).size(), 1);
    }

    void malformedValuesFailClearly_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::newRow("bytes") << map({{"a", QByteArray("raw")}});
        QTest::newRow("url") << map({{"a", QUrl("https://example.com")}});
        QTest::newRow("reserved field") << map({{"__a__", 1}});
        QTest::newRow("empty field name") << map({{"", 1}});
        // An array directly inside an array is refused; the nested map in an array used elsewhere
        // in this class is fine.
        QTest::newRow("nested array") << map({{"a", QVariantList{QVariantList{1}}}});
        QTest::newRow("invalid date-time") << map({{"a", QDateTime()}});
        // 1100 * 1024 is 1,126,400 characters of one byte each, above the limit of 1,048,576 bytes
        // for a document.
        QTest::newRow("huge") << map({{"a", QString(1100 * 1024, 'x')}});
    }
    void malformedValuesFailClearly()
    {
        QFETCH(QVariantMap, data);
        const QString failure = failureOf(db().doc("things/bad").set(data));
        QVERIFY2(failure.startsWith("[cloud_firestore/invalid-argument]"), qPrintable(failure));
        // A refused set must not leave an empty or partial document behind.
        QVERIFY(!awaitTask(db().doc("things/bad").get()).exists());
        // The marker for the server's time has meaning only in a write, so a filter refuses it.
        // This check does not depend on the row's data and simply runs with each one.
        QVERIFY(failureOf(db().collection("things").where("a", Op::Equal, FieldValue::serverTimestamp()).get())
                    .startsWith("[cloud_firestore/invalid-argument]"));
    }

    // The hosted database's bounds hold for the document a write makes, however it is made: by a
    // set, or by an update whose field path builds depth of its own.
    void documentsStayWithinTheHostedBounds_data()
    {
        QTest::addColumn<int>("fieldPathDepth"); // the update's field path: this many maps deep
        QTest::addColumn<int>("valueDepth");     // the value: a text this many maps deep
        QTest::addColumn<QString>("fieldName");  // each map's field name
        QTest::addColumn<int>("fields");         // fields beside it and "a" at the top
        QTest::addColumn<bool>("allowed");
        // The document itself counts as the first level, so a value 19 maps deep reaches 20.
        QTest::newRow("20 levels") << 0 << 19 << "m" << 0 << true;
        QTest::newRow("21 levels") << 0 << 20 << "m" << 0 << false;
        // A path of 10 names makes 10 levels, counting the document, and the value adds 11 more:
        // 21 together, though neither part is too deep alone. The depth must be measured on the
        // finished document, not on the data handed to the update.
        QTest::newRow("21 levels, half through a field path") << 10 << 11 << "m" << 0 << false;
        QTest::newRow("20 levels, half through a field path") << 10 << 10 << "m" << 0 << true;
        // The name appears at the top and in each of the two maps below, joined by dots: 3 * 499 +
        // 2 = 1499 bytes. With 500 letters it is 3 * 500 + 2 = 1502.
        QTest::newRow("a field path of 1499 bytes") << 0 << 2 << QString(499, 'n') << 0 << true;
        QTest::newRow("a field path of 1502 bytes") << 0 << 2 << QString(500, 'n') << 0 << false;
        // 39998 numbered fields, "a" and the field under test make 40,000. The next row has one
        // more.
        QTest::newRow("40,000 fields") << 0 << 0 << "m" << 39998 << true;
        QTest::newRow("40,001 fields") << 0 << 0 << "m" << 39999 << false;
    }
    void documentsStayWithinTheHostedBounds()
    {
        QFETCH(int, fieldPathDepth);
        QFETCH(int, valueDepth);
        QFETCH(QString, fieldName);
        QFETCH(int, fields);
        QFETCH(bool, allowed);
        QVariant value = "x";
        // The value is built from the inside out, each pass wrapping it in one more map. With a
        // depth of 0 it stays the plain text.
        for (int level = 0; level < valueDepth; ++level)
            value = QVariantMap{{fieldName, value}};
        QVariantMap document{{"a", 1}};
        for (int i = 0; i < fields; ++i)
            document.insert(QString("f%1").arg(i), i);
        DocumentReference target = db().doc("things/deep");
        // 40,000 fields are slow to write and read under the sanitizers: a longer wait than the default.
        constexpr int waitMs = 120000;
        QString failure;
        if (fieldPathDepth == 0) {
            document.insert(fieldName, value);
            failure = failureOf(target.set(document), waitMs);
        } else {
            // An update needs a document to work on, so the base is written first, and that write
            // must succeed. Only the update's own outcome is judged.
            awaitTask(target.set(document), waitMs);
            // The path is the name "p" repeated and joined by dots, such as p.p.p for a depth of
            // 3.
            failure = failureOf(target.update({{QStringList(fieldPathDepth, "p").join('.'), value}}), waitMs);
        }
        QVERIFY2(allowed ? failure.isEmpty() : failure.startsWith("[cloud_firestore/invalid-argument]"),
                 qPrintable(failure));
        // The field under test is "p" after an update and fieldName after a set. It is there
        // exactly when the write was allowed: a refused update leaves the base document without
        // it, and a refused set leaves no document.
        QCOMPARE(awaitTask(target.get(), waitMs).contains("p") || awaitTask(target.get(), waitMs).contains(fieldName),
                 allowed);
    }

    // The bounds are the hosted database's measure of a document, not the length of the JSON kept
    // here: its name, each field name and text in UTF-8 and one more byte, 8 a number, 32 more; an
    // index entry for each field of each map and each element of each array. "things/big" and a
    // field "t" of n bytes measure n + 62.
    void theBoundsCountAsTheHostedDatabaseDoes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("refusal"); // empty: stored and read back
        // Each number counts 8 bytes towards the size whatever its value, and one index entry.
        const auto integers = [](int count) {
            QVariantList list;
            for (int i = 0; i < count; ++i)
                list << i;
            return list;
        };
        const QString tooLarge = "[cloud_firestore/invalid-argument] Invalid data: a document must not be larger "
                                 "than 1 MiB (it is %1 bytes)";
        const QString tooManyEntries = "[cloud_firestore/invalid-argument] Invalid data: a document must not have "
                                       "more than 40000 index entries (it has %1)";
        // Six bytes of JSON each, one byte (and one more for the text) as the hosted database counts.
        QTest::newRow("200,000 control characters") << "big" << map({{"t", QString(200000, QChar(1))}}) << "";
        // 27 is the document's name, 2 the field name "t" with its extra byte, 8 each number, and
        // 32 the fixed part: 2,800,061 bytes. The array also has far too many index entries, so
        // this row fixes that the size is reported first.
        QTest::newRow("350,000 integers")
            << "big" << map({{"t", integers(350000)}}) << tooLarge.arg(27 + 2 + 350000 * 8 + 32);
        // The field "t" takes one entry and its elements 39,999, which makes exactly 40,000. One
        // more element gives the 40,001 of the next row.
        QTest::newRow("39,999 integers") << "big" << map({{"t", integers(39999)}}) << "";
        QTest::newRow("40,000 integers") << "big" << map({{"t", integers(40000)}}) << tooManyEntries.arg(40001);
        // Each map counts twice, once as an element of the array and once for its field "k". With
        // "t" itself that is 20,000 * 2 + 1 = 40,001.
        QVariantList maps;
        for (int i = 0; i < 20000; ++i)
            maps << QVariantMap{{"k", i}};
        QTest::newRow("20,000 maps of one field") << "big" << map({{"t", maps}}) << tooManyEntries.arg(40001);
        // 1,048,514 + 62 is 1,048,576, exactly 1 MiB: the limit itself is still allowed.
        QTest::newRow("1 MiB of text") << "big" << map({{"t", QString(1048514, 'x')}}) << "";
        QTest::newRow("1 MiB of text and a byte")
            << "big" << map({{"t", QString(1048515, 'x')}}) << tooLarge.arg(1048577);
        // "bigger" is three letters longer than "big", so the same text now measures 1,048,579.
        // The document's name counts towards its size.
        QTest::newRow("1 MiB of text under a longer name")
            << "bigger" << map({{"t", QString(1048514, 'x')}}) << tooLarge.arg(1048579);
        // 262,128 * 4 + 2 is 1,048,514 bytes, the longest text allowed. In UTF-16 each emoji is
        // two units, so a count of QString's length would come to only about half of that.
        const QString emoji = QString::fromUtf8("😀").repeated(262128) + "xx"; // four bytes each
        QTest::newRow("1 MiB of emoji") << "big" << map({{"t", emoji}}) << "";
        QTest::newRow("1 MiB of emoji and a byte") << "big" << map({{"t", emoji + "x"}}) << tooLarge.arg(1048577);
        // Two bytes a letter: 524,257 * 2 + 1 = 1,048,515, one byte more than fits.
        QTest::newRow("1 MiB of Turkish letters and a byte")
            << "big" << map({{"t", QString::fromUtf8("ş").repeated(524257) + "x"}}) << tooLarge.arg(1048577);
    }
    void theBoundsCountAsTheHostedDatabaseDoes()
    {
        QFETCH(QString, id);
        QFETCH(QVariantMap, data);
        QFETCH(QString, refusal);
        DocumentReference target = db().collection("things").doc(id);
        constexpr int waitMs = 120000; // large documents are slow under the sanitizers
        // The full message is compared, including the measured number, so the row checks the count
        // itself and not only the refusal. An empty string means the write succeeded.
        QCOMPARE(failureOf(target.set(data), waitMs), refusal);
        const DocumentSnapshot stored = awaitTask(target.get(), waitMs);
        QCOMPARE(stored.exists(), refusal.isEmpty());
        if (stored.exists())
            QVERIFY(stored.get("t") == data.value("t"));
    }

    // A value deep in maps is indexed once, not again inside every map around it: the probe's text
    // 19 maps deep cost 40 bytes of index a byte. Queries on nested fields and on maps still work.
    void theIndexHoldsEachValueOnce()
    {
        const QString text(100000, 'x');
        QVariant deep = text;
        QStringList path;
        // Builds the text 19 maps deep together with the matching path of 19 names, so the two
        // must grow in step.
        for (int level = 0; level < 19; ++level) {
            deep = QVariantMap{{"m", deep}};
            path << "m";
        }
        // The outermost map of "deep" becomes the document itself, which is why its "m" is taken
        // out and set again beside "n". The path of 19 names then leads exactly to the text.
        awaitTask(db().doc("things/deep").set({{"m", deep.toMap().value("m")}, {"n", 1}}));
        // Stays at -1 if the file cannot be opened or read, which fails the check below instead of
        // passing as a small index.
        qint64 indexBytes = -1;
        {
            QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "index");
            file.setDatabaseName(m_backend->databaseFile());
            QSqlQuery query(file);
            // Measures the index straight in the file, since the store's own queries would give
            // the same results however often a value was kept.
            if (file.open()
                && query.exec("SELECT SUM(length(field) + length(key)) FROM field_index WHERE doc_id = 'deep'")
                && query.next())
                indexBytes = query.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase("index");
        // More than the text shows that it is indexed at all. Less than 2000 characters over it
        // leaves room for the field paths, but not for a second copy of the 100,000 characters.
        QVERIFY2(indexBytes > text.size() && indexBytes < text.size() + 2000, qPrintable(QString::number(indexBytes)));

        awaitTask(db().doc("things/other").set({{"m", QVariantMap{{"m", "y"}}}, {"n", 2}}));
        // Finds the text through all 19 levels, so the value can still be queried although the
        // maps around it no longer repeat it.
        QCOMPARE(ids(db().collection("things").where(path.join('.'), Op::Equal, text)), QStringList{"deep"});
        // A map is compared by its whole contents: "other" matches, while "deep" has a further map
        // at the same place.
        QCOMPARE(ids(db().collection("things").where("m", Op::Equal, QVariantMap{{"m", "y"}})), QStringList{"other"});
        QCOMPARE(ids(db().collection("things").where("m", Op::NotEqual, QVariantMap{{"m", "y"}})), QStringList{"deep"});
        QCOMPARE(ids(db().collection("things").orderBy("m")).size(), 2);
    }

    // An index an older build wrote keyed a map by its whole contents only: opened again, the store
    // indexes the fields inside its maps, once.
    void anOlderIndexGetsTheKeysInsideMapsOnce()
    {
        awaitTask(db().doc("things/held").set({{"m", QVariantMap{{"m", "y"}}}}));
        // Works on the file behind the store's back to bring it into the older state. finish() and
        // close() end the statement and the connection at once, so no lock is left for the store
        // to run into.
        const auto inFile = [this](const char *sql) {
            QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "older-index");
            file.setDatabaseName(m_backend->databaseFile());
            QVERIFY(file.open());
            QSqlQuery query(file);
            QVERIFY2(query.exec(QString::fromLatin1(sql)), qPrintable(query.lastError().text()));
            query.finish();
            file.close();
        };
        inFile("DELETE FROM field_index WHERE doc_id = 'held' AND field = 'm.m'");
        // The row "map_keys" goes together with the key, so the file records nothing of the inner
        // fields having been indexed.
        inFile("DELETE FROM meta WHERE name = 'map_keys'");
        QSqlDatabase::removeDatabase("older-index");
        // Opens the store again under another installation's name. The repair has to happen by
        // then, as the next line already queries the inner field.
        m_backend->useInstallation("reopened");
        QCOMPARE(ids(db().collection("things").where("m.m", Op::Equal, "y")), QStringList{"held"});
        // The entry for the whole map was there before and must still be found after the fields
        // inside it are added.
        QCOMPARE(ids(db().collection("things").where("m", Op::Equal, QVariantMap{{"m", "y"}})), QStringList{"held"});
    }

    void snapshotStreamDeliversCurrentStateThenChanges()
    {
        QList<DocumentSnapshot> seen;
        DocumentReference ref = db().doc("things/0123456789abcdef0123456789abcdef");
        for (int i = 0; i < 20; ++i) { // the first snapshot never arrives inside snapshots() itself
            int early = 0;
            // The registration ends with each pass of the loop, and before the counter it refers
            // to, so a late snapshot cannot reach a counter that is gone.
            ListenerRegistration probe = ref.snapshots(this, [&](const DocumentSnapshot &) { ++early; });
            QCOMPARE(early, 0);
        }
        ListenerRegistration sub = ref.snapshots(this, [&](const DocumentSnapshot &snapshot) { seen << snapshot; });
        QCOMPARE(seen.size(), 0);
        QTRY_COMPARE(seen.size(), 1);
        // Listening to a missing document is allowed: the first snapshot says that it does not
        // exist.
        QVERIFY(!seen[0].exists());

        awaitTask(ref.set(map({{"status", "pending"}, {"expirationTime", m_clock->nowMs() + 300000}})));
        // There is no waiting here on purpose. By the time the awaited write is done its snapshot
        // must have been delivered, so code may rely on its listeners being up to date after a
        // write.
        QCOMPARE(seen.size(), 2); // this process's own write arrives at once
        QCOMPARE(seen[1].get("status").toString(), QString("pending"));
        awaitTask(ref.update(map({{"status", "cancelled"}, {"cancelledAt", FieldValue::serverTimestamp()}})));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[2].get("status").toString(), QString("cancelled"));
        awaitTask(ref.remove());
        QCOMPARE(seen.size(), 4);
        // A removal arrives as a snapshot too, one whose exists() is false.
        QVERIFY(!seen[3].exists());
        // Another document's write is not delivered: the next delivery is this document's.
        awaitTask(db().doc("things/ffffffffffffffffffffffffffffffff").set(map({{"status", "other"}})));
        awaitTask(ref.set(map({{"status", "mine"}})));
        QCOMPARE(seen.size(), 5);
        QCOMPARE(seen[4].get("status").toString(), QString("mine"));

        // Removed: nothing more, up to the first snapshot of a listener made after the write.
        sub.remove();
        awaitTask(ref.set(map({{"status", "pending"}})));
        int later = 0;
        ListenerRegistration probe = ref.snapshots(this, [&](const DocumentSnapshot &) { ++later; });
        // The new listener's first snapshot comes after anything the removed one could still have
        // received. Once it is here, an unchanged count of 5 is proof and not just a matter of not
        // having waited long enough.
        QTRY_COMPARE(later, 1);
        QCOMPARE(seen.size(), 5);
    }

    // A refresh that read the document before a write of this process may be delivered after a
    // listener was added: the listener must never see that older state, not even first (a session
    // watch took a stale "inactive" for a sign-out from another device).
    void aRefreshReadBeforeTheListenerNeverReachesIt()
    {
        auto [store, hub, database] = ownClient();
        DocumentReference ref = database->reference({"things", "session"});
        QCOMPARE(failureOf(detail::Database::write(database, ref, detail::WriteMode::Set, map({{"isActive", false}}))),
                 QString());
        int first = 0;
        // This listener stays registered through the case to keep refreshes going. Its empty last
        // argument leaves out a failure callback.
        ListenerRegistration earlier = database->listen(ref, this, [&](const DocumentSnapshot &) { ++first; }, {});
        QTRY_COMPARE(first, 1); // a refresh looks only while someone listens

        QList<bool> seen;
        store->onExternalChange(); // another connection's commit: the refresh reads "inactive" now
        // The write is started but not awaited, so it is still under way when the listener below
        // is added. That puts the refresh's older reading, the write and the new listener in the
        // order that matters.
        QCoro::Task<void> writing =
            detail::Database::write(database, ref, detail::WriteMode::Set, map({{"isActive", true}}));
        ListenerRegistration sub = database->listen(
            ref, this, [&](const DocumentSnapshot &snapshot) { seen << snapshot.get("isActive").toBool(); }, {});
        awaitTask(std::move(writing));
        QTRY_VERIFY(!seen.isEmpty() && seen.last());
        // Exactly one value: a leading false would be the stale state, and a second true the same
        // state delivered twice.
        QCOMPARE(seen, QList<bool>{true});
        earlier.remove();
        sub.remove();
        store->shutdown();
    }

    // A write of this process that reaches a new listener before the listener's first read (taken
    // before the write) is the newer state: the listener starts from it and never sees the older one.
    void aWriteBeforeTheFirstSnapshotIsDeliveredInItsStead()
    {
        auto [store, hub, database] = ownClient();
        DocumentReference ref = database->reference({"things", "order"});
        QCOMPARE(failureOf(detail::Database::write(database, ref, detail::WriteMode::Set, map({{"version", 1}}))),
                 QString());

        // The store waits until both the listener's first read and the write are queued behind each
        // other; this thread looks at neither before both are done: the write's outcome arrives
        // first, the first read's delivery a turn later.
        QSemaphore gate;
        // The semaphore starts empty, so this job holds the store's thread until release(). The
        // listener's first read and then the write queue up behind it in that order.
        store->run<void>([&gate](detail::DocumentStore &) { gate.acquire(); });
        QList<int> seen;
        ListenerRegistration sub = database->listen(
            ref, this, [&](const DocumentSnapshot &snapshot) { seen << snapshot.get("version").toInt(); }, {});
        QCoro::Task<void> writing =
            detail::Database::write(database, ref, detail::WriteMode::Set, map({{"version", 2}}));
        gate.release();
        // An empty job at the end of the queue: once it is done, so are the read and the write.
        // Waiting on the future keeps this thread from processing events, so neither result has
        // been delivered yet.
        store->run<void>([](detail::DocumentStore &) {}).waitForFinished();
        awaitTask(std::move(writing));
        QTRY_VERIFY(!seen.isEmpty());
        // A whole further read gives a late delivery of version 1 time to arrive, so the
        // comparison below would catch it.
        awaitTask(detail::Database::get(database, ref)); // anything still on its way arrives meanwhile
        QCOMPARE(seen, QList<int>{2});
        sub.remove();
        store->shutdown();
    }

    void cancelledOrOrphanedListenersDeliverNothing()
    {
        DocumentReference ref = db().doc("things/watched");
        int beforeFirst = 0;
        {
            // The registration is dropped at the end of the block, before control returns to the
            // event loop, so even the first snapshot must be held back.
            ListenerRegistration dropped = ref.snapshots(this, [&](const DocumentSnapshot &) { ++beforeFirst; });
        } // removed before its first snapshot arrives
        int contextCount = 0;
        // The context is deleted by hand below while the registration "orphan" lives on. The
        // listener must end with its context alone, without a call to remove().
        auto *context = new QObject;
        ListenerRegistration orphan = ref.snapshots(context, [&](const DocumentSnapshot &) { ++contextCount; });
        QTRY_COMPARE(contextCount, 1);
        delete context;

        int selfRemoving = 0;
        // Declared before it is assigned, so that the callback can refer to it and remove its own
        // listener while being called by it.
        ListenerRegistration self;
        self = ref.snapshots(this, [&](const DocumentSnapshot &snapshot) {
            ++selfRemoving;
            // The first snapshot, of the missing document, leaves the listener in place. The
            // second, with a = 1, is counted and removes it, so the write of a = 2 goes unseen and
            // the count ends at 2.
            if (snapshot.exists())
                self.remove();
        });
        QTRY_COMPARE(selfRemoving, 1);
        awaitTask(ref.set(map({{"a", 1}})));
        awaitTask(ref.set(map({{"a", 2}})));
        // A listener made now gets its first snapshot after everything the others could still get.
        int later = 0;
        ListenerRegistration probe = ref.snapshots(this, [&](const DocumentSnapshot &) { ++later; });
        QTRY_COMPARE(later, 1);
        QCOMPARE(beforeFirst, 0);
        QCOMPARE(contextCount, 1);
        QCOMPARE(selfRemoving, 2);
    }

    void consoleWritesReachTheApplicationsListeners()
    {
        int count = 0;
        const QString path = "qr_sessions/0123456789abcdef0123456789abcdef"; // read by id without signing in
        ListenerRegistration sub =
            m_backend->firestore().doc(path).snapshots(this, [&](const DocumentSnapshot &) { ++count; });
        QTRY_COMPARE(count, 1);
        awaitTask(m_backend->console().doc(path).set(map({{"status", "approved"}})));
        // As with a client's own writes, no waiting is needed: the operator's write has reached
        // the application's listener when the awaited set returns.
        QCOMPARE(count, 2);
        QCOMPARE(awaitTask(m_backend->firestore().doc(path).get()).get("status"), QVariant("approved"));
    }

    void operationsBeforeInitialisationFail()
    {
        // Only the backend is taken down. The fixture stays, so cleanup() still has its usual work
        // to do.
        m_fixture->backend.reset();
        // The pointer would otherwise refer to the backend just destroyed. db() must not be used
        // in the rest of this case.
        m_backend = nullptr;
        QVERIFY(!BackendApp::isInitialized());
        try {
            // Asking for the instance must throw at once rather than hand out something that fails
            // later. The QFAIL after it is reached only if nothing was thrown.
            Firestore::instance();
            QFAIL("expected a failure");
        } catch (const BackendFailure &failure) {
            QCOMPARE(failure.code(), QString("no-app"));
        }
    }
};

// Runs the cases on a QCoreApplication, without a display. That still gives them the event loop
// that the deliveries and the QTRY checks need.
QTEST_GUILESS_MAIN(TestDocumentStore)
#include "test_document_store.moc"
