// The shared list model of the screens: a new list reaches the view as the smallest set of row
// changes (an update, an insert, a removal or a move), and the rows always equal the list given.
#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

#include "core/property_notifier.h"
#include "core/record_list_model.h"

namespace {
QVariantMap row(const QString &id, int value = 0)
{
    return {{"id", id}, {"value", value}};
}
QVariantList rows(const QString &ids)
{
    QVariantList list;
    for (const QChar id : ids)
        list.append(row(QString(id)));
    return list;
}

// Two properties with their own signals, as the screens' parts declare them.
class TwoValues : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int first READ first NOTIFY firstChanged)
    Q_PROPERTY(QString second READ second NOTIFY secondChanged)
public:
    int a = 0;
    QString b;
    int first() const { return a; }
    QString second() const { return b; }
signals:
    void firstChanged();
    void secondChanged();
};

// A subclass of an object whose properties are declared by its base (the paged admin lists).
class MoreValues : public TwoValues
{
    Q_OBJECT
};
} // namespace

class TestRecordListModel : public QObject
{
    Q_OBJECT

private slots:
    void rolesAndValues()
    {
        RecordListModel model({"id", "value"}, "id");
        model.setRecords({row("a", 7)});
        const QHash<int, QByteArray> names = model.roleNames();
        QCOMPARE(names.key("value") != 0, true);
        QCOMPARE(model.data(model.index(0), names.key("value")).toInt(), 7);
        QCOMPARE(model.data(model.index(0), names.key("record")).toMap(), row("a", 7));
        QCOMPARE(model.get(0), row("a", 7));
        QCOMPARE(model.get(3), QVariantMap());
    }

    // Each change arrives as the signals of that change alone.
    void smallestChange_data()
    {
        QTest::addColumn<QVariantList>("before");
        QTest::addColumn<QVariantList>("after");
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QVariantList changedValue = rows("abc");
        changedValue[1] = row("b", 5);
        QTest::newRow("same list") << rows("abc") << rows("abc") << 0 << 0 << 0 << 0;
        QTest::newRow("one value") << rows("abc") << changedValue << 1 << 0 << 0 << 0;
        QTest::newRow("insert inside") << rows("abc") << rows("abxc") << 0 << 1 << 0 << 0;
        QTest::newRow("append") << rows("ab") << rows("abc") << 0 << 1 << 0 << 0;
        QTest::newRow("remove inside") << rows("abcd") << rows("acd") << 0 << 0 << 1 << 0;
        QTest::newRow("move to front") << rows("abcd") << rows("dabc") << 0 << 0 << 0 << 1;
        QTest::newRow("emptied") << rows("abc") << QVariantList() << 0 << 0 << 3 << 0;
        QTest::newRow("from empty") << QVariantList() << rows("ab") << 0 << 2 << 0 << 0;
    }
    void smallestChange()
    {
        QFETCH(QVariantList, before);
        QFETCH(QVariantList, after);
        RecordListModel model({"id", "value"}, "id");
        model.setRecords(before);
        QSignalSpy updated(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &RecordListModel::countChanged);
        model.setRecords(after);
        QCOMPARE(model.records(), after);
        QTEST(int(updated.size()), "updated");
        QTEST(int(inserted.size()), "inserted");
        QTEST(int(removed.size()), "removed");
        QTEST(int(moved.size()), "moved");
        QCOMPARE(reset.size(), 0);
        QCOMPARE(count.size(), before.size() == after.size() ? 0 : 1);
    }

    // Any list, duplicate keys included (two members of one name), ends as the rows shown, and
    // every step keeps the model consistent for a view.
    void anyListEndsAsGiven()
    {
        RecordListModel model({"id", "value"}, "id");
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QRandomGenerator random(31);
        for (int round = 0; round < 300; ++round) {
            QVariantList list;
            const int size = int(random.bounded(7));
            for (int i = 0; i < size; ++i)
                list.append(row(QString(QChar('a' + random.bounded(5))), int(random.bounded(3))));
            model.setRecords(list);
            QCOMPARE(model.records(), list);
            QCOMPARE(model.rowCount(), int(list.size()));
        }
    }

    void notifierSignalsOnlyWhatChanged()
    {
        TwoValues object;
        PropertyNotifier notifier(&object);
        QSignalSpy first(&object, &TwoValues::firstChanged);
        QSignalSpy second(&object, &TwoValues::secondChanged);
        notifier.notifyChanged(); // the first reading
        QCOMPARE(first.size() + second.size(), 0);
        object.a = 1;
        notifier.notifyChanged();
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 0);
        notifier.notifyChanged();
        QCOMPARE(first.size(), 1);
        object.b = "x";
        object.a = 2;
        notifier.notifyChanged();
        QCOMPARE(first.size(), 2);
        QCOMPARE(second.size(), 1);
    }

    // Read from the base class on, the base's properties are signalled for a subclass too; the
    // first reading signals every one when it cannot be taken before anyone reads them.
    void notifierReadsTheBaseClassOfASubclass()
    {
        MoreValues object;
        PropertyNotifier notifier(&object, &TwoValues::staticMetaObject, PropertyNotifier::FirstReading::Signalled);
        QSignalSpy first(&object, &TwoValues::firstChanged);
        QSignalSpy second(&object, &TwoValues::secondChanged);
        notifier.notifyChanged();
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        object.a = 3;
        notifier.notifyChanged();
        QCOMPARE(first.size(), 2);
        QCOMPARE(second.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRecordListModel)
#include "test_record_list_model.moc"
