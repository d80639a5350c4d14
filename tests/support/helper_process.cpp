/*
 * Runs a child program through QProcess and turns its output into a growing list of lines. Signal
 * handlers fill that list while the event loop runs, and the waiting methods poll it through one
 * shared wait function until a line appears, the child ends or time runs out. Environment changes
 * and a custom wait have to be set before the call that uses them.
 */
#include "helper_process.h"

#include <QTest>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace test_support {

HelperProcess::HelperProcess(QString name)
    : m_name(std::move(name)), m_environment(QProcessEnvironment::systemEnvironment())
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readLines(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                     [this] { m_errors += QString::fromUtf8(m_process.readAllStandardError()); });
    // Order matters here: complete lines are taken first, so what is left in the buffer can only
    // be an unterminated tail.
    QObject::connect(&m_process, &QProcess::finished, &m_process, [this] {
        readLines();
        // A last line without its line end.
        const QByteArray rest = m_process.readAllStandardOutput();
        if (!rest.isEmpty())
            m_lines << QString::fromUtf8(rest);
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
    });
    // Runs in the child between fork and exec: it gets SIGTERM when this process ends, however it
    // ends, and gives up at once if this process is already gone.
    const pid_t parent = getpid();
    // The death signal is requested before the parent is checked. If the parent died before prctl,
    // no signal would come, but getppid() then differs from the pid stored before the fork and the
    // child exits.
    m_process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
    });
}

HelperProcess::~HelperProcess()
{
    stop();
}

void HelperProcess::start(const QString &program, const QStringList &arguments)
{
    m_process.setProcessEnvironment(m_environment);
    m_process.start(program, arguments);
}

void HelperProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // These waits block without running the test's own wait function, for up to about 6 s when the
    // child ignores SIGTERM.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool HelperProcess::waitForFinished(int timeoutMs)
{
    return waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

int HelperProcess::exitCode() const
{
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

// Searches from the first line on each call and does not move the nextLine() position, so asking
// twice for a word gives the same text. With "SNACK\tok" in the list, waitFor("SNACK") returns
// "ok"; a bare "SNACK" without a tab does not match.
QString HelperProcess::waitFor(const QString &word, int timeoutMs)
{
    const QString prefix = word + QLatin1Char('\t');
    QString found;
    const auto look = [&] {
        for (const QString &line : std::as_const(m_lines))
            if (line.startsWith(prefix)) {
                found = line.mid(prefix.size());
                return true;
            }
        return false;
    };
    if (look() || timeoutMs <= 0)
        return found;
    waitUntil([&] { return look() || m_process.state() == QProcess::NotRunning; }, timeoutMs);
    // The lines that came with its end.
    if (found.isNull())
        look();
    return found;
}

QString HelperProcess::nextLine(int timeoutMs)
{
    const auto hasOne = [this] { return m_nextLine < m_lines.size(); };
    if (!hasOne())
        waitUntil([&] { return hasOne() || m_process.state() == QProcess::NotRunning; }, timeoutMs);
    // The position moves only when a line is handed out, so a timeout skips nothing.
    if (!hasOne())
        return QString();
    return m_lines.at(m_nextLine++);
}

QString HelperProcess::diagnostics() const
{
    return m_name + QStringLiteral(" output:\n") + m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + m_name
        + QStringLiteral(" errors (tail):\n") + m_errors.right(3000);
}

bool HelperProcess::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (m_wait)
        return m_wait(done, timeoutMs);
    return QTest::qWaitFor(done, timeoutMs);
}

void HelperProcess::readLines()
{
    // A partly received line stays in the process buffer until its newline arrives or the process
    // finishes.
    while (m_process.canReadLine()) {
        QByteArray line = m_process.readLine();
        line.chop(1);
        m_lines << QString::fromUtf8(line);
    }
}

} // namespace test_support
