// The administrator's road end to end: this process is the administrator's desktop (the real root
// view over a private backend, the administration server on loopback), a second installation is
// the approving driver in its "pay" mode, which sends a top-up request from its wallet card.
// The administrator opens the dashboard from the profile, sees the store's counts, deletes a
// stored chat message from the message moderation screen and approves the request.
// With TOLVIX_E2E_SHOTS=<folder> every step is also saved as a picture.
#include <QDir>
#include <QQuickItem>
#include <QtTest>

#include "loopback_admin_server.h"
#include "core/navigator.h"
#include "core/screen.h"
#include "core/theme.h"
#include "await_task.h"
#include "backend/firestore.h"
#include "helper_process.h"
#include "screens/admin/admin_dashboard_screen.h"
#include "services/admin_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "startup_fixture.h"

using test_support::awaitTask;

class TestE2eAdminRoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<StartupFixture> app;
    std::unique_ptr<LoopbackAdminServer> adminServer;
    int shotNumber = 0;

    void shot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("TOLVIX_E2E_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        app->ui().settle();
        app->ui().grab().save(
            QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(++shotNumber, 2, 10, QChar('0')).arg(name)));
    }

    // Scrolls the page that holds item until it is in the window, as a person would.
    void scrollIntoView(QQuickItem *item)
    {
        QVERIFY(item);
        for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            auto *content = parent->property("contentItem").value<QQuickItem *>();
            const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal room = qMax<qreal>(0, parent->property("contentHeight").toReal() - parent->height());
            parent->setProperty("contentY", qBound<qreal>(0, top - parent->height() / 3, room));
            app->ui().settle();
            return;
        }
    }

    // The second installation's wallet card: its own installation folder on the same backend.
    void payFromSecondInstallation(const QString &apiBase)
    {
        QTemporaryDir installation;
        test_support::HelperProcess payer("payer");
        payer.environment().insert("TOLVIX_BACKEND_DIR", app->backend->backendDir());
        payer.environment().insert("TOLVIX_INSTALLATION_DIR", installation.path());
        payer.environment().insert("QT_QPA_PLATFORM", "offscreen");
        // The payer's own clock is real: it runs while this process waits for it.
        payer.setWait([&](const std::function<bool()> &done, int ms) { return app->pumpUntil(done, ms); });
        payer.start(E2E_APPROVER_PATH,
                    {"pay", "+905552223344", "Mehmet", "Kaya", "mehmet", "250.75", "Bakiye +905552223344", apiBase});
        QVERIFY2(payer.waitForFinished(60000), qPrintable(payer.diagnostics()));
        QVERIFY2(payer.exitCode() == 0 && payer.waitFor("PAID", 0) == "250.75", qPrintable(payer.diagnostics()));
    }

private slots:
    void init()
    {
        app = std::make_unique<StartupFixture>();
        adminServer = std::make_unique<LoopbackAdminServer>();
        QString error;
        QVERIFY2(adminServer->start(&error), qPrintable(error));
    }
    void cleanup()
    {
        app.reset();
        adminServer.reset();
    }

    void anAdministratorModeratesAndDecides()
    {
        backend::Firestore &console = app->backend->console();
        // Another user's chat message in the store.
        awaitTask(console.doc("users/u_ali").set({{"uid", "u_ali"}, {"username", "ali"}, {"firstName", "Ali"}}));
        const backend::DocumentReference message = awaitTask(
            console.collection("chats/chat_ali_bob/messages").add({{"text", "uygunsuz mesaj"}, {"senderId", "u_ali"}}));
        payFromSecondInstallation(AdminService::apiSettings().baseUrl);

        // The administrator signs in on this desktop.
        const backend::User admin = app->backend->signInWithPhone("+905551112233");
        awaitTask(UserService::instance().saveUserData(UserProfileRecord{
            {"uid", admin.uid}, {"firstName", "Yönetici"}, {"lastName", "Bir"}, {"phoneNumber", "+905551112233"}}));
        awaitTask(console.doc("users/" + admin.uid)
                      .set({{"uid", admin.uid}, {"firstName", "Yönetici"}, {"username", "yonetici"}}));
        awaitTask(console.doc("admins/" + admin.uid).set({{"isActive", true}}));
        // Its session starts as after a sign-in on the phone pages.
        awaitTask(SessionManager::instance().initialize());
        QVERIFY(app->pumpUntil([] { return SessionManager::instance().isLoggedIn(); }));
        app->openRootView();
        // TOLVIX_E2E_DARK=1: the same road in the dark theme (for the pictures).
        if (qEnvironmentVariableIntValue("TOLVIX_E2E_DARK"))
            core::Theme::instance().setMode(core::Theme::Mode::Dark);
        app->clock.advance(500); // the theme cross-fades on the scheduler
        QVERIFY(app->pumpUntil([&] { return app->ui().find("mainScreen") != nullptr; }, 10000));

        // Profile -> "Admin Paneli" -> the dashboard with the store's counts.
        // The profile page, as the shell's "Profil" entry opens it.
        core::Navigator::instance().push(core::Screen::type("ProfileScreen"));
        QVERIFY(app->ui().waitForPages());
        // The row shows once the profile's own administrator check answered.
        QVERIFY(app->pumpUntil(
            [&] {
                QQuickItem *row = app->ui().findText("Admin Paneli");
                return row && app->ui().isShown(row);
            },
            10000));
        shot("profile");
        scrollIntoView(app->ui().find("adminPanelTile"));
        QVERIFY(app->ui().click("adminPanelTile"));
        QVERIFY(app->pumpUntil([&] { return app->topScreen() == "AdminDashboardScreen"; }));
        QVERIFY(app->ui().waitForPages());
        // The store's users and its one chat message.
        auto *dashboard = app->ui().find<AdminDashboardScreenState>("dashboardState");
        QVERIFY(dashboard);
        const auto card = [&](const QString &title) {
            for (const QVariant &entry : dashboard->statisticCards())
                if (entry.toMap().value("title") == title)
                    return entry.toMap().value("value").toString();
            return QString();
        };
        QVERIFY(app->pumpUntil([&] { return !dashboard->isLoading(); }, 10000));
        const backend::QuerySnapshot users = awaitTask(console.collection("users").get());
        QVERIFY(users.docs().size() >= 2);
        QCOMPARE(card("Toplam Kullanıcı"), QString::number(users.docs().size()));
        QCOMPARE(card("Toplam Mesaj"), QString("1"));
        shot("dashboard");

        // Message moderation: the stored message is listed and deleted.
        QVERIFY(app->ui().click("sidebar_messages"));
        QVERIFY(app->pumpUntil([&] { return app->topScreen() == "MessageModerationScreen"; }));
        QVERIFY(app->ui().waitForPages());
        QVERIFY(app->pumpUntil([&] { return app->ui().findText("uygunsuz mesaj") != nullptr; }, 10000));
        shot("messages");
        QVERIFY(app->ui().click("entryMenuButton"));
        QVERIFY(app->pumpUntil([&] { return app->ui().findObject("menu_delete") != nullptr; }));
        QVERIFY(app->ui().click("menu_delete"));
        QVERIFY(app->pumpUntil([&] { return app->ui().findObject("moderationDeleteDialog") != nullptr; }));
        QVERIFY(app->ui().typeText("reasonField", "Kurallara aykırı"));
        shot("delete-dialog");
        QVERIFY(app->ui().click("confirmButton"));
        QVERIFY(app->pumpUntil([&] { return app->ui().findText("Mesaj başarıyla silindi") != nullptr; }, 10000));
        QVERIFY(app->pumpUntil([&] { return app->ui().findText("Mesaj kaydı bulunamadı") != nullptr; }, 10000));
        shot("deleted");
        // The snack bar's four seconds pass, so the next one can show.
        app->clock.advance(4500);
        // Gone from the chat as well.
        QVERIFY(!awaitTask(message.get()).exists());
        const backend::QuerySnapshot chat = awaitTask(console.collection("chats/chat_ali_bob/messages").get());
        QVERIFY(chat.docs().isEmpty());

        // Back to the dashboard, then the wallet: the second installation's request is approved.
        core::Navigator::instance().pop();
        QVERIFY(app->pumpUntil([&] { return app->topScreen() == "AdminDashboardScreen"; }));
        QVERIFY(app->ui().waitForPages());
        QVERIFY(app->ui().click("sidebar_wallet"));
        QVERIFY(app->pumpUntil([&] { return app->topScreen() == "WalletAdminScreen"; }));
        QVERIFY(app->ui().waitForPages());
        QVERIFY(app->pumpUntil([&] { return app->ui().findText("₺250.75") != nullptr; }, 10000));
        QVERIFY(app->ui().findText("+905552223344"));
        shot("wallet");
        QVERIFY(app->ui().click("approveButton"));
        QVERIFY(app->pumpUntil([&] { return app->ui().findText("Ödeme isteği onaylandı") != nullptr; }, 10000));
        QVERIFY(app->pumpUntil([&] { return app->ui().findText("Onaylandı") != nullptr; }, 10000));
        shot("approved");
        const QList<WalletRecord> requests = awaitTask(AdminService::instance().getPaymentRequests());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first()["status"], "approved");
        QCOMPARE(requests.first()["phoneNumber"], "+905552223344");
    }
};

QTEST_MAIN(TestE2eAdminRoad)
#include "test_e2e_admin_road.moc"
