// The QR login across installations on one machine, on a private X server: the desktop D runs the
// real host and shows its QR login screen; an approving installation reads D's screen through its
// scanner (the X display as its camera), validates the code against the shared backend and answers.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "await_task.h"
#include "scanner/barcode_scanner.h"
#include "scanner/frame_sources.h"
#include "ini_preferences.h"
#include "temp_backend.h"

using test_support::awaitTask;

namespace {

// A child process whose standard output is read as "WORD<TAB>text" lines.
class Child
{
public:
    explicit Child(const QString &name) : m_name(name)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).chopped(1);
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] {
            m_errors += QString::fromUtf8(m_process.readAllStandardError());
        });
    }
    ~Child() { stop(); }

    void start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // The text of the first line starting with word, waiting up to timeoutMs; null when none.
    QString waitFor(const QString &word, int timeoutMs = 30000)
    {
        QString found;
        (void)QTest::qWaitFor([&] {
            for (const QString &line : std::as_const(m_lines))
                if (line.startsWith(word + '\t')) {
                    found = line.mid(word.size() + 1);
                    return true;
                }
            return m_process.state() == QProcess::NotRunning && !m_process.canReadLine();
        }, timeoutMs);
        return found;
    }
    const QStringList &lines() const { return m_lines; }
    QString diagnostics() const
    {
        return m_name + " output:\n" + m_lines.join('\n') + "\n" + m_name + " errors (tail):\n" + m_errors.right(3000);
    }

private:
    QString m_name;
    QProcess m_process;
    QStringList m_lines;
    QString m_errors;
};

} // namespace

class EndToEndQrLoginTest : public QObject
{
    Q_OBJECT

    QProcess m_xserver;
    QString m_display;
    std::unique_ptr<TempBackend> m_backend;
    QTemporaryDir m_installations;
    int m_case = 0;
    std::unique_ptr<Child> m_desktop;
    std::unique_ptr<Child> m_approver;

    QProcessEnvironment environmentFor(const QString &installation, const QString &platform) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_display);
        environment.insert("QT_QPA_PLATFORM", platform);
        environment.insert("TOLVIX_BACKEND_DIR", m_backend->backendDir());
        environment.insert("TOLVIX_INSTALLATION_DIR", installationDir(installation));
        environment.insert("XDG_RUNTIME_DIR", m_installations.filePath("runtime"));
        return environment;
    }
    QString installationDir(const QString &name) const
    {
        return m_installations.filePath(QStringLiteral("case%1/%2").arg(m_case).arg(name));
    }

    // One picture of the X screen.
    QImage grabScreen()
    {
        platform::ScreenFrameSource screen(m_display);
        QImage frame;
        QObject::connect(&screen, &platform::FrameSource::frameArrived, &screen,
                         [&frame](const QImage &image) { frame = image; });
        awaitTask(screen.start());
        (void)QTest::qWaitFor([&] { return !frame.isNull(); }, 5000);
        screen.stop();
        return frame;
    }
    // The session id of the login code the screen shows, once it shows one.
    QString sessionIdOnScreen(int timeoutMs = 20000)
    {
        QString sessionId;
        (void)QTest::qWaitFor([&] {
            for (const platform::Barcode &code : platform::decodeBarcodes(grabScreen())) {
                const QJsonObject payload = QJsonDocument::fromJson(code.rawValue.value_or(QString()).toUtf8()).object();
                if (payload.value("type").toString() == "auth_request")
                    sessionId = payload.value("sessionId").toString();
            }
            return !sessionId.isEmpty();
        }, timeoutMs);
        return sessionId;
    }
    bool screenShowsNoCode(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return platform::decodeBarcodes(grabScreen()).isEmpty(); }, timeoutMs);
    }

    QString status(const QString &sessionId)
    {
        return awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).get("status").toString();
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
        m_desktop = std::make_unique<Child>("desktop");
        m_desktop->start(TOLVIX_HOST_PATH, {}, environmentFor("desktop", "xcb"));
        const QString sessionId = sessionIdOnScreen();
        if (sessionId.isEmpty())
            qWarning().noquote() << m_desktop->diagnostics();
        return sessionId;
    }
    void startApprover(const QStringList &arguments)
    {
        m_approver = std::make_unique<Child>("approver");
        QProcessEnvironment environment = environmentFor("phone", "offscreen");
        environment.insert("TOLVIX_SCANNER_SOURCE", "screen");
        m_approver->start(E2E_APPROVER_PATH, arguments, environment);
    }

private slots:
    void initTestCase()
    {
        m_xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        QVERIFY2(m_xserver.waitForStarted(5000), "Xvfb did not start");
        QVERIFY(QTest::qWaitFor([&] { return m_xserver.canReadLine(); }, 10000));
        m_display = ":" + QString::fromUtf8(m_xserver.readLine()).trimmed();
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

    void cleanupTestCase()
    {
        m_backend.reset();
        m_xserver.terminate();
        m_xserver.waitForFinished(3000);
    }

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
        const QVariantMap userData =
            awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).get("userData").toMap();
        QCOMPARE(userData.value("uid").toString(), uid);

        // The desktop stores the approver as its user and leaves the QR screen for the main shell.
        QVERIFY(QTest::qWaitFor([&] { return desktopUserRecord().value("uid").toString() == uid; }, 10000));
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
        QProcess companion;
        QProcessEnvironment environment = environmentFor("desktop", "xcb");
        companion.setProcessEnvironment(environment);
        companion.start(COMPANION_PATH, {"--installation-dir", installationDir("companion"), "--phone", "+905551112255",
                                         "--first-name", "Elif", "--last-name", "Şahin", "--username", "elif"});
        QVERIFY(companion.waitForFinished(60000));
        const QString output = QString::fromUtf8(companion.readAllStandardOutput());
        QVERIFY2(companion.exitCode() == 0, qPrintable(output + companion.readAllStandardError()));
        QVERIFY(output.contains("Ekran okunuyor..."));
        QVERIFY(output.contains("QR kod doğrulandı: oturum " + sessionId.left(16) + "..."));

        QVERIFY(waitForStatus(sessionId, "approved"));
        const QString uid =
            awaitTask(m_backend->console().doc("qr_sessions/" + sessionId).get()).get("approvedBy").toString();
        QVERIFY(QTest::qWaitFor([&] { return desktopUserRecord().value("uid").toString() == uid; }, 10000));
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

        // The code gives way to the expired placeholder; nobody is signed in.
        QVERIFY(screenShowsNoCode());
        QTest::qWait(500);
        QVERIFY(desktopUserRecord().isEmpty());
        QVERIFY(m_desktop->isRunning());
    }

    void anInstallationThatIsNotSignedInCannotApprove()
    {
        const QString sessionId = startDesktop();
        QVERIFY(!sessionId.isEmpty());
        startApprover({"signed-out", sessionId});
        QCOMPARE(m_approver->waitFor("SNACK"),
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
