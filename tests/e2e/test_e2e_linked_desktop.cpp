// A desktop linked by QR to the person's other installation, end to end: this process is the
// desktop (the real root view over a private backend, the administration server on loopback),
// tolvix-companion the approving installation, a process of its own that reads the desktop's login
// code from a picture of its window. The desktop, signed in for itself, signs the companion out
// from "Bağlı Cihazlar", and an administrator linked this way opens "Admin Paneli".
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QtTest>

#include "foundation/masked.h"

#include "loopback_admin_server.h"
#include "await_task.h"
#include "backend/firestore.h"
#include "core/overlay_host.h"
#include "helper_process.h"
#include "log_capture.h"
#include "main.h"
#include "scanner/barcode_scanner.h"
#include "screens/admin/admin_dashboard_screen.h"
#include "screens/profile/connected_devices_screen.h"
#include "services/admin_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"
#include "startup_fixture.h"

using test_support::awaitTask;
using test_support::HelperProcess;

class TestE2eLinkedDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<StartupFixture> app;
    std::unique_ptr<LoopbackAdminServer> adminServer;

    backend::Firestore &console() { return app->backend->console(); }
    QString companionDir() const { return app->backend->rootDir() + "/installations/companion"; }
    QString pictureFile() const { return app->backend->rootDir() + "/qr-login.png"; }

    // The session id of the login code the desktop's window shows, its picture saved for the
    // companion; empty until one shows.
    QString pictureOfTheLoginCode()
    {
        QString sessionId;
        app->pumpUntil(
            [&] {
                app->ui().settle();
                const QImage picture = app->ui().grab();
                for (const platform::Barcode &code : platform::decodeBarcodes(picture)) {
                    const QJsonObject payload =
                        QJsonDocument::fromJson(code.rawValue.value_or(QString()).toUtf8()).object();
                    if (payload.value("type").toString() == "auth_request" && picture.save(pictureFile()))
                        sessionId = payload.value("sessionId").toString();
                }
                return !sessionId.isEmpty();
            },
            15000);
        return sessionId;
    }

    // One run of tolvix-companion on the desktop's backend folder with its own installation.
    std::unique_ptr<HelperProcess> runCompanion(const QString &phone, const QString &firstName, const QString &username)
    {
        auto companion = std::make_unique<HelperProcess>("companion");
        companion->environment().insert("TOLVIX_BACKEND_DIR", app->backend->backendDir());
        companion->environment().insert("QT_QPA_PLATFORM", "offscreen");
        // The companion's clock is real: it runs while this process waits for it.
        companion->setWait([this](const std::function<bool()> &done, int ms) { return app->pumpUntil(done, ms); });
        companion->start(COMPANION_PATH,
                         {"--installation-dir", companionDir(), "--phone", phone, "--first-name", firstName,
                          "--last-name", "Demir", "--username", username, "--image", pictureFile()});
        if (!companion->waitForFinished(60000))
            qWarning().noquote() << companion->diagnostics();
        return companion;
    }

    // The desktop starts on its QR login page; the companion approves it; the desktop signs in
    // for itself as the companion's user and shows the main shell. Answers that user's uid.
    QString linkTheDesktop(const QString &phone, const QString &firstName, const QString &username)
    {
        app->openRootView();
        const QString sessionId = pictureOfTheLoginCode();
        if (sessionId.isEmpty())
            return {};
        const std::unique_ptr<HelperProcess> companion = runCompanion(phone, firstName, username);
        if (companion->exitCode() != 0) {
            qWarning().noquote() << companion->diagnostics();
            return {};
        }
        if (!app->pumpUntil(
                [&] { return app->ui().find("mainScreen") != nullptr && SessionManager::instance().isLoggedIn(); },
                15000))
            return {};
        // The desktop is the companion's user now; the request it used keeps none of their data.
        const QVariantMap used = awaitTask(console().doc("qr_sessions/" + sessionId).get()).data();
        const std::optional<backend::User> signedIn = app->backend->auth().currentUser();
        const bool keptNoPersonalData =
            used.contains("redeemedAt") && !used.contains("approvedBy") && !used.contains("userData");
        return signedIn && signedIn->phoneNumber == phone && keptNoPersonalData ? signedIn->uid : QString();
    }

    // The desktop process ends and starts again on its installation folder: its signed-in user,
    // preferences and services are read anew.
    void restartTheDesktop()
    {
        app->view.reset();
        core::resetSingletons();
        app->backend->useInstallation("desktop");
        awaitTask(app::startUp());
    }

    bool openTheProfile()
    {
        core::Navigator::instance().push(core::Screen::type("ProfileScreen"));
        return app->ui().waitForPages() && app->pumpUntil([&] { return app->topScreen() == "ProfileScreen"; });
    }

    // Clicks a field of the edit dialog and types text into it, as a person does.
    bool typeIntoField(const QString &field, const QString &text)
    {
        return app->ui().scrollIntoView(field) && app->ui().click(field) && app->ui().typeText(field, text);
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

    void theCompanionSignedOutFromTheDesktopFindsItsSessionGone()
    {
        const QString uid = linkTheDesktop("+905551112266", "Elif", "elif");
        QVERIFY(!uid.isEmpty());

        // "Bağlı Cihazlar" lists this desktop and the companion, once each.
        app->ui().loadPage(core::Screen::type("ConnectedDevicesScreen"));
        auto *devices = app->ui().window()->findChild<ConnectedDevicesScreenState *>();
        QVERIFY(devices);
        QVERIFY(app->pumpUntil([&] { return !devices->isLoading(); }));
        QCOMPARE(devices->deviceCount(), 2);
        QVERIFY(app->ui().waitForText("Aktif Oturumlar (2)"));
        QString companionDevice;
        for (const QVariant &device : devices->devices())
            if (device.toMap().value("id") != SessionManager::instance().deviceId())
                companionDevice = device.toMap().value("id").toString();
        QVERIFY(!companionDevice.isEmpty());

        // Its menu, "Oturumu Kapat", and the dialog's own button.
        QVERIFY(app->ui().click("deviceMenuButton_" + companionDevice));
        QVERIFY(app->ui().click("deviceLogoutItem_" + companionDevice));
        QVERIFY(app->ui().waitForText("Bu cihazda tekrar giriş yapabilmek için kimlik doğrulama gerekecek.", 5000)
                || app->ui().find("confirmationDialog"));
        QVERIFY(app->ui().click("verbButton"));
        QVERIFY(app->pumpUntil([&] { return devices->deviceCount() == 1; }, 10000));
        QCOMPARE(awaitTask(console().doc("user_sessions/" + uid + "_" + companionDevice).get()).get("isActive"),
                 QVariant(false));

        // The companion's next run: its stored sign-in is gone, so it signs in again by code.
        const std::unique_ptr<HelperProcess> again = runCompanion("+905551112266", "Elif", "elif");
        const QString output = again->lines().join('\n');
        QVERIFY2(!output.contains("Kayıtlı oturum kullanılıyor"), qPrintable(again->diagnostics()));
        QVERIFY2(output.contains("SMS kodu isteniyor"), qPrintable(again->diagnostics()));
        QVERIFY2(output.contains("Kod doğrulandı"), qPrintable(again->diagnostics()));
        // Signed in again, it goes on to the picture, whose code was used by the first run.
        QVERIFY2(again->errors().contains("Hata: QR kod doğrulaması başarısız: QR kod zaten kullanılmış"),
                 qPrintable(again->diagnostics()));
        // This desktop is still signed in.
        QVERIFY(SessionManager::instance().isLoggedIn());
    }

    // Signed in by QR, the desktop is an installation like any other: the person's edits, typed
    // in the profile's edit dialog, are shown after a restart that signs it in by itself, and a
    // later approval for the same person keeps them.
    void aLinkedDesktopRestartsSignedInWithItsEdits()
    {
        const QString uid = linkTheDesktop("+905551112288", "Zeynep", "zeynep");
        QVERIFY(!uid.isEmpty());

        QVERIFY(openTheProfile());
        QVERIFY(app->ui().click("editProfileButton"));
        QVERIFY(app->pumpUntil([&] { return app->ui().find("editProfileDialog") != nullptr; }));
        QVERIFY(typeIntoField("bioField", "Merhaba dünya"));
        QVERIFY(typeIntoField("cityField", "İzmir"));
        QVERIFY(app->ui().click("editSaveButton"));
        QVERIFY(app->pumpUntil(
            [&] {
                const auto record = UserService::instance().userData();
                return !app->ui().find("editProfileDialog") && record && record->value("city") == "İzmir";
            },
            10000));

        // The next start: signed in by its own credential, on the main shell, the edits shown.
        restartTheDesktop();
        LogCapture log;
        app->openRootView();
        QVERIFY2(app->pumpUntil([&] { return log.contains("✅ Auto-login successful for user: " + core::masked(uid)); },
                                15000),
                 qPrintable(log.lines().join('\n')));
        QVERIFY(app->pumpUntil([&] { return app->ui().find("mainScreen") != nullptr; }, 10000));
        QVERIFY(openTheProfile());
        QVERIFY(app->ui().waitForText("Merhaba dünya", 5000));
        QVERIFY(app->ui().findText("İzmir"));

        // A desktop that keeps the record but neither a sign-in nor a session (as one signed in by
        // QR before desktops signed in for themselves) shows its code again; the person's next
        // approval merges into the record.
        app->view.reset();
        core::resetSingletons();
        QVERIFY(QFile::remove(app->backend->installationDir() + "/signed_in_user.json"));
        app->backend->preferences().remove("user_session");
        app->backend->useInstallation("desktop");
        awaitTask(app::startUp());
        QCOMPARE(linkTheDesktop("+905551112288", "Zeynep", "zeynep"), uid);
        const std::shared_ptr<UserProfileRecord> record = UserService::instance().userData();
        QVERIFY(record);
        QCOMPARE(record->value("firstName").toString(), QStringLiteral("Zeynep"));
        QCOMPARE(record->value("bio").toString(), QStringLiteral("Merhaba dünya"));
        QCOMPARE(record->value("city").toString(), QStringLiteral("İzmir"));
        QVERIFY(openTheProfile());
        QVERIFY(app->ui().waitForText("Merhaba dünya", 5000));
    }

    void anAdministratorSignedInByQrOpensTheDashboard()
    {
        const QString uid = linkTheDesktop("+905551112277", "Yönetici", "yonetici");
        QVERIFY(!uid.isEmpty());
        awaitTask(console().doc("admins/" + uid).set({{"isActive", true}}));

        core::Navigator::instance().push(core::Screen::type("ProfileScreen"));
        QVERIFY(app->ui().waitForPages());
        QVERIFY(app->pumpUntil(
            [&] {
                QQuickItem *row = app->ui().findText("Admin Paneli");
                return row && app->ui().isShown(row);
            },
            10000));
        auto *tile = app->ui().find<QQuickItem>("adminPanelTile");
        QVERIFY(tile);
        for (QQuickItem *parent = tile->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            auto *content = parent->property("contentItem").value<QQuickItem *>();
            const qreal top = tile->mapToItem(content, QPointF(0, 0)).y();
            const qreal room = qMax<qreal>(0, parent->property("contentHeight").toReal() - parent->height());
            parent->setProperty("contentY", qBound<qreal>(0, top - parent->height() / 3, room));
            app->ui().settle();
            break;
        }
        LogCapture log;
        QVERIFY(app->ui().click("adminPanelTile"));
        QVERIFY(app->pumpUntil([&] { return app->topScreen() == "AdminDashboardScreen"; }));
        QVERIFY(app->ui().waitForPages());
        auto *dashboard = app->ui().find<AdminDashboardScreenState>("dashboardState");
        QVERIFY(dashboard);
        QVERIFY(app->pumpUntil([&] { return !dashboard->isLoading(); }, 10000));
        // The administration server answered this administrator's own credential: the counts are
        // the store's (the companion's users document is the one user).
        QString users;
        for (const QVariant &entry : dashboard->statisticCards())
            if (entry.toMap().value("title") == "Toplam Kullanıcı")
                users = entry.toMap().value("value").toString();
        QCOMPARE(users, QString::number(awaitTask(console().collection("users").get()).docs().size()));
        QVERIFY2(log.startingWith("⚠️ API failed").isEmpty()
                     && log.startingWith("❌ Failed to load dashboard").isEmpty(),
                 qPrintable(log.lines().join('\n')));
    }
};

QTEST_MAIN(TestE2eLinkedDesktop)
#include "test_e2e_linked_desktop.moc"
