/*
 * Checks the navigator on two levels: without a view, where only the stack, the route names and
 * the push results matter, and with a QmlViewFixture, where the QML StackView has to follow that
 * stack. registerRoutes supplies a small route table, and testPage gives pages whose label tells
 * which route was resolved. The tests share the Navigator and OverlayHost instances, so cleanup
 * resets both after each one. Push results are QCoro tasks: isReady shows whether a page's
 * departure has completed its push, and awaitTask takes the value out.
 */
#include <QtTest>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "log_capture.h"
#include "qml_view_fixture.h"

using core::Navigator;
using core::Route;
using core::Screen;

namespace {
// Describes a page without building it, so it also serves the tests that have no view. The label
// identifies the page, both in labelOf and as text on the screen; refuse makes the page turn down
// back requests.
Screen testPage(const QString &label, bool refuse = false)
{
    return Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/TestPage.qml")),
                       {{QStringLiteral("label"), label}, {QStringLiteral("refuse"), refuse}});
}

// A route table shaped like the application's: fixed routes, a generated one that needs a map
// with a text phoneNumber, and a fallback page for everything else.
void registerRoutes(Navigator &navigator)
{
    navigator.addRoute(Route::fixed(QStringLiteral("/"), testPage(QStringLiteral("Kök"))));
    navigator.addRoute(Route::fixed(QStringLiteral("/main"), testPage(QStringLiteral("Ana"))));
    // An empty optional means that the route does not accept these arguments; resolving then goes
    // on to the unknown-route handler, as the routeTable rows show.
    navigator.addRoute(Route::generated(QStringLiteral("/otp"), [](const QVariant &arguments) -> std::optional<Screen> {
        if (arguments.metaType().id() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariant phone = arguments.toMap().value(QStringLiteral("phoneNumber"));
        // The stored type is compared because toString would also accept a number: 5551112233
        // would become text and pass.
        if (phone.metaType().id() != QMetaType::QString)
            return std::nullopt;
        return testPage(QStringLiteral("Kod: ") + phone.toString());
    }));
    // The name asked for goes into the label, so a test can tell the fallback page from a
    // registered one and see which name led there.
    navigator.setUnknownRouteHandler(
        [](const QString &name) { return testPage(QStringLiteral("Bilinmeyen ") + name); });
}

// Reads the label from the description, not from a built item; a screen without one gives an empty
// text.
QString labelOf(const Screen &screen)
{
    return screen.properties.value(QStringLiteral("label")).toString();
}
} // namespace

class NavigatorTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and after each row of a data-driven one, also
    // when it failed, so that pages and dialogs do not carry over.
    void cleanup()
    {
        core::OverlayHost::instance().reset();
        Navigator::instance().reset();
    }

    void routeTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("label");
        const QVariantMap phone{{QStringLiteral("phoneNumber"), QStringLiteral("+905551112233")}};
        QTest::newRow("fixed") << "/main" << QVariant() << "Ana";
        QTest::newRow("fixed ignores arguments") << "/" << QVariant(phone) << "Kök";
        QTest::newRow("generated with its map") << "/otp" << QVariant(phone) << "Kod: +905551112233";
        QTest::newRow("generated without arguments") << "/otp" << QVariant() << "Bilinmeyen /otp";
        QTest::newRow("generated with a list") << "/otp" << QVariant(QVariantList{1}) << "Bilinmeyen /otp";
        // The number has the right digits but the wrong type, so the route must decline it and not
        // convert it.
        QTest::newRow("phoneNumber not text")
            << "/otp" << QVariant(QVariantMap{{QStringLiteral("phoneNumber"), 5551112233LL}}) << "Bilinmeyen /otp";
        QTest::newRow("unknown name") << "/nowhere" << QVariant() << "Bilinmeyen /nowhere";
    }
    void routeTable()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, arguments);
        QFETCH(QString, label);
        Navigator &navigator = Navigator::instance();
        registerRoutes(navigator);
        // Resolving alone is checked first: it gives the screen and leaves the stack for pushNamed
        // to change.
        QCOMPARE(labelOf(navigator.resolve(name, arguments)), label);
        navigator.pushNamed(name, arguments);
        // The stack keeps the name and arguments as they were asked for, even when the fallback
        // page is what is shown.
        QCOMPARE(navigator.routeNames(), QStringList{name});
        QCOMPARE(navigator.pages().back().arguments, arguments);
    }

    // Resolving fails; pushing the name shows nothing (see unbuildableScreenLeavesTheStack).
    void unknownRouteWithoutHandlerFails()
    {
        Navigator &navigator = Navigator::instance();
        navigator.addRoute(Route::fixed(QStringLiteral("/"), testPage(QStringLiteral("Kök"))));
        // resolve throws to its caller, whereas pushNamed below catches the same failure, logs it
        // and leaves the stack empty.
        try {
            navigator.resolve(QStringLiteral("/nowhere"));
            QFAIL("no failure");
        } catch (const Failure &failure) {
            QCOMPARE(failure.toString(), QStringLiteral("Exception: Unknown route: /nowhere"));
        }
        LogCapture log;
        navigator.pushNamed(QStringLiteral("/nowhere"));
        QCOMPARE(navigator.depth(), 0);
        QVERIFY(log.contains(QStringLiteral("❌ Page cannot be shown: Exception: Unknown route: /nowhere")));
    }

    // Without a view the stack still works; items are built once a StackView is attached.
    void pushCompletesWithThePopResult()
    {
        Navigator &navigator = Navigator::instance();
        registerRoutes(navigator);
        navigator.start(QStringLiteral("/"));
        QCoro::Task<QVariant> main = navigator.pushNamed(QStringLiteral("/main"));
        QCoro::Task<QVariant> direct = navigator.push(testPage(QStringLiteral("Doğrudan")));
        // A page pushed as a bare Screen has no route name and is listed with an empty one.
        QCOMPARE(navigator.routeNames(), (QStringList{"/", "/main", ""}));
        QVERIFY(!main.isReady());
        // The value given to pop completes the push of the page that leaves, here the unnamed one
        // on top; the push of "/main" is still waiting.
        QVERIFY(navigator.pop(QStringLiteral("seçildi")));
        QCOMPARE(test_support::awaitTask(std::move(direct)), QVariant(QStringLiteral("seçildi")));
        QVERIFY(navigator.pop());
        // A pop without a value completes the push with an invalid QVariant.
        QVERIFY(!test_support::awaitTask(std::move(main)).isValid());
        // The last page stays: nothing to go back to on a desktop.
        QVERIFY(!navigator.pop(1));
        // Both forms decline on the last page, and the value 1 above goes nowhere.
        QVERIFY(!navigator.maybePop());
        QCOMPARE(navigator.routeNames(), QStringList{"/"});
    }

    void replaceAndRemoveUntil()
    {
        Navigator &navigator = Navigator::instance();
        registerRoutes(navigator);
        navigator.start(QStringLiteral("/"));
        QCoro::Task<QVariant> a = navigator.push(testPage("A"), QStringLiteral("/a"));
        QCoro::Task<QVariant> b = navigator.push(testPage("B"), QStringLiteral("/b"));
        // The third argument is the result for the page being replaced, so it completes b; c is
        // the new page's own task and waits until "/main" leaves.
        QCoro::Task<QVariant> c = navigator.pushReplacementNamed(QStringLiteral("/main"), {}, QStringLiteral("yerine"));
        QCOMPARE(test_support::awaitTask(std::move(b)), QVariant(QStringLiteral("yerine")));
        QCOMPARE(navigator.routeNames(), (QStringList{"/", "/a", "/main"}));

        QCoro::Task<QVariant> d = navigator.push(testPage("D"), QStringLiteral("/d"));
        // The predicate names the page to stop at, and that page stays. From "/", "/a", "/main",
        // "/d" the upper two go, which completes c and d but not a.
        navigator.popUntil(Navigator::untilRoute(QStringLiteral("/a")));
        QCOMPARE(navigator.routeNames(), (QStringList{"/", "/a"}));
        QVERIFY(c.isReady() && d.isReady() && !a.isReady());

        // Remove every page and push one: the profile's sign-out road.
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/login"), Navigator::removeAll());
        QCOMPARE(navigator.routeNames(), QStringList{"/login"});
        // "/login" is not in the route table, so the page comes from the unknown-route handler
        // while the stack still lists the name asked for.
        QCOMPARE(labelOf(navigator.top()->screen), QStringLiteral("Bilinmeyen /login"));
        // Being removed from under other pages completes a push just as a pop does; otherwise a
        // caller awaiting it would never go on.
        QVERIFY(a.isReady());
        // popUntil never empties the stack.
        navigator.popUntil(Navigator::removeAll());
        QCOMPARE(navigator.depth(), 1);
    }

    // A caller that awaits a result may navigate again as soon as it resumes.
    void awaitingCallerNavigatesFromItsContinuation()
    {
        Navigator &navigator = Navigator::instance();
        registerRoutes(navigator);
        navigator.start(QStringLiteral("/"));
        // The navigator comes in as a parameter and not as a capture: captures live in the lambda
        // object, while parameters are kept in the coroutine's own frame.
        auto flow = [](Navigator &nav) -> QCoro::Task<QString> {
            const QVariant answer = co_await nav.push(testPage("Soru"), QStringLiteral("/question"));
            nav.pushReplacementNamed(QStringLiteral("/main"));
            co_return answer.toString();
        };
        QCoro::Task<QString> task = flow(navigator);
        // The pop takes the stack from "/", "/question" to "/" and resumes flow, which replaces
        // "/" with "/main". That leaves one page, though the navigation started inside the
        // completion of another.
        navigator.pop(QStringLiteral("evet"));
        QCOMPARE(test_support::awaitTask(std::move(task)), QStringLiteral("evet"));
        QCOMPARE(navigator.routeNames(), QStringList{"/main"});
    }

    void viewMirrorsTheStack()
    {
        Navigator &navigator = Navigator::instance();
        registerRoutes(navigator);
        navigator.start(QStringLiteral("/")); // before the view: built on attach
        QmlViewFixture view;
        auto *stack = view.find<QQuickItem>(QStringLiteral("rootStack"));
        QVERIFY(stack);
        // Comparing the current item as well as the depth catches a view that has the right number
        // of pages but shows the wrong one.
        const auto mirrored = [&] {
            return stack->property("depth").toInt() == navigator.depth()
                && stack->property("currentItem").value<QQuickItem *>() == navigator.topItem();
        };
        QVERIFY(navigator.topItem());
        // The view may catch up only after some event loop turns, so the comparison is retried and
        // not made once.
        QTRY_VERIFY(mirrored());
        QVERIFY(view.waitForText(QStringLiteral("Kök")));

        navigator.pushNamed(QStringLiteral("/otp"),
                            QVariantMap{{QStringLiteral("phoneNumber"), QStringLiteral("+90 555")}});
        QTRY_VERIFY(mirrored());
        QVERIFY(view.waitForText(QStringLiteral("Kod: +90 555")));
        // A QPointer turns null when its object is destroyed, which is how the end of the replaced
        // page is seen below.
        QPointer<QQuickItem> otp = navigator.topItem();

        navigator.pushReplacement(testPage(QStringLiteral("Yerine")));
        QTRY_VERIFY(mirrored());
        QVERIFY(view.waitForText(QStringLiteral("Yerine")));
        // The replaced page is destroyed once the view has animated it away.
        QTRY_VERIFY(otp.isNull());

        navigator.push(
            Screen::type(QStringLiteral("SplashView"), {{QStringLiteral("message"), QStringLiteral("Bekleyin")}}));
        QTRY_VERIFY(mirrored());
        QVERIFY(view.waitForText(QStringLiteral("Bekleyin")));

        // Before this the stack holds "/", the unnamed replacement and the splash page. The upper
        // two are removed and "/main" goes on top of "/", hence the depth of 2.
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/main"), Navigator::untilRoute(QStringLiteral("/")));
        QTRY_VERIFY(mirrored());
        QCOMPARE(stack->property("depth").toInt(), 2);
        navigator.pop();
        QTRY_VERIFY(mirrored());
        QVERIFY(view.waitForText(QStringLiteral("Kök")));
    }

    // A page that cannot be built is logged and not shown; every push form leaves the stack as
    // it was and answers null at once.
    void unbuildableScreenLeavesTheStack()
    {
        Navigator &navigator = Navigator::instance();
        // Without a route table and a fallback, "/nowhere" has to fail in the three named pushes
        // below.
        navigator.clearRoutes();
        QmlViewFixture view;
        navigator.push(testPage(QStringLiteral("Bir")));
        view.settle();
        // Kept to show later that the very same item is still on top, not a copy built anew.
        QQuickItem *bottom = navigator.topItem();
        const Screen faulty = Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/FaultyPage.qml")));
        LogCapture log;
        // Each call expects one message, so the two pushes of the faulty page need two. Qt Test
        // also fails the test when an expected message does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot build NoSuchScreen"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot build FaultyPage: .*FINAL"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot build FaultyPage: .*FINAL"));
        std::vector<QCoro::Task<QVariant>> pushes;
        // Three pushes have a screen that cannot be built and three a name that cannot be
        // resolved. The replacing and removing forms matter most: they must not take the old page
        // away before the new one exists.
        pushes.push_back(navigator.push(Screen::type(QStringLiteral("NoSuchScreen"))));
        pushes.push_back(navigator.pushReplacement(faulty));
        pushes.push_back(navigator.pushAndRemoveUntil(faulty, Navigator::removeAll()));
        pushes.push_back(navigator.pushNamed(QStringLiteral("/nowhere")));
        pushes.push_back(navigator.pushReplacementNamed(QStringLiteral("/nowhere")));
        pushes.push_back(navigator.pushNamedAndRemoveUntil(QStringLiteral("/nowhere"), Navigator::removeAll()));
        for (QCoro::Task<QVariant> &push : pushes) {
            // Readiness is checked before awaiting, since awaitTask alone would not show that the
            // answer was there at once.
            QVERIFY(push.isReady());
            QVERIFY(test_support::awaitTask(std::move(push)).isNull());
        }
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.topItem(), bottom);
        // Six failed pushes give six lines, one each, whichever step failed.
        QCOMPARE(log.startingWith(QStringLiteral("❌ Page cannot be shown: ")).size(), 6);
        QVERIFY(log.contains(QStringLiteral("❌ Page cannot be shown: Exception: Unknown route: /nowhere")));
    }

    // A click that opens a view which cannot be built: logged, the person stays on their page.
    void clickOnAFaultyScreenKeepsThePage()
    {
        Navigator &navigator = Navigator::instance();
        QmlViewFixture view;
        navigator.push(Screen::url(QUrl::fromLocalFile(QStringLiteral(TOLVIX_TEST_QML_DIR "/OpeningPage.qml"))));
        QVERIFY(view.waitForPages());
        // The capture starts after the page is up, so that it holds only what the click causes.
        LogCapture log;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot build NoSuchScreen"));
        QVERIFY(view.click("openButton"));
        view.settle();
        QCOMPARE(navigator.depth(), 1);
        // Exactly one line: the failure is reported once, not again by the page that asked for the
        // push.
        QCOMPARE(
            log.startingWith(QStringLiteral("❌ Page cannot be shown: Exception: Cannot build NoSuchScreen")).size(), 1);
    }

    // Alt+Left and the mouse's back button ask for a pop; a refusing page (an area's root) stays
    // and hears of each refusal. Escape pops a page that allows it and leaves a refusing one alone,
    // unasked: it never leaves an area.
    void backRequestsHonourRefusal()
    {
        Navigator &navigator = Navigator::instance();
        QmlViewFixture view;
        navigator.push(testPage(QStringLiteral("Alt")));
        navigator.push(testPage(QStringLiteral("Üst"), true));
        view.settle();
        QQuickItem *top = navigator.topItem();
        QVERIFY(view.waitForText(QStringLiteral("Üst")));

        // The refusal count runs 1 for Alt+Left, 2 for the back button, still 2 after two Escapes,
        // then 3 for maybePop, which asks the page as the first two do.
        view.pressKey(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(top->property("refusals").toInt(), 1);
        QVERIFY(view.click(top, Qt::BackButton));
        QCOMPARE(top->property("refusals").toInt(), 2);
        view.pressKey(Qt::Key_Escape);
        view.pressKey(Qt::Key_Escape);
        QCOMPARE(top->property("refusals").toInt(), 2);
        QVERIFY(!navigator.maybePop());
        QCOMPARE(top->property("refusals").toInt(), 3);
        QCOMPARE(navigator.depth(), 2);
        // pop() itself is not a request: it always pops (a dialog's "Çıkış Yap").
        top->setProperty("refuse", false);
        // With the refusal lifted, Escape pops the page, and the count of 3 shows that no refusal
        // was reported on the way.
        view.pressKey(Qt::Key_Escape);
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(top->property("refusals").toInt(), 3);
        // The bottom page is not asked either.
        view.pressKey(Qt::Key_Escape);
        QCOMPARE(navigator.depth(), 1);
    }

    // The refusal may sit on an item inside the page (a shell shown inside a wrapper page).
    void refusalInsideThePage()
    {
        Navigator &navigator = Navigator::instance();
        QmlViewFixture view;
        navigator.push(testPage(QStringLiteral("Alt")));
        navigator.push(testPage(QStringLiteral("Dış")));
        QQuickItem *page = navigator.topItem();
        QQmlComponent inner(&view.engine());
        // The item is written inline because only its PopScope matters; the outer page itself
        // allows a pop.
        inner.setData("import QtQuick\nimport Tolvix\nItem { PopScope.canPop: false }", QUrl());
        auto *child = qobject_cast<QQuickItem *>(inner.create());
        QVERIFY(child);
        // The visual parent is what places the item inside the page, and the refusal is found
        // through it.
        child->setParentItem(page);
        QVERIFY(!navigator.maybePop());
        QCOMPARE(navigator.depth(), 2);
        // Once the refusing item is gone the same request succeeds, so the refusal is not
        // remembered by the page around it.
        delete child;
        QVERIFY(navigator.maybePop());
    }

    void backClosesTheTopDialogFirst()
    {
        Navigator &navigator = Navigator::instance();
        QmlViewFixture view;
        navigator.push(testPage(QStringLiteral("Alt")));
        navigator.push(testPage(QStringLiteral("Üst")));
        // The dialog lies over the pages and is not part of the stack, so the depth stays 2 while
        // it is open.
        QCoro::Task<bool> confirmed =
            core::OverlayHost::instance().confirm({QStringLiteral("Sil"), QString(), QStringLiteral("Sil"), true});
        QVERIFY(view.waitForText(QStringLiteral("İptal")));
        // The first Escape closes the dialog and answers its question with false, leaving both
        // pages; only the second one reaches the navigator and pops.
        view.pressKey(Qt::Key_Escape);
        QVERIFY(confirmed.isReady());
        QVERIFY(!test_support::awaitTask(std::move(confirmed)));
        QCOMPARE(navigator.depth(), 2);
        view.pressKey(Qt::Key_Escape);
        QCOMPARE(navigator.depth(), 1);
    }

    void resetCompletesWaitingPushes()
    {
        Navigator &navigator = Navigator::instance();
        navigator.push(testPage("A"));
        QCoro::Task<QVariant> b = navigator.push(testPage("B"));
        // Unlike pop and popUntil, clear takes the last page too. It must complete the waiting
        // pushes, or the coroutines awaiting them would stay suspended.
        navigator.clear();
        QVERIFY(b.isReady());
        QCOMPARE(navigator.depth(), 0);
    }
};

QTEST_MAIN(NavigatorTest)
#include "test_navigator.moc"
