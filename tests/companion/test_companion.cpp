// tolvix-companion against a private backend: this process is the desktop (the application's own
// QR login screen and service), the companion a second installation that signs in by SMS code and
// approves the code it reads from an image file.
#include <QProcess>
#include <QtTest>

#include "await_task.h"
#include "core/navigator.h"
#include "backend/auth.h"
#include "backend/firestore.h"
#include "desktop/folders.h"
#include "qr_decode.h"
#include "images/qr_image.h"
#include "screens/auth/qr_login_screen.h"
#include "services/qr_auth_service.h"
#include "services/user_service.h"
#include "startup_fixture.h"

using test_support::awaitTask;

namespace {

struct Run
{
    int exitCode = -1;
    QStringList output; // standard output, one step a line
    QString errors;     // standard error
};

QVariantMap document(const QString &path)
{
    return awaitTask(backend::Firestore::instance().operatorConsole().doc(path).get()).data();
}

QString status(const QString &sessionId)
{
    return document("qr_sessions/" + sessionId).value("status").toString();
}

// How many codes the backend has "sent" to phoneNumber.
int smsCount(const QString &phoneNumber)
{
    QFile outbox(platform::folders::smsOutboxFile());
    if (!outbox.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray &line : outbox.readAll().split('\n'))
        count += line.split('\t').value(1) == phoneNumber.toUtf8();
    return count;
}

// A QR code of text, drawn by the application's renderer, saved as a PNG.
QString qrImageFile(const QString &folder, const QString &name, const QString &text)
{
    const QString path = folder + "/" + name + ".png";
    platform::renderQrSymbol(platform::QrcodegenImage().encode(text), 400, 24).save(path);
    return path;
}

} // namespace

class TestCompanion : public QObject
{
    Q_OBJECT

    std::unique_ptr<StartupFixture> app;
    QTemporaryDir files;

    QString companionDir(const QString &name = "companion") const
    {
        return app->backend->rootDir() + "/installations/" + name;
    }

    // Runs the companion to its end, keeping this process's event loop (the desktop) going.
    Run runCompanion(QStringList arguments, const QString &backendDir = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOLVIX_BACKEND_DIR", backendDir.isEmpty() ? app->backend->backendDir() : backendDir);
        // The desktop's own folder, which the companion must not take for its own.
        environment.insert("TOLVIX_INSTALLATION_DIR", app->backend->installationDir());
        environment.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(COMPANION_PATH), arguments);
        Run run;
        if (!process.waitForStarted(60000))
            return run;
        app->pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.output = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        run.errors = QString::fromUtf8(process.readAllStandardError());
        if (run.exitCode != 0)
            qInfo().noquote() << "companion output:\n" + run.output.join('\n') + "\n" + run.errors;
        return run;
    }

    QStringList signInArguments(const QString &installation = "companion") const
    {
        return {"--installation-dir",
                companionDir(installation),
                "--phone",
                "+905551112233",
                "--first-name",
                "Ayşe",
                "--last-name",
                "Yılmaz",
                "--username",
                "ayse"};
    }

    // A pending request stored by the application's service, as the desktop stores one.
    QString storedRequest(QRLoginPayload &payload)
    {
        payload = QRAuthService::instance().generateQRAuthData();
        awaitTask(QRAuthService::instance().saveQRSession(payload));
        return payload.value("sessionId").toString();
    }

private slots:
    void init() { app = std::make_unique<StartupFixture>(); }
    void cleanup()
    {
        app.reset();
        platform::resetRegistry();
    }

    void signsInBySmsThenApprovesTheDesktopsCode()
    {
        // The desktop as it starts: nobody signed in, its QR login screen drawn as a person sees it.
        app->openRootView();
        QRLoginScreenState *screen = nullptr;
        QVERIFY(app->pumpUntil(
            [&] {
                QQuickItem *top = core::Navigator::instance().topItem();
                screen = top ? top->findChild<QRLoginScreenState *>() : nullptr;
                return screen && screen->hasCode() && !screen->isLoading();
            },
            10000));
        const QString sessionId = screen->sessionId();
        // Once the page transition has ended, the window shows the code.
        QImage window;
        QVERIFY(app->pumpUntil(
            [&] {
                window = app->ui().grab();
                return decodeQr(window).text == screen->qrData();
            },
            10000));
        const QString shot = files.filePath("desktop.png");
        QVERIFY(window.save(shot));

        Run first = runCompanion(signInArguments() << "--image" << shot);
        QCOMPARE(first.exitCode, 0);
        QVERIFY(first.output.contains("SMS kodu isteniyor: ***********33"));
        QVERIFY(first.output.contains("Giriş yapıldı: yeni hesap, zorunlu profil tamamlandı"));
        QVERIFY(first.output.contains("Kullanıcı: Ayşe Yılmaz (@ayse), ***********33"));
        QVERIFY(first.output.contains("QR kod doğrulandı: oturum " + sessionId.left(8) + "..."));
        // Masked as the app masks them: neither the number nor more than the id's start is printed.
        QVERIFY(!first.output.contains("+905551112233"));
        QVERIFY(!first.output.contains(sessionId.left(9)));
        QCOMPARE(first.output.last(), QStringLiteral("QR giriş onaylandı: uygulama ana ekrana geçer"));
        // The code is never shown to the person running it.
        const QString code = TempBackend::latestSmsCode("+905551112233");
        QVERIFY(!code.isEmpty());
        QVERIFY(!first.output.join('\n').contains(code));
        QCOMPARE(smsCount("+905551112233"), 1);

        // The desktop sees the approval and moves on to the main shell with the companion's user.
        QVERIFY(app->pumpUntil([&] { return app->topScreen() == "MainScreen"; }, 10000));
        // The desktop redeemed the request as its approver, who it is now; the used request keeps
        // none of the approver's data.
        const QVariantMap approved = document("qr_sessions/" + sessionId);
        QCOMPARE(approved.value("status").toString(), QStringLiteral("approved"));
        QVERIFY(approved.contains("redeemedAt") && !approved.contains("approvedBy") && !approved.contains("userData"));
        const std::optional<backend::User> desktopUser = backend::Auth::instance().currentUser();
        QVERIFY(desktopUser && desktopUser->phoneNumber == QStringLiteral("+905551112233"));
        const QString uid = desktopUser->uid;
        const auto record = UserService::instance().userData();
        QVERIFY(record);
        QCOMPARE(record->value("uid").toString(), uid);
        QCOMPARE(record->value("firstName").toString(), QStringLiteral("Ayşe"));
        QCOMPARE(record->value("username").toString(), QStringLiteral("ayse"));
        QCOMPARE(record->value("phoneNumber").toString(), QStringLiteral("+905551112233"));
        // The companion kept its own folder; the desktop signed in for itself, with a credential of
        // its own in its own folder (not the uid).
        QVERIFY(QFile::exists(companionDir() + "/signed_in_user.json"));
        QFile desktopFile(app->backend->installationDir() + "/signed_in_user.json");
        QVERIFY(desktopFile.open(QIODevice::ReadOnly));
        QVERIFY(!desktopFile.readAll().contains(uid.toUtf8()));

        // The account's device list tells the companion from this desktop: it names itself.
        const backend::QuerySnapshot sessions = awaitTask(backend::Firestore::instance()
                                                              .operatorConsole()
                                                              .collection("user_sessions")
                                                              .where("uid", backend::Op::Equal, uid)
                                                              .get());
        QStringList kinds;
        for (const backend::DocumentSnapshot &session : sessions.docs())
            kinds << session.data().value("deviceType", "-").toString();
        kinds.sort();
        QCOMPARE(kinds, QStringList({"-", "companion"}));
        QVERIFY(app->ui().loadPage(core::Screen::type("ConnectedDevicesScreen")));
        QVERIFY(app->ui().waitForText("Tolvix Companion (Linux)", 10000));
        QVERIFY(app->ui().findText("Bu Cihaz (Linux)"));
        QVERIFY(!app->ui().findText("Masaüstü Uygulama (Linux)"));
        QVERIFY(app->ui().findText("Linux • Tolvix Companion"));
        core::Navigator::instance().pop();

        // A second run keeps its session: no new code is asked for.
        QRLoginPayload payload;
        const QString next = storedRequest(payload);
        Run second = runCompanion(
            signInArguments() << "--image" << qrImageFile(files.path(), "next", QRAuthService::payloadText(payload)));
        QCOMPARE(second.exitCode, 0);
        QVERIFY(second.output.contains("Kayıtlı oturum kullanılıyor"));
        QVERIFY(!second.output.join('\n').contains("SMS"));
        QCOMPARE(smsCount("+905551112233"), 1);
        QCOMPARE(status(next), QStringLiteral("approved"));
        QCOMPARE(document("qr_sessions/" + next).value("approvedBy").toString(), uid);
    }

    // An account that has a users document is not asked for its profile again: the document's
    // names are the ones the desktop receives.
    void anExistingAccountBringsItsOwnProfile()
    {
        QRLoginPayload payload;
        QString sessionId = storedRequest(payload);
        QCOMPARE(runCompanion(signInArguments("first")
                              << "--image" << qrImageFile(files.path(), "one", QRAuthService::payloadText(payload)))
                     .exitCode,
                 0);
        const QString uid = document("qr_sessions/" + sessionId).value("approvedBy").toString();
        awaitTask(backend::Firestore::instance()
                      .operatorConsole()
                      .doc("users/" + uid)
                      .set({{"uid", uid},
                            {"firstName", "Zeynep"},
                            {"lastName", "Demir"},
                            {"username", "zeynep"},
                            {"phoneNumber", "+905551112233"}}));

        sessionId = storedRequest(payload);
        Run run = runCompanion(signInArguments("second")
                               << "--image" << qrImageFile(files.path(), "two", QRAuthService::payloadText(payload)));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.output.contains("Giriş yapıldı: mevcut hesap, profil arka uçtan yüklendi"));
        QVERIFY(run.output.contains("Kullanıcı: Zeynep Demir (@zeynep), ***********33"));
        const QVariantMap userData = document("qr_sessions/" + sessionId).value("userData").toMap();
        QCOMPARE(userData.value("uid").toString(), uid);
        QCOMPARE(userData.value("firstName").toString(), QStringLiteral("Zeynep"));
    }

    // Codes that are not a pending login request of this application are refused, with the
    // scanner's reason, and nothing is written.
    void refusesWhatItMustNotApprove_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("expired") << "expired"
                                 << "QR kod doğrulaması başarısız: QR kod süresi dolmuş";
        QTest::newRow("already approved") << "approved"
                                          << "QR kod doğrulaması başarısız: QR kod zaten kullanılmış";
        QTest::newRow("another kind of request") << "foreign type"
                                                 << "QR kod doğrulaması başarısız: Geçersiz QR kod formatı";
        QTest::newRow("not this application's") << "web address"
                                                << "QR kod doğrulaması başarısız: ";
        QTest::newRow("never stored") << "unknown"
                                      << "QR kod doğrulaması başarısız: QR oturumu bulunamadı";
    }
    void refusesWhatItMustNotApprove()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QRLoginPayload payload = QRAuthService::instance().generateQRAuthData();
        const QString sessionId = payload.value("sessionId").toString();
        if (kind != "unknown")
            awaitTask(QRAuthService::instance().saveQRSession(payload));
        QString text = QRAuthService::payloadText(payload);
        if (kind == "expired") {
            // A request made more than five minutes ago and still pending: the stored time counts.
            const qint64 then = QDateTime::currentMSecsSinceEpoch() - 301000;
            awaitTask(backend::Firestore::instance()
                          .operatorConsole()
                          .doc("qr_sessions/" + sessionId)
                          .update({{"timestamp", then}, {"expirationTime", then + 300000}}));
        } else if (kind == "approved") {
            awaitTask(backend::Firestore::instance()
                          .operatorConsole()
                          .doc("qr_sessions/" + sessionId)
                          .update({{"status", "approved"}}));
        } else if (kind == "foreign type") {
            payload.insert("type", "payment_request");
            text = QRAuthService::payloadText(payload);
        } else if (kind == "web address") {
            text = "https://example.com/login?session=" + sessionId;
        }
        const QString statusBefore = status(sessionId);

        Run run = runCompanion(signInArguments() << "--image" << qrImageFile(files.path(), kind, text));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains("Hata: " + reason), qPrintable(run.errors));
        QVERIFY(!run.errors.contains("Exception: "));
        QVERIFY(!run.output.join('\n').contains("onaylandı"));
        QCOMPARE(status(sessionId), statusBefore);
        QVERIFY(document("qr_sessions/" + sessionId).value("approvedBy").isNull());
    }

    // What stops it before any approval says what is wrong.
    void saysWhatIsMissing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("picture without a code") << "blank"
                                                << "Hata: Görüntüde QR kod bulunamadı: ";
        QTest::newRow("unreadable picture") << "missing file"
                                            << "Hata: Görüntü okunamadı: ";
        QTest::newRow("no backend folder") << "no backend"
                                           << "Hata: arka uç klasörü bulunamadı: ";
        QTest::newRow("unknown option") << "bad option"
                                        << "Hata: bilinmeyen seçenek: --imag";
    }
    void saysWhatIsMissing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QStringList arguments = signInArguments();
        QString backendDir;
        int expectedExit = 1;
        if (kind == "blank") {
            QImage blank(400, 400, QImage::Format_RGB32);
            blank.fill(Qt::white);
            QVERIFY(blank.save(files.filePath("blank.png")));
            arguments << "--image" << files.filePath("blank.png");
        } else if (kind == "missing file") {
            arguments << "--image" << files.filePath("nothing-here.png");
        } else if (kind == "no backend") {
            backendDir = files.filePath("no-backend");
            arguments << "--image" << files.filePath("nothing-here.png");
        } else {
            arguments << "--imag"
                      << "x.png";
            expectedExit = 2;
        }
        Run run = runCompanion(arguments, backendDir);
        QCOMPARE(run.exitCode, expectedExit);
        QVERIFY2(run.errors.contains(reason), qPrintable(run.errors));
        if (kind == "no backend") {
            // Nothing was made in its place.
            QVERIFY(!QFileInfo::exists(backendDir));
            QVERIFY(!QFileInfo::exists(companionDir()));
        }
    }
};

QTEST_MAIN(TestCompanion)
#include "test_companion.moc"
