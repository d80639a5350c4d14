// The community rail's tooltips under a real X server, moved to with the server's own pointer:
// a tip shows beside the button the pointer was moved onto and is gone from the picture when the
// pointer moves on, to the next button or away; none shows behind a dialog, and none for a
// button that came under a pointer at rest (the rail brought back by the columns button).
#include <QtTest>

#include <QGuiApplication>
#include <QStyleHints>

#include "call_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "qml_view_fixture.h"
#include "real_window.h"
#include "screens/community/community_screen.h"

namespace {

QRect sceneBox(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    // A tooltip: its box in its parent's coordinates.
    auto *parent = object->property("parent").value<QQuickItem *>();
    const QRectF local(object->property("x").toReal(), object->property("y").toReal(),
                       object->property("width").toReal(), object->property("height").toReal());
    return parent ? parent->mapRectToScene(local).toAlignedRect() : QRect();
}

QPoint screenPoint(QQuickItem *item, QPointF offset = {})
{
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return item->window()->mapToGlobal((box.center() + offset).toPoint());
}

// How far the area of one picture is from the same area of another: the mean difference of
// their channels (0 to 255).
double difference(const QImage &a, const QImage &b, const QRect &area)
{
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!a.rect().contains(x, y) || !b.rect().contains(x, y))
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            count += 3;
        }
    return count ? sum / count : 0;
}

} // namespace

class TestRailTooltipsRealWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;

public:
    static void initMain() { test_support::XServer::useForThisProcess(); }

private slots:
    void init()
    {
        QVERIFY2(test_support::XServer::shared().isRunning(), qPrintable(test_support::XServer::shared().error()));
        f = std::make_unique<CallFixture>();
    }
    void cleanup()
    {
        core::OverlayHost::instance().reset();
        core::Navigator::instance().clear();
        f.reset();
    }

    void tipsGoWithThePointerAndStayOutOfDialogs()
    {
        QmlViewFixture view(QSize(1100, 860));
        QVERIFY(view.loadPage(core::Screen::type("CommunityScreen")));
        test_support::RealInput input;
        QVERIFY(input.isAvailable());
        QVERIFY(input.activate(view.window()));
        test_support::XServer &server = test_support::XServer::shared();
        QQuickItem *page = view.find("communityScreen");
        QVERIFY(page);
        input.moveTo(screenPoint(page));
        QVERIFY(drawFrames(view.window(), 2));
        const QImage untouched = server.grabWindow(view.window());

        const QStringList buttons{"homeButton", "railButton_main_server"};
        // Painted: the tip's area is not what it was before; gone: it is again.
        const auto painted = [&](QObject *tip) {
            return difference(server.grabWindow(view.window()), untouched, sceneBox(tip).adjusted(2, 2, -2, -2)) > 20;
        };
        const auto gone = [&](QObject *tip) {
            return !tip->property("visible").toBool()
                && difference(server.grabWindow(view.window()), untouched, sceneBox(tip).adjusted(2, 2, -2, -2)) < 3;
        };
        QObject *previous = nullptr;
        for (const QString &name : buttons) {
            QQuickItem *button = view.find(name);
            QVERIFY2(button, qPrintable(name));
            input.moveTo(screenPoint(button));
            QObject *tip = view.findObject(name + "Tip");
            QVERIFY2(tip, qPrintable(name));
            QTRY_VERIFY2(tip->property("visible").toBool() && tip->property("opacity").toReal() == 1.0,
                         qPrintable(name));
            QTRY_VERIFY2(painted(tip), qPrintable(name));
            if (previous)
                QTRY_VERIFY2(gone(previous), qPrintable(name + " left the tip before it"));
            previous = tip;
        }
        input.moveTo(screenPoint(page));
        QTRY_VERIFY(gone(previous));

        // A dialog opened by a real click: no tip for the button clicked, nor for any the pointer
        // then crosses behind the dialog.
        QQuickItem *add = view.find("addCommunityButton");
        input.moveTo(screenPoint(add));
        QObject *addTip = view.findObject("addCommunityButtonTip");
        QTRY_VERIFY(addTip->property("visible").toBool());
        QVERIFY(input.click(add));
        QTRY_VERIFY(core::OverlayHost::instance().topOverlay());
        for (const QString &name : buttons) {
            input.moveTo(screenPoint(view.find(name)));
            input.moveTo(screenPoint(view.find(name), QPointF(3, 3)));
            QVERIFY(drawFrames(view.window(), 2));
            QVERIFY2(!view.find(name)->property("tipWanted").toBool(), qPrintable(name));
        }
        for (const QString &name : buttons + QStringList{"addCommunityButton"})
            QTRY_VERIFY2(!view.findObject(name + "Tip")->property("visible").toBool(), qPrintable(name));
    }

    // In a narrow window the columns button gives way to the rail, whose first button then lies
    // under the pointer at rest: no tip for it until the pointer moves.
    void noTipForAButtonThatCameUnderThePointer()
    {
        QmlViewFixture view(QSize(360, 480));
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        QVERIFY(page);
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        test_support::RealInput input;
        QVERIFY(input.activate(view.window()));
        s->rail()->selectServer("main_server");
        s->channels()->channelPressed("general_text");
        f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QTRY_VERIFY(view.isShown(view.find("showColumnsButton")));
        QVERIFY(view.waitForPages());
        QQuickItem *columns = view.find("showColumnsButton");
        QVERIFY(input.click(columns));
        QQuickItem *home = view.find("homeButton");
        QTRY_VERIFY(view.isShown(home));
        QTRY_VERIFY(home->property("hovered").toBool());
        QVERIFY(drawFrames(view.window(), 2));
        QVERIFY(home->property("tipWanted").isValid());
        QVERIFY(!home->property("tipWanted").toBool());
        QVERIFY(!view.findObject("homeButtonTip")->property("visible").toBool());

        // The person moves the pointer a little: now it is pointed at.
        input.moveTo(screenPoint(home, QPointF(2, 2)));
        QTRY_VERIFY(view.findObject("homeButtonTip")->property("visible").toBool());
    }

    // A window that opens under a pointer at rest, as the application does when it starts where the
    // pointer was left: the button under it is hovered, yet nobody pointed at it.
    void noTipBeforeThePointerFirstMoves()
    {
        test_support::RealInput input;
        QVERIFY(input.isAvailable());
        const QPoint farCorner(test_support::XServer::screenWidth - 2, test_support::XServer::screenHeight - 2);
        input.moveTo(farCorner);
        // Where the button will be: a first window, away from the pointer, measured and closed.
        QPoint onHome;
        {
            QmlViewFixture view(QSize(360, 480));
            QVERIFY(view.loadPage(core::Screen::type("CommunityScreen")));
            QQuickItem *home = view.find("homeButton");
            QTRY_VERIFY(view.isShown(home));
            QVERIFY(!view.window()->geometry().contains(farCorner));
            onHome = screenPoint(home);
        }
        // The pointer rests there with no window of ours under it, and the window opens.
        input.moveTo(onHome);
        QmlViewFixture view(QSize(360, 480));
        QVERIFY(view.loadPage(core::Screen::type("CommunityScreen")));
        QQuickItem *home = view.find("homeButton");
        QTRY_VERIFY(view.isShown(home));
        QCOMPARE(screenPoint(home), onHome);
        QTRY_VERIFY(home->property("hovered").toBool());
        QVERIFY(drawFrames(view.window(), 2));
        QVERIFY(!home->property("tipWanted").toBool());
        QVERIFY(!view.findObject("homeButtonTip")->property("visible").toBool());

        // A move to where no earlier case left the pointer: Qt drops a move to its last known position.
        input.moveTo(onHome + QPoint(-3, 1));
        QTRY_VERIFY(view.findObject("homeButtonTip")->property("visible").toBool());
    }
};

QTEST_MAIN(TestRailTooltipsRealWindow)
#include "test_rail_tooltips_real_window.moc"
