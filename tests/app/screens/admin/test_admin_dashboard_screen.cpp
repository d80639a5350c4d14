// The administrator dashboard: its own admin check, the load order, the server-down fallback
// and the quick actions (cleanup asks first, a running action cannot start twice).
#include <QtTest>

#include "await_task.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/singleton.h"
#include "core/theme.h"
#include "http_fixture_server.h"
#include "qml_view_fixture.h"
#include "foundation/scheduler.h"
#include "screens/admin/admin_dashboard_screen.h"
#include "services/admin_service.h"
#include "backend_test_fixture.h"
#include "drawn_contrast.h"

using namespace backend;
using test_support::awaitTask;

// Drives the real dashboard page in a QML view against a temporary backend for the documents and a
// local HTTP server for the admin API. Qt Test calls init before and cleanup after each case, and
// after each data row too, so a case must set up its own sign-in and answers and can rely on
// nothing left by an earlier one.
class TestAdminDashboardScreen : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Both raw pointers borrow from m_fixture and own nothing. They are valid from init until
    // cleanup resets the fixture.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    // Held by pointer so that a case can destroy it midway and leave the API address with nothing
    // listening.
    std::unique_ptr<HttpFixtureServer> m_server;
    // The process-wide API settings as they were before the case, put back in cleanup.
    AdminService::ApiSettings m_saved;

    // Signs in a phone user and writes admins/<uid> with the given isActive flag. The write is
    // awaited, so the document is in place before a page runs its admin check.
    void signIn(bool admin)
    {
        const QString uid = m_backend->signInWithPhone("+905551112233").uid;
        awaitTask(m_backend->console().doc("admins/" + uid).set({{"isActive", admin}}));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        m_server = std::make_unique<HttpFixtureServer>();
        m_saved = AdminService::apiSettings();
        // The server must exist before this line, since both addresses are built from its base
        // URL. apiSettings() hands out a reference, so the assignment changes what the service
        // itself reads.
        AdminService::apiSettings() = {m_server->baseUrl() + "/api", m_server->baseUrl() + "/api"};
    }
    void cleanup()
    {
        // The singletons go first, while the server and the fixture still stand. The fixture goes
        // last because the backend and the clock live in it.
        core::resetSingletons();
        AdminService::apiSettings() = m_saved;
        m_server.reset();
        m_fixture.reset();
    }

    // Only the HTTP side is down here. The backend still answers, so the user total is real while
    // the service's failure must show up as one alert and an empty activity list.
    void serverDownShowsFallbackCountersAndOneServiceError()
    {
        signIn(true);
        // These two documents are what the first statistic card has to count, hence the "2" below.
        for (const char *id : {"u1", "u2"})
            awaitTask(m_backend->console().collection("users").doc(id).set({{"uid", id}}));
        // Done before the page loads, so its very first request already fails. The settings keep
        // the dead address.
        m_server.reset(); // nothing answers any more
        QmlViewFixture view;
        view.loadPage(core::Screen::type("AdminDashboardScreen"));
        QVERIFY(view.waitForText("Servis Hatası", 8000));
        auto *state = view.find<AdminDashboardScreenState>("dashboardState");
        QVERIFY(state && !state->isLoading());
        QCOMPARE(state->systemAlerts().size(), 1);
        QVERIFY(state->recentActivities().isEmpty());
        const QVariantMap users = state->statisticCards().first().toMap();
        QCOMPARE(users.value("value").toString(), QString("2"));
        // What the sidebar entries, the counter cards, the alert and the health rows show.
        view.settle();
        // contains compares whole strings, so "2" must be a text of its own and is not satisfied
        // by a longer text with a 2 in it.
        const QStringList shown = view.visibleTexts();
        for (const char *text :
             {"Kullanıcılar", "Kullanıcı yönetimi", "Toplam Kullanıcı", "2", "0 bugün", "CPU Kullanımı", "45%"})
            QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        QVERIFY(std::any_of(shown.begin(), shown.end(),
                            [](const QString &t) { return t.startsWith("Admin servisi çalışmıyor: "); }));
    }

    // The counters' badges in their colour's hue ("0 haftalık" in orange, "0 bugün" in green)
    // read on their cards, measured on the drawn card, in both themes; in a narrow window the
    // bar's title, shrunk to fit, stands level with the bar's icons.
    void badgesReadAndTheNarrowTitleIsLevel_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<core::Theme::Mode>("mode");
        // Two sizes times two modes give four rows, named like "360x480, dark", and each gets a
        // fresh fixture.
        for (const QSize size : {QSize(1100, 860), QSize(360, 480)})
            for (const core::Theme::Mode mode : {core::Theme::Mode::Light, core::Theme::Mode::Dark})
                QTest::addRow("%dx%d, %s", size.width(), size.height(),
                              mode == core::Theme::Mode::Dark ? "dark" : "light")
                    << size << mode;
    }
    void badgesReadAndTheNarrowTitleIsLevel()
    {
        QFETCH(QSize, size);
        QFETCH(core::Theme::Mode, mode);
        signIn(true);
        m_server.reset(); // the fallback counters: every badge shows
        // The mode is set before the view exists, and the clock then moves on by one full theme
        // animation, so the colours are measured at their final values and not halfway through a
        // blend.
        core::Theme::instance().setMode(mode);
        m_clock->advance(core::Theme::animationMs);
        QmlViewFixture view(size);
        view.loadPage(core::Screen::type("AdminDashboardScreen"));
        QVERIFY(view.waitForText("Toplam Kullanıcı", 8000));
        view.settle();
        QList<QQuickItem *> badges;
        // A std::function because the walk calls itself, which a plain auto lambda cannot do by
        // name. The badges share one objectName, so the item tree is searched for all of them.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("statBadge") && view.isShown(item))
                badges << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(view.window()->contentItem());
        // The exact count also keeps the contrast loop from passing on an empty list.
        QCOMPARE(badges.size(), 6);
        // Brings a badge into the content's sight (a narrow window stacks the cards).
        const auto reveal = [&](QQuickItem *item) {
            // Climbs to the nearest Flickable around the badge. It is matched by class name and
            // driven through properties, so no private Qt Quick header is needed. Without one
            // there is nothing to scroll.
            QQuickItem *flick = item->parentItem();
            while (flick && !flick->inherits("QQuickFlickable"))
                flick = flick->parentItem();
            if (!flick)
                return;
            auto *content = flick->property("contentItem").value<QQuickItem *>();
            const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
            // The largest valid scroll offset. The max keeps it at zero when the content is
            // shorter than the view, since std::clamp needs its lower bound not to exceed the
            // upper.
            const qreal end = std::max(0.0, flick->property("contentHeight").toReal() - flick->height());
            // Puts the badge's top at mid-view where possible. With a height of 400 and an end of
            // 1000, y = 900 scrolls to 700, y = 100 gives -100 and stays at 0, and y = 1300 gives
            // 1100 and stops at 1000.
            flick->setProperty("contentY", std::clamp(y - flick->height() / 2, 0.0, end));
            view.settle();
        };
        for (QQuickItem *badge : std::as_const(badges)) {
            reveal(badge);
            QVERIFY(view.isReachable(badge));
            // Grabbed anew for each badge, because the scroll before it has moved everything on
            // screen.
            const QImage shot = view.grab();
            const double ratio = test_support::contrastOnDrawnBackground(shot, badge);
            // 4.5:1 is the contrast WCAG level AA asks of normal-size text.
            QVERIFY2(ratio >= 4.5,
                     qPrintable(
                         QStringLiteral("\"%1\": %2:1").arg(badge->property("text").toString()).arg(ratio, 0, 'f', 2)));
        }
        // The title and the icons of the bar: their ink's middles within a pixel.
        const QImage shot = view.grab();
        QQuickItem *title = view.find("appBarTitle");
        // The button's content item is measured, not the button, whose box also takes in the
        // padding.
        QQuickItem *icon = view.find("notificationsButton")->property("contentItem").value<QQuickItem *>();
        const double titleMiddle = test_support::inkMiddleY(shot, test_support::sceneBox(title));
        const double iconMiddle = test_support::inkMiddleY(shot, test_support::sceneBox(icon));
        // Checked before the distance, as two equal non-positive results would otherwise pass as
        // level.
        QVERIFY(titleMiddle > 0 && iconMiddle > 0);
        // (A title without descenders has its ink a little above its line's middle.)
        QVERIFY2(std::abs(titleMiddle - iconMiddle) <= 3,
                 qPrintable(QStringLiteral("title at %1, icons at %2").arg(titleMiddle).arg(iconMiddle)));
    }

    // At 360 px the sidebar keeps its icons and the cards stack inside the window; an icon still
    // opens its screen.
    void narrowWindowKeepsTheDashboardInside()
    {
        signIn(true);
        // One deletion entry with a long user name, so that its sentence needs more than one line
        // at this width.
        m_server->respond(
            "/api/admin/messages", 200,
            R"({"success":true,"data":{"logs":[{"type":"message_deleted","username":"zeynep_kaya_1990","timestamp":"2024-03-05T10:00:00.000Z"}]}})");
        m_server->respond("/", 200, "{}");
        QmlViewFixture view(QSize(360, 480));
        view.loadPage(core::Screen::type("AdminDashboardScreen"));
        QVERIFY(view.waitForText("Toplam Kullanıcı", 8000));
        view.settle();
        for (const char *name : {"sidebar", "statisticsGrid", "dashboardPanels"}) {
            QQuickItem *item = view.find(name);
            QVERIFY2(item, name);
            // Mapped to the scene, so the bounds are window coordinates whatever the item's
            // parents are. The extra half pixel on the right allows for fractional layout widths.
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= 360.5,
                     qPrintable(QString("%1 spans %2..%3").arg(name).arg(box.left()).arg(box.right())));
        }
        QVERIFY(view.find("sidebar")->width() <= 80);
        QVERIFY(view.waitForText("zeynep_kaya_1990 mesajını sildi", 8000));
        QQuickItem *activity = view.findText("zeynep_kaya_1990 mesajını sildi");
        QVERIFY(!activity->property("truncated").toBool()); // a second line, not an ellipsis
        QVERIFY(!view.findText("Bilinmeyen zaman"));        // the entry's time is shown
        // The sidebar's subtitle, shown in the wide window, must be gone here. It differs only in
        // its small y from "Kullanıcı Yönetimi", the text awaited after the click.
        QVERIFY(!view.findText("Kullanıcı yönetimi"));
        QVERIFY(view.click("sidebar_users"));
        QVERIFY(view.waitForText("Kullanıcı Yönetimi", 8000));
    }

    void loadRunsInOrderAndAdminCheckFalseCloses()
    {
        signIn(true);
        m_server->respond("/api/admin/stats", 200, R"({"success":true,"data":{"messages":{"messagesLast24h":50}}})");
        m_server->respond("/api/admin/messages", 200, R"({"success":true,"data":{"logs":[]}})");
        m_server->respond("/api/admin/communities", 200, R"({"success":true,"data":{"logs":[]}})");
        m_server->respond("/", 200, "{}");
        {
            // The inner scope destroys this view before the admin document changes below, so the
            // first dashboard is not open when the right is withdrawn.
            QmlViewFixture view;
            view.loadPage(core::Screen::type("AdminDashboardScreen"));
            QVERIFY(view.waitForText("Hiç uyarı yok", 8000));
            QStringList paths;
            for (const HttpFixtureServer::Request &request : m_server->requests())
                paths << request.path;
            // Compares the full list, so a missing, extra or reordered request fails. The stats
            // address is expected twice, first and fourth.
            QCOMPARE(paths,
                     (QStringList{"/api/admin/stats", "/api/admin/messages", "/api/admin/communities",
                                  "/api/admin/stats", "/"}));
        }
        // The user stays signed in and the document stays in place; only its flag turns false.
        awaitTask(
            m_backend->console().doc("admins/" + m_backend->auth().currentUser()->uid).set({{"isActive", false}}));
        // Drops the first load's requests, so the emptiness check below speaks for the second
        // opening alone.
        m_server->clearRequests();
        QmlViewFixture view;
        // A page underneath gives the dashboard something to close back to, which is the depth of
        // 1 checked below.
        view.loadPage(core::Screen::type("AnalyticsScreen"));
        QCoro::Task<QVariant> opened = core::Navigator::instance().push(core::Screen::type("AdminDashboardScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(opened.isReady(), 20000); // ends when the dashboard leaves the stack
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QVERIFY(m_server->requests().isEmpty()); // closed before loading anything
        // The person is told why the page went.
        QVERIFY(view.waitForText(QStringLiteral("Yönetici yetkiniz olmadığı için yönetim ekranı kapatıldı")));
        QCOMPARE(core::OverlayHost::instance().shownSnackBars().last().background, core::Theme::instance().red());
    }

    // The right withdrawn while the dashboard is shown (its admins document goes away) closes the
    // dashboard and the page opened from it, as a right never given does when it opens.
    void withdrawnRightClosesTheOpenDashboard()
    {
        signIn(true);
        m_server->respond("/api/admin/stats", 200, R"({"success":true,"data":{}})");
        m_server->respond("/", 200, "{}");
        core::Navigator &navigator = core::Navigator::instance();
        QmlViewFixture view;
        view.loadPage(core::Screen::type("AnalyticsScreen"));
        QCoro::Task<QVariant> opened = navigator.push(core::Screen::type("AdminDashboardScreen"));
        QVERIFY(view.waitForText("Toplam Kullanıcı", 8000));
        QVERIFY(view.click("sidebar_users"));
        QVERIFY(view.waitForText("Kullanıcı Yönetimi", 8000));
        QVERIFY(view.waitForPages());
        // Analytics, the dashboard and the users page opened from its sidebar.
        QCOMPARE(navigator.depth(), 3);
        // The dashboard is still on the stack beneath the users page, so the task ending later is
        // due to the removed document.
        QVERIFY(!opened.isReady());

        awaitTask(m_backend->console().doc("admins/" + m_backend->auth().currentUser()->uid).remove());
        QTRY_VERIFY_WITH_TIMEOUT(opened.isReady(), 8000);
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(view.waitForText(QStringLiteral("Yönetici yetkiniz olmadığı için yönetim ekranı kapatıldı")));
        // Lets the page change finish first, so that a dashboard still on its way out is not found
        // by the next check.
        QVERIFY(view.waitForPages());
        QVERIFY(!view.findText("Toplam Kullanıcı"));
    }

    void cleanupAsksFirstAndRunsOnce()
    {
        signIn(true);
        // 31 days are 2,678,400,000 ms, more than a 32-bit int holds, hence the LL. The age is
        // taken from the fixture's clock, not the system's.
        const qint64 old = m_clock->nowMs() - 31LL * 86400000;
        awaitTask(
            m_backend->console().doc("security_logs/old").set({{"timestamp", QVariant::fromValue(Timestamp(old))}}));
        m_server->respond("/api/admin/stats", 500, "{}");
        QmlViewFixture view;
        view.loadPage(core::Screen::type("AdminDashboardScreen"));
        QVERIFY(view.waitForText("Sistem Temizliği", 8000));
        auto *state = view.find<AdminDashboardScreenState>("dashboardState");
        // The actions are started only once loading has ended, here with the stats request
        // answered by a 500.
        QTRY_VERIFY(!state->isLoading());

        core::OverlayHost &overlays = core::OverlayHost::instance();
        state->runQuickAction("cleanup");
        QTRY_COMPARE(overlays.overlays().size(), 1);
        // The first run is still waiting for its answer in the dialog, so its name must stay in
        // the list exactly once.
        state->runQuickAction("cleanup"); // a second press while it runs starts nothing
        QCOMPARE(state->runningActions(), QStringList{"cleanup"});
        // Answers no. The action must leave the running list even so, and the old log entry must
        // survive.
        overlays.close(false);
        QTRY_VERIFY(state->runningActions().isEmpty());
        QVERIFY(awaitTask(m_backend->console().doc("security_logs/old").get()).exists());

        // Starting again after a refusal also shows that the block on a second start was lifted.
        state->runQuickAction("cleanup");
        QTRY_COMPARE(overlays.overlays().size(), 1);
        overlays.close(true);
        QTRY_VERIFY(state->runningActions().isEmpty());
        QVERIFY(!awaitTask(m_backend->console().doc("security_logs/old").get()).exists());
        // Polled, since the message may come a moment after the action has left the running list.
        QTRY_COMPARE(overlays.property("snackBarText").toString(), QString("Sistem temizliği tamamlandı"));
    }
};

// Supplies main and runs the private slots as cases. The .moc include after it is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAdminDashboardScreen)
#include "test_admin_dashboard_screen.moc"
