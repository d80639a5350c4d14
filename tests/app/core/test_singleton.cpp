#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include "core/root_window.h"
#include "core/singleton.h"
#include "core/turkish_text.h"

namespace {
QStringList &events()
{
    static QStringList list;
    return list;
}

// Fails its first construction, as a service whose store is not ready yet.
class FlakyService : public QObject, public core::Singleton<FlakyService>
{
public:
    static inline int attempts = 0;
    explicit FlakyService(core::SingletonKey)
    {
        if (++attempts == 1)
            throw std::runtime_error("not ready");
        events() << QStringLiteral("flaky made");
    }
    ~FlakyService() override { events() << QStringLiteral("flaky gone"); }
};

class OtherService : public QObject, public core::Singleton<OtherService>
{
public:
    explicit OtherService(core::SingletonKey) { events() << QStringLiteral("other made"); }
    ~OtherService() override { events() << QStringLiteral("other gone"); }
};
} // namespace

class SingletonTest : public QObject
{
    Q_OBJECT
private slots:
    // Each case makes what it needs: run alone or in any order, it passes.
    void init()
    {
        core::resetSingletons();
        events().clear();
    }

    void failedConstructionIsRetried()
    {
        FlakyService::attempts = 0;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, FlakyService::instance());
        QVERIFY(!FlakyService::hasInstance());
        FlakyService &service = FlakyService::instance();
        QCOMPARE(&FlakyService::instance(), &service);
        QCOMPARE(FlakyService::attempts, 2);
    }

    void resetDestroysNewestFirst()
    {
        FlakyService::attempts = 1; // its next construction succeeds
        FlakyService::instance();
        OtherService::instance();
        core::resetSingletons();
        QCOMPARE(events(), (QStringList{"flaky made", "other made", "other gone", "flaky gone"}));
        QVERIFY(!FlakyService::hasInstance() && !OtherService::hasInstance());
        OtherService::instance();
        OtherService::resetInstance();
        core::resetSingletons(); // the reset one is not destroyed twice
        QCOMPARE(events().count(QStringLiteral("other gone")), 2);
    }

    // Every QML engine gets the C++ instance (Qt 6.4 would make its own for a class with a default
    // constructor), and no engine deletes it.
    void qmlEnginesShareTheInstance()
    {
        core::prepareApplication();
        QPointer<core::TurkishText> instance = &core::TurkishText::instance();
        for (int i = 0; i < 2; ++i) {
            QQmlEngine engine;
            core::prepareEngine(engine);
            QQmlComponent component(&engine);
            component.setData("import QtQml\nimport Tolvix\nQtObject { property var service: TurkishText;"
                              " property string word: TurkishText.upper('istanbul') }",
                              QUrl());
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QCOMPARE(object->property("service").value<QObject *>(), instance.data());
            QCOMPARE(object->property("word").toString(), QStringLiteral("İSTANBUL"));
        }
        QVERIFY(instance);
    }
};

QTEST_MAIN(SingletonTest)
#include "test_singleton.moc"
