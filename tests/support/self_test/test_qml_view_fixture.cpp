#include <QQmlComponent>
#include <QtTest>

#include "instant_animations.h"
#include "qml_view_fixture.h"

namespace {

// A swipe view whose second page holds a button, a button left of the window and one outside its
// clipping parent; each button counts its clicks.
const char probe[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
Item {
    anchors.fill: parent
    property int farClicks: 0
    property int leftClicks: 0
    property int clippedClicks: 0
    SwipeView {
        objectName: "pages"
        width: 300; height: 200
        clip: true
        Item {}
        Item { Button { objectName: "farButton"; text: "far"; onClicked: farClicks++ } }
    }
    Button { objectName: "leftButton"; x: -200; y: 250; text: "left"; onClicked: leftClicks++ }
    Item {
        y: 300; width: 100; height: 40
        clip: true
        Button { objectName: "clippedButton"; x: 150; text: "clipped"; onClicked: clippedClicks++ }
    }
    ColumnLayout {
        y: 360; width: 280
        Rectangle {
            objectName: "errorBox"
            Layout.fillWidth: true
            visible: false
            implicitHeight: errorText.implicitHeight + 24
            Label { id: errorText; objectName: "errorText"; anchors.fill: parent; anchors.margins: 12; wrapMode: Text.Wrap; text: "A notice long enough to wrap over more than one line of its box" }
        }
    }
    TextField { objectName: "typedField"; y: 420; width: 280 }
    NumberAnimation on opacity { objectName: "slowFade"; running: false; from: 1; to: 0.5; duration: 600000 }
}
)";

} // namespace

class TestQmlViewFixture : public QObject
{
    Q_OBJECT

    QQuickItem *loadProbe(QmlViewFixture &view)
    {
        QQmlComponent component(&view.engine());
        component.setData(probe, QUrl(QStringLiteral("qrc:/Probe.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        item->setParent(view.window());
        item->setParentItem(view.window()->contentItem());
        view.settle();
        return item;
    }

private slots:
    // A click on a page that is still sliding in waits until the button is in sight and lands.
    void clickWaitsForAnItemSlidingIntoSight()
    {
        QmlViewFixture view;
        QQuickItem *probeItem = loadProbe(view);
        QVERIFY(probeItem);
        view.find("pages")->setProperty("currentIndex", 1);
        QVERIFY(view.click("farButton"));
        QCOMPARE(probeItem->property("farClicks").toInt(), 1);
    }

    // What no person can reach is not reported as clicked.
    void clickRefusesAnItemOutOfSight_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("counter");
        QTest::newRow("left of the window") << "leftButton"
                                            << "leftClicks";
        QTest::newRow("outside its clipping parent") << "clippedButton"
                                                     << "clippedClicks";
    }
    void clickRefusesAnItemOutOfSight()
    {
        QFETCH(QString, button);
        QFETCH(QString, counter);
        QmlViewFixture view;
        QQuickItem *probeItem = loadProbe(view);
        QVERIFY(probeItem);
        QVERIFY(view.isShown(view.find(button)));
        QVERIFY(!view.isReachable(view.find(button)));
        QVERIFY(!view.click(button));
        QCOMPARE(probeItem->property(qPrintable(counter)).toInt(), 0);
    }

    // A text that appears in a box a layout sizes is waited for until the box has its width: what
    // a test measures right after is what a person sees.
    void waitedTextHasItsLayout()
    {
        QmlViewFixture view;
        QVERIFY(loadProbe(view));
        view.find("errorBox")->setVisible(true);
        QVERIFY(view.waitForText("A notice long enough to wrap over more than one line of its box"));
        auto *text = view.find("errorText");
        QCOMPARE(view.find("errorBox")->width(), 280.0);
        QCOMPARE(text->width(), 256.0);
        QVERIFY(text->property("contentWidth").toReal() <= text->width());
        QVERIFY(text->property("lineCount").toInt() > 1);
    }

    // What is typed is what the field keeps: emoji and Turkish letters too, also at the cursor.
    void typedTextIsKeptWhole()
    {
        QmlViewFixture view;
        QVERIFY(loadProbe(view));
        const QString typed = QString::fromUtf8("Yolda 🚗 👍🏽 ığüşöç İĞÜŞÖÇ");
        QVERIFY(view.typeText("typedField", typed));
        QCOMPARE(view.find("typedField")->property("text").toString(), typed);
        view.find("typedField")->setProperty("cursorPosition", 6);
        view.typeAtCursor(QString::fromUtf8("❤️"));
        QCOMPARE(view.find("typedField")->property("text").toString(),
                 QString(typed).insert(6, QString::fromUtf8("❤️")));
    }

    // With instant animations a ten-minute fade ends in the first frames.
    void instantAnimationsEndAtOnce()
    {
        InstantAnimations instant;
        QmlViewFixture view;
        QQuickItem *probeItem = loadProbe(view);
        QVERIFY(probeItem);
        QObject *fade = view.findObject("slowFade");
        QVERIFY(fade);
        fade->setProperty("running", true);
        QTRY_VERIFY_WITH_TIMEOUT(!fade->property("running").toBool(), 60000);
        QCOMPARE(probeItem->opacity(), 0.5);
    }
};

QTEST_MAIN(TestQmlViewFixture)
#include "test_qml_view_fixture.moc"
