/*
 * Sets up the sound environment of a test suite inside a temporary directory: a client
 * configuration, a server address and, if asked for and possible, a PulseAudio process. The
 * constructor settles the address once, and the two apply methods hand the same pair of settings
 * to a child's environment or to this process.
 */
#include "private_sound_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace test_support {

PrivateSoundServer::PrivateSoundServer(Choice choice)
{
    // Written for None as well, so that a client finding no server does not start one itself.
    QFile clientConfig(m_runtime.filePath(QStringLiteral("client.conf")));
    if (clientConfig.open(QIODevice::WriteOnly))
        clientConfig.write("autospawn = no\n");
    m_clientConfig = clientConfig.fileName();
    // Nothing creates this socket, so each early return below leaves an address where connecting
    // fails.
    m_serverAddress = QStringLiteral("unix:") + m_runtime.filePath(QStringLiteral("none"));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (choice == None || program.isEmpty())
        return;
    const QString socket = m_runtime.filePath(QStringLiteral("native"));
    m_server = std::make_unique<HelperProcess>(QStringLiteral("pulseaudio"));
    // Keeps the server's own files in the temporary directory, away from the person's.
    m_server->environment().insert(QStringLiteral("HOME"), m_runtime.path());
    m_server->environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // -n skips the default startup script, so only the modules named here are loaded; the idle
    // time of -1 keeps the server up while no client is connected.
    m_server->start(program,
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
                     QStringLiteral("module-null-sink sink_name=fake"), QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    // The socket's appearance is the sign of readiness. The wait ends early if the process exits.
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(socket) && m_server->isRunning() && !deadline.hasExpired())
        QTest::qWait(20);
    // The socket is tested again because the loop also ends on an exit or the deadline. Dropping
    // m_server makes isRunning false.
    if (!QFile::exists(socket)) {
        qWarning().noquote() << m_server->diagnostics();
        m_server.reset();
        return;
    }
    m_serverAddress = QStringLiteral("unix:") + socket;
}

// Members go in reverse order, so m_server is destroyed before the directory holding its socket.
PrivateSoundServer::~PrivateSoundServer() = default;

bool PrivateSoundServer::isRequired()
{
    // Exact values are compared: CI=1 does not count.
    return qgetenv("CI") == "true" || qgetenv("TOLVIX_REQUIRE_SOUND_SERVER") == "1";
}

void PrivateSoundServer::applyTo(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_clientConfig);
    environment.insert(QStringLiteral("PULSE_SERVER"), m_serverAddress);
}

void PrivateSoundServer::applyToThisProcess() const
{
    // The earlier values are not put back, so the setting outlives this object.
    qputenv("PULSE_CLIENTCONFIG", m_clientConfig.toUtf8());
    qputenv("PULSE_SERVER", m_serverAddress.toUtf8());
}

} // namespace test_support
