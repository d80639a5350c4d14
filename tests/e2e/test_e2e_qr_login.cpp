// The QR login across installations on one machine, on a private X server: the desktop D runs the
// real host and shows its QR login screen; an approving installation reads D's screen through its
// scanner (the X display as its camera), validates the code against the shared backend and answers.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "await_task.h"
#include "helper_process.h"
#include "preferences/ini_preferences.h"
#include "real_window.h"
#include "scanner/barcode_scanner.h"
#include "temp_backend.h"

using test_support::awaitTask;
using test_support::HelperProcess;
using test_support::XServer;


class EndToEndQrLoginTest : public QObject
{
    Q_OBJECT

    QString m_display;
    std::unique_ptr<TempBackend> m_backend;
    QTemporaryDir m_installations;
    int m_case = 0;
    std::unique_ptr<HelperProcess> m_desktop;
    std::unique_ptr<HelperProcess> m_approver;

    void setEnvironment(QProcessEnvironment &environment, const QString &installation, const QString &platform) const
    {
        environment.insert("DISPLAY", m_display);
        environment.insert("QT_QPA_PLATFORM", platform);
        environment.insert("TOLVIX_BACKEND_DIR", m_backend->backendDir());
        environment.insert("TOLVIX_INSTALLATION_DIR", installationDir(installation));
        environment.insert("XDG_RUNTIME_DIR", m_installations.filePath("runtime"));
    }
    QString installationDir(const QString &name) const
    {
        return m_installations.filePath(QStringLiteral("case%1/%2").arg(m_case).arg(name));
    }

    QImage grabScreen() { return XServer::shared().grabScreen(); }
    // The session id of the login code the screen shows, once it shows one.
    QString sessionIdOnScreen(int timeoutMs = 20000)
    {
        QString sessionId;
        (void)QTest::qWaitFor(
            [&] {
                for (const platform::Barcode &code : platform::decodeBarcodes(grabScreen())) {
                    const QJsonObject payload =
                        QJsonDocument::fromJson(code.rawValue.value_or(QString()).toUtf8()).object();
                    if (payload.value("type").toString() == "auth_request")
                        sessionId = payload.value("sessionId").toString();
                }
                return !sessionId.isEmpty();
            },
            timeoutMs);
        return sessionId;
    }
    bool screenShowsNoCode(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return platform::decodeBarcodes(grabScreen()).isEmpty(); }, timeoutMs);
    }

    // Null when the read fails: it is polled inside waits, where an exception would abort the suite.
    QString status(const QString &sessionId)
    {
        try {
            return awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).get("status").toString();
        } catch (const std::exception &e) {
            qWarning() << "reading the session failed:" << e.what();
            return QString();
        }
    }
    bool waitForStatus(const QString &sessionId, const QString &wanted, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return status(sessionId) == wanted; }, timeoutMs);
    }
    // The desktop's stored user record (its preferences), as JSON.
    QJsonObject desktopUserRecord()
    {
        const platform::IniPreferences preferences(installationDir("desktop") + "/preferences.ini");
        return QJsonDocument::fromJson(preferences.getString("user_data").value_or(QString()).toUtf8()).object();
    }

    // Starts the desktop's real host and answers the login code it shows.
    QString startDesktop()
    {
        m_desktop = std::make_unique<HelperProcess>("desktop");
        setEnvironment(m_desktop->environment(), "desktop", "xcb");
        m_desktop->start(TOLVIX_HOST_PATH);
        const QString sessionId = sessionIdOnScreen();
        if (sessionId.isEmpty())
            qWarning().noquote() << m_desktop->diagnostics();
        return sessionId;
    }
    void startApprover(const QStringList &arguments)
    {
        m_approver = std::make_unique<HelperProcess>("approver");
        setEnvironment(m_approver->environment(), "phone", "offscreen");
        m_approver->environment().insert("TOLVIX_SCANNER_SOURCE", "screen");
        m_approver->start(E2E_APPROVER_PATH, arguments);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(XServer::shared().isRunning(), qPrintable(XServer::shared().error()));
        m_display = XServer::shared().display();
        // The installations' own backend folder is shared; this test reads it as an observer.
        m_backend = std::make_unique<TempBackend>();
    }

    void init() { ++m_case; }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            if (m_approver)
                qWarning().noquote() << m_approver->diagnostics();
            if (m_desktop)
                qWarning().noquote() << m_desktop->diagnostics();
        }
        m_approver.reset();
        m_desktop.reset();
    }

    void cleanupTestCase() { m_backend.reset(); }

    void anApprovalSignsTheDesktopIn()
    {
        const QString sessionId = startDesktop();
        QVERIFY(!sessionId.isEmpty());
        QCOMPARE(status(sessionId), QStringLiteral("pending"));

        startApprover({"approve", "+905551112233", "Ayşe", "Yılmaz", "ayse"});
        const QString uid = m_approver->waitFor("UID");
        QVERIFY(!uid.isEmpty());
        QCOMPARE(m_approver->waitFor("DIALOG"), sessionId.left(16) + "...");
        QCOMPARE(m_approver->waitFor("SNACK"), QStringLiteral("QR giriş onaylandı"));
        QVERIFY(waitForStatus(sessionId, "approved"));

        // The desktop stores the approver as its user and leaves the QR screen for the main shell;
        // the request it used keeps none of the approver's data.
        QVERIFY(QTest::qWaitFor([&] { return desktopUserRecord().value("uid").toString() == uid; }, 10000));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QVariantMap used = awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).data();
                return used.contains("redeemedAt") && !used.contains("userData") && !used.contains("approvedBy");
            },
            10000));
        const QJsonObject record = desktopUserRecord();
        QCOMPARE(record.value("firstName").toString(), QStringLiteral("Ayşe"));
        QCOMPARE(record.value("lastName").toString(), QStringLiteral("Yılmaz"));
        QCOMPARE(record.value("username").toString(), QStringLiteral("ayse"));
        QCOMPARE(record.value("loginMethod").toString(), QStringLiteral("qr_auth"));
        QVERIFY(screenShowsNoCode());
        QVERIFY(m_desktop->isRunning());
    }

    // A person with one machine: tolvix-companion, started beside the desktop, reads the X screen.
    void theCompanionReadsTheScreenAndSignsTheDesktopIn()
    {
        const QString sessionId = startDesktop();
        QVERIFY(!sessionId.isEmpty());
        HelperProcess companion("companion");
        setEnvironment(companion.environment(), "desktop", "xcb");
        companion.start(COMPANION_PATH,
                        {"--installation-dir", installationDir("companion"), "--phone", "+905551112255", "--first-name",
                         "Elif", "--last-name", "Şahin", "--username", "elif"});
        QVERIFY2(companion.waitForFinished(60000), qPrintable(companion.diagnostics()));
        const QString output = companion.lines().join('\n');
        QVERIFY2(companion.exitCode() == 0, qPrintable(companion.diagnostics()));
        QVERIFY(output.contains("Ekran okunuyor..."));
        QVERIFY(output.contains("QR kod doğrulandı: oturum " + sessionId.left(8) + "..."));

        QVERIFY(waitForStatus(sessionId, "approved"));
        QVERIFY(QTest::qWaitFor([&] { return desktopUserRecord().value("phoneNumber").toString() == "+905551112255"; },
                                10000));
        QVERIFY(!desktopUserRecord().value("uid").toString().isEmpty());
        QCOMPARE(desktopUserRecord().value("firstName").toString(), QStringLiteral("Elif"));
        QVERIFY(screenShowsNoCode());
        QVERIFY(m_desktop->isRunning());
    }

    void aRejectionLeavesTheDesktopOnItsQrScreen()
    {
        const QString sessionId = startDesktop();
        QVERIFY(!sessionId.isEmpty());
        startApprover({"reject", "+905551112244", "Mehmet", "Kaya", "mehmet"});
        QVERIFY(!m_approver->waitFor("DIALOG").isNull());
        QCOMPARE(m_approver->waitFor("SNACK"), QStringLiteral("QR giriş reddedildi"));
        QVERIFY(waitForStatus(sessionId, "rejected"));

        // The code gives way to the expired placeholder; nobody is signed in. The step that handles
        // the rejection draws the placeholder and writes nothing, so once it shows the record is final.
        QVERIFY(screenShowsNoCode());
        QVERIFY(desktopUserRecord().isEmpty());
        QVERIFY(m_desktop->isRunning());
    }

    void anInstallationThatIsNotSignedInCannotApprove()
    {
        const QString sessionId = startDesktop();
        QVERIFY(!sessionId.isEmpty());
        startApprover({"signed-out", sessionId});
        // Bounded only by the approver's own life: it ends with an ERROR line when the scan fails.
        QCOMPARE(m_approver->waitFor("SNACK", 70000),
                 QStringLiteral("QR işlemi başarısız: Exception: Bu özelliği kullanmak için giriş yapmalısınız"));
        QVERIFY(m_approver->waitFor("DIALOG", 0).isNull());
        // Going round the screen does not help: the backend refuses the approval too.
        QCOMPARE(m_approver->waitFor("FORGED"), QStringLiteral("Exception: QR onayı başarısız"));
        QCOMPARE(status(sessionId), QStringLiteral("pending"));
        QCOMPARE(sessionIdOnScreen(), sessionId);
    }
};

QTEST_MAIN(EndToEndQrLoginTest)
#include "test_e2e_qr_login.moc"
