#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// A helper program a suite starts beside itself (a second installation, a real host, a peer on the
// same backend folder). Its standard output is read as lines; the lines of the helpers here are
// "WORD<TAB>text" or plain words. It is stopped when the object goes, and killed by the kernel if
// the test process dies first, so no helper outlives its suite.
//
//   HelperProcess peer("approver");
//   peer.environment().insert("TOLVIX_BACKEND_DIR", backend.backendDir());
//   peer.start(E2E_APPROVER_PATH, {"approve", "+905551112233"});
//   QCOMPARE(peer.waitFor("SNACK"), QStringLiteral("QR giriş onaylandı"));
//   if (QTest::currentTestFailed()) qWarning().noquote() << peer.diagnostics();
//
// Waiting runs this process's event loop. A suite on the manual scheduler passes its own wait
// (e.g. StartupFixture::pumpUntil) so that due timers run meanwhile:
//
//   peer.setWait([&](const std::function<bool()> &done, int ms) { return app->pumpUntil(done, ms); });
namespace test_support {

class HelperProcess
{
public:
    using Wait = std::function<bool(const std::function<bool()> &done, int timeoutMs)>;

    // name labels its output in diagnostics().
    explicit HelperProcess(QString name);
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // The environment it starts with: this process's own, to be added to before start().
    QProcessEnvironment &environment() { return m_environment; }
    void setWait(Wait wait) { m_wait = std::move(wait); }

    void start(const QString &program, const QStringList &arguments = {});
    // Asks it to end (SIGTERM), then kills it after 3 s. Does nothing when it is not running.
    void stop();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // Its process id while it runs (0 otherwise), for a signal of the test's own.
    qint64 processId() const { return m_process.processId(); }
    // Waits until it ends on its own; false when it still runs after timeoutMs.
    bool waitForFinished(int timeoutMs = 30000);
    // Its exit code, or -1 when it crashed or has not ended.
    int exitCode() const;

    // The text after "word<TAB>" of the first such line, waiting up to timeoutMs for it; null when
    // it ends or the time passes without one. timeoutMs 0 only looks at what came.
    QString waitFor(const QString &word, int timeoutMs = 30000);
    // The next line not yet taken by nextLine (the first one first); null when it ends or the time
    // passes without a new line.
    QString nextLine(int timeoutMs = 30000);

    // Every line of standard output so far, and standard error so far.
    const QStringList &lines() const { return m_lines; }
    QString errors() const { return m_errors; }
    // Both, labelled with the name, for a failure message.
    QString diagnostics() const;

private:
    bool waitUntil(const std::function<bool()> &done, int timeoutMs);
    void readLines();

    QString m_name;
    QProcess m_process;
    QProcessEnvironment m_environment;
    Wait m_wait;
    QStringList m_lines;
    qsizetype m_nextLine = 0;
    QString m_errors;
};

} // namespace test_support
