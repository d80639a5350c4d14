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

using namespace backend;
using test_support::awaitTask;

class TestAdminDashboardScreen : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    std::unique_ptr<HttpFixtureServer> m_server;
    AdminService::ApiSettings m_saved;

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
        AdminService::apiSettings() = {m_server->baseUrl() + "/api", m_server->baseUrl() + "/api"};
    }
    void cleanup()
    {
        core::resetSingletons();
        AdminService::apiSettings() = m_saved;
        m_server.reset();
        m_fixture.reset();
    }

    void serverDownShowsFallbackCountersAndOneServiceError()
    {
        signIn(true);
        for (const char *id : {"u1", "u2"})
            awaitTask(m_backend->console().collection("users").doc(id).set({{"uid", id}}));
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
        const QStringList shown = view.visibleTexts();
        for (const char *text :
             {"Kullanıcılar", "Kullanıcı yönetimi", "Toplam Kullanıcı", "2", "0 bugün", "CPU Kullanımı", "45%"})
            QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        QVERIFY(std::any_of(shown.begin(), shown.end(),
                            [](const QString &t) { return t.startsWith("Admin servisi çalışmıyor: "); }));
    }

    // At 360 px the sidebar keeps its icons and the cards stack inside the window; an icon still
    // opens its screen.
    void narrowWindowKeepsTheDashboardInside()
    {
        signIn(true);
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
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= 360.5,
                     qPrintable(QString("%1 spans %2..%3").arg(name).arg(box.left()).arg(box.right())));
        }
        QVERIFY(view.find("sidebar")->width() <= 80);
        QVERIFY(view.waitForText("zeynep_kaya_1990 mesajını sildi", 8000));
        QQuickItem *activity = view.findText("zeynep_kaya_1990 mesajını sildi");
        QVERIFY(!activity->property("truncated").toBool()); // a second line, not an ellipsis
        QVERIFY(!view.findText("Bilinmeyen zaman"));        // the entry's time is shown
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
            QmlViewFixture view;
            view.loadPage(core::Screen::type("AdminDashboardScreen"));
            QVERIFY(view.waitForText("Hiç uyarı yok", 8000));
            QStringList paths;
            for (const HttpFixtureServer::Request &request : m_server->requests())
                paths << request.path;
            QCOMPARE(paths,
                     (QStringList{"/api/admin/stats", "/api/admin/messages", "/api/admin/communities",
                                  "/api/admin/stats", "/"}));
        }
        awaitTask(
            m_backend->console().doc("admins/" + m_backend->auth().currentUser()->uid).set({{"isActive", false}}));
        m_server->clearRequests();
        QmlViewFixture view;
        view.loadPage(core::Screen::type("AnalyticsScreen"));
        QCoro::Task<QVariant> opened = core::Navigator::instance().push(core::Screen::type("AdminDashboardScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(opened.isReady(), 20000); // ends when the dashboard leaves the stack
        QCOMPARE(core::Navigator::instance().depth(), 1);
        QVERIFY(m_server->requests().isEmpty()); // closed before loading anything
        // The person is told why the page went.
        QVERIFY(view.waitForText(QStringLiteral("Yönetici yetkiniz olmadığı için yönetim ekranı kapatıldı")));
        QCOMPARE(core::OverlayHost::instance().shownSnackBars().last().background, core::Theme::instance().red());
    }

    void cleanupAsksFirstAndRunsOnce()
    {
        signIn(true);
        const qint64 old = m_clock->nowMs() - 31LL * 86400000;
        awaitTask(
            m_backend->console().doc("security_logs/old").set({{"timestamp", QVariant::fromValue(Timestamp(old))}}));
        m_server->respond("/api/admin/stats", 500, "{}");
        QmlViewFixture view;
        view.loadPage(core::Screen::type("AdminDashboardScreen"));
        QVERIFY(view.waitForText("Sistem Temizliği", 8000));
        auto *state = view.find<AdminDashboardScreenState>("dashboardState");
        QTRY_VERIFY(!state->isLoading());

        core::OverlayHost &overlays = core::OverlayHost::instance();
        state->runQuickAction("cleanup");
        QTRY_COMPARE(overlays.overlays().size(), 1);
        state->runQuickAction("cleanup"); // a second press while it runs starts nothing
        QCOMPARE(state->runningActions(), QStringList{"cleanup"});
        overlays.close(false);
        QTRY_VERIFY(state->runningActions().isEmpty());
        QVERIFY(awaitTask(m_backend->console().doc("security_logs/old").get()).exists());

        state->runQuickAction("cleanup");
        QTRY_COMPARE(overlays.overlays().size(), 1);
        overlays.close(true);
        QTRY_VERIFY(state->runningActions().isEmpty());
        QVERIFY(!awaitTask(m_backend->console().doc("security_logs/old").get()).exists());
        QTRY_COMPARE(overlays.property("snackBarText").toString(), QString("Sistem temizliği tamamlandı"));
    }
};

QTEST_MAIN(TestAdminDashboardScreen)
#include "test_admin_dashboard_screen.moc"
