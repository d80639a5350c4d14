// How the store reads the JSON text of its documents: every kind of number, tagged value, escape
// and odd but valid text reads back as the value it has always been, and text that is not JSON
// (or not UTF-8) is unreadable. The texts are written straight into the SQLite file of a real
// store in a temporary folder, as another program or an older version would leave them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>

#include "await_task.h"
#include "backend_test_fixture.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

namespace {

const QString dataLoss = "[cloud_firestore/data-loss] A stored document could not be read.";

QVariant integer(qint64 n)
{
    return QVariant::fromValue(n);
}
QVariant timestamp(qint64 ms)
{
    return QVariant::fromValue(Timestamp(ms));
}

// Equal values of the same kind: 5 and 5.0 differ, and so do 0 and -0.0; NaN equals NaN.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType().id() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    if (a.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap m = a.toMap(), n = b.toMap();
        if (m.keys() != n.keys())
            return false;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (!sameValue(it.value(), n.value(it.key())))
                return false;
        return true;
    }
    if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList l = a.toList(), m = b.toList();
        if (l.size() != m.size())
            return false;
        for (int i = 0; i < l.size(); ++i)
            if (!sameValue(l[i], m[i]))
                return false;
        return true;
    }
    return a == b;
}

QString describe(const QVariant &value)
{
    return QString("%1 %2").arg(value.typeName(), value.toString());
}

} // namespace

class TestStoredText : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> f;
    Firestore &db() { return f->backend->console(); }

private slots:
    void init() { f = std::make_unique<BackendTestFixture>(); }
    void cleanup() { f.reset(); }

    void storedTextReadsAsItsValue_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariant>("value"); // the field "a"

        QTest::newRow("integer") << QByteArray("{\"a\":5}") << integer(5);
        QTest::newRow("double with a zero fraction") << QByteArray("{\"a\":5.0}") << QVariant(5.0);
        QTest::newRow("negative zero double") << QByteArray("{\"a\":-0.0}") << QVariant(-0.0);
        QTest::newRow("negative zero integer") << QByteArray("{\"a\":-0}") << integer(0);
        QTest::newRow("exponent") << QByteArray("{\"a\":1E2}") << QVariant(100.0);
        QTest::newRow("underflow") << QByteArray("{\"a\":1e-400}") << QVariant(0.0);
        QTest::newRow("smallest integer")
            << QByteArray("{\"a\":-9223372036854775808}") << integer(std::numeric_limits<qint64>::min());
        QTest::newRow("above the largest integer")
            << QByteArray("{\"a\":18446744073709551615}") << QVariant(18446744073709551615.0);
        QTest::newRow("beyond 64 bits") << QByteArray("{\"a\":99999999999999999999}") << QVariant(1e20);
        QTest::newRow("below the smallest integer")
            << QByteArray("{\"a\":-9223372036854775809}") << QVariant(-9223372036854775809.0);
        QTest::newRow("timestamp") << QByteArray("{\"a\":{\"__timestamp__\":1736942400000}}")
                                   << timestamp(1736942400000);
        QTest::newRow("timestamp named twice: the last")
            << QByteArray("{\"a\":{\"__timestamp__\":1,\"__timestamp__\":2}}") << timestamp(2);
        QTest::newRow("timestamp beside another field: a map")
            << QByteArray("{\"a\":{\"__timestamp__\":1,\"b\":2}}")
            << QVariant(QVariantMap{{"__timestamp__", integer(1)}, {"b", integer(2)}});
        QTest::newRow("timestamp that is text: a map")
            << QByteArray("{\"a\":{\"__timestamp__\":\"1\"}}") << QVariant(QVariantMap{{"__timestamp__", "1"}});
        QTest::newRow("NaN") << QByteArray("{\"a\":{\"__double__\":\"NaN\"}}") << QVariant(std::nan(""));
        QTest::newRow("infinity") << QByteArray("{\"a\":{\"__double__\":\"Infinity\"}}")
                                  << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("negative infinity") << QByteArray("{\"a\":{\"__double__\":\"-Infinity\"}}")
                                           << QVariant(-std::numeric_limits<double>::infinity());
        QTest::newRow("a key twice: the last") << QByteArray("{\"a\":1,\"a\":\"two\"}") << QVariant("two");
        QTest::newRow("escapes") << QByteArray("{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e7\\u0000\"}")
                                 << QVariant(QString("\"\\/\b\f\n\r\tç") + QChar(0));
        QTest::newRow("escaped surrogate pair") << QByteArray("{\"a\":\"\\ud83d\\ude00\"}") << QVariant("\U0001F600");
        QTest::newRow("Turkish and emoji as UTF-8") << QByteArray("{\"a\":\"ğüşıİçö 😀\"}") << QVariant("ğüşıİçö 😀");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << integer(1);
        QTest::newRow("white space around") << QByteArray(" \n{\"a\" : [ true , false , null ] }\n")
                                            << QVariant(QVariantList{true, false, QVariant::fromValue(nullptr)});
    }
    void storedTextReadsAsItsValue()
    {
        QFETCH(QByteArray, text);
        QFETCH(QVariant, value);
        awaitTask(db().doc("things/t").set(QVariantMap{{"a", 0}}));
        QVERIFY(f->backend->storeRawDocument("things", "t", text, true));
        const QVariantMap data = awaitTask(db().doc("things/t").get()).data();
        QCOMPARE(data.keys(), QStringList{"a"});
        QVERIFY2(sameValue(data.value("a"), value),
                 qPrintable(describe(data.value("a")) + " read, " + describe(value) + " expected"));
        // A query reads it the same way.
        const QList<DocumentSnapshot> docs = awaitTask(db().collection("things").get()).docs();
        QCOMPARE(docs.size(), 1);
        QVERIFY(sameValue(docs.first().data().value("a"), value));
        // And so does a read that takes long texts as UTF-8 (these texts are all short).
        const QList<DocumentSnapshot> utf8Docs = awaitTask(db().collection("things").longTextsAsUtf8().get()).docs();
        QCOMPARE(utf8Docs.size(), 1);
        QVERIFY(sameValue(utf8Docs.first().data().value("a"), value));
    }

    void textThatIsNotJsonIsUnreadable_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("lone high surrogate escape") << QByteArray("{\"a\":\"\\ud800\"}");
        QTest::newRow("lone low surrogate escape") << QByteArray("{\"a\":\"\\udc00\"}");
        QTest::newRow("high surrogate before a letter") << QByteArray("{\"a\":\"\\ud800x\"}");
        QTest::newRow("unescaped control character") << QByteArray("{\"a\":\"x\x01y\"}");
        QTest::newRow("surrogate as UTF-8") << QByteArray("{\"a\":\"\xED\xA0\x80\"}");
        QTest::newRow("overlong UTF-8") << QByteArray("{\"a\":\"\xC0\xAF\"}");
        QTest::newRow("beyond U+10FFFF") << QByteArray("{\"a\":\"\xF4\x90\x80\x80\"}");
        QTest::newRow("stray byte") << QByteArray("{\"a\":\"\xFF\"}");
        QTest::newRow("text after the document") << QByteArray("{\"a\":1} x");
        QTest::newRow("number overflow") << QByteArray("{\"a\":1e309}");
        QTest::newRow("leading zero") << QByteArray("{\"a\":01}");
        QTest::newRow("trailing comma") << QByteArray("{\"a\":[1,]}");
        QTest::newRow("unknown escape") << QByteArray("{\"a\":\"\\x\"}");
        QTest::newRow("a list, not a document") << QByteArray("[1]");
        QTest::newRow("white space only") << QByteArray(" ");
    }
    void textThatIsNotJsonIsUnreadable()
    {
        QFETCH(QByteArray, text);
        awaitTask(db().doc("things/t").set(QVariantMap{{"a", 0}}));
        awaitTask(db().doc("things/u").set(QVariantMap{{"a", 1}}));
        QVERIFY(f->backend->storeRawDocument("things", "t", text, true));
        QCOMPARE(failureOf(db().doc("things/t").get()), dataLoss);
        // A query leaves it out and still gives the readable one, whichever way it reads texts.
        for (const Query &query : {Query(db().collection("things")), db().collection("things").longTextsAsUtf8()}) {
            const QList<DocumentSnapshot> docs = awaitTask(query.get()).docs();
            QCOMPARE(docs.size(), 1);
            QCOMPARE(docs.first().id(), QString("u"));
        }
    }

    // Documents at the size limit (a message of a million characters) read back whole, their
    // multi-byte letters included, one after the other.
    void longTextsReadBackWhole()
    {
        QString text;
        while (text.size() < 500000)
            text += QStringLiteral("uzun metin ğüşıİ 😀 ");
        for (const char *id : {"m1", "m2"})
            awaitTask(db().doc(QString("things/") + id).set(QVariantMap{{"text", text}, {"n", 5.0}}));
        for (const DocumentSnapshot &document : awaitTask(db().collection("things").get()).docs()) {
            QCOMPARE(document.get("text").toString(), text);
            QVERIFY(sameValue(document.get("n"), QVariant(5.0)));
        }
    }

    // A read that asks for long texts as UTF-8 gets exactly the values every other read gets,
    // except that a text over longTextBytes comes as its UTF-8 bytes; whether the fast parser or
    // the complete one (a byte order mark sends the text there) read it.
    void longTextsAsUtf8ReadTheSameValues_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("fast parser") << QByteArray();
        QTest::newRow("complete parser") << QByteArray("\xEF\xBB\xBF");
    }
    void longTextsAsUtf8ReadTheSameValues()
    {
        QFETCH(QByteArray, prefix);
        QString turkish;
        while (turkish.toUtf8().size() <= longTextBytes)
            turkish += QStringLiteral("ğüşıİçö 😀 \"\n");
        const QString ascii(int(longTextBytes) + 1, u'a');
        const QString shortText = QStringLiteral("kısa");
        // The document's own text, as another program would have left it (escapes included).
        const QByteArray json = prefix
            + QJsonDocument(QJsonObject{{"text", turkish},
                                        {"ascii", ascii},
                                        {"short", shortText},
                                        {"nested", QJsonObject{{"inner", turkish}}},
                                        {"list", QJsonArray{ascii, 1}}})
                  .toJson(QJsonDocument::Compact);
        awaitTask(db().doc("things/t").set(QVariantMap{{"a", 0}}));
        QVERIFY(f->backend->storeRawDocument("things", "t", json, true));

        const QVariantMap plain = awaitTask(db().doc("things/t").get()).data();
        QCOMPARE(plain.value("text").metaType().id(), QMetaType::QString); // other readers: unchanged
        QCOMPARE(plain.value("text").toString(), turkish);
        const QList<DocumentSnapshot> docs = awaitTask(db().collection("things").longTextsAsUtf8().get()).docs();
        QCOMPARE(docs.size(), 1);
        const QVariantMap data = docs.first().data();
        QCOMPARE(data.keys(), plain.keys());
        const auto isUtf8 = [](const QVariant &v) { return v.metaType() == QMetaType::fromType<Utf8Text>(); };
        QVERIFY(isUtf8(data.value("text")));
        QVERIFY(isUtf8(data.value("ascii")));
        QVERIFY(isUtf8(data.value("nested").toMap().value("inner")));
        QVERIFY(isUtf8(data.value("list").toList().at(0)));
        QCOMPARE(data.value("short").metaType().id(), QMetaType::QString);
        QCOMPARE(data.value("text").toString(), turkish); // QVariant::toString() gives the whole text
        QCOMPARE(textValue(data.value("ascii")), std::optional<QString>(ascii));
        QCOMPARE(data.value("nested").toMap().value("inner").value<Utf8Text>().toString(), turkish);
        QCOMPARE(data.value("list").toList().at(1), integer(1));
        QCOMPARE(textValue(data.value("short")), std::optional<QString>(shortText));
        QCOMPARE(textValue(integer(1)), std::nullopt);
    }

    // The start of a long text and whether it is longer than a length, without converting it all:
    // the same as the whole text's, also where the cut falls inside a multi-byte letter or between
    // the two halves of a surrogate pair.
    void utf8TextStartIsTheWholeTextsStart()
    {
        const QString letters = QStringLiteral("aı😀ğ€x"); // 1, 2, 4, 2, 3 and 1 UTF-8 bytes
        QString text;
        while (text.size() < 400)
            text += letters;
        const Utf8Text utf8(text.toUtf8());
        QCOMPARE(utf8.toString(), text);
        for (qsizetype units = 0; units <= text.size() + 2; ++units) {
            QCOMPARE(utf8.head(units), text.left(units));
            QCOMPARE(utf8.longerThan(units), text.size() > units);
        }
        QCOMPARE(Utf8Text().head(5), QString());
        QVERIFY(!Utf8Text().longerThan(0));
    }
};

QTEST_GUILESS_MAIN(TestStoredText)
#include "test_stored_text.moc"
