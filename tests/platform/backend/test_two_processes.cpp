// Two processes on one backend file: each one's listener sees the other's writes.
#include <QProcess>
#include <QtTest>

#include "await_task.h"
#include "temp_backend.h"

using namespace backend;
using test_support::awaitTask;

class TestTwoProcesses : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempBackend> m_backend;

    void startPeer(QProcess &peer, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOLVIX_BACKEND_DIR", m_backend->backendDir());
        environment.insert("TOLVIX_INSTALLATION_DIR", m_backend->rootDir() + "/installations/peer");
        peer.setProcessEnvironment(environment);
        peer.start(QStringLiteral(BACKEND_PEER), arguments);
        QVERIFY(peer.waitForStarted(5000));
    }

private slots:
    void init() { m_backend = std::make_unique<TempBackend>(); }
    void cleanup() { m_backend.reset(); }

    void listenerSeesAnotherProcessWrite()
    {
        QStringList statuses;
        ListenerRegistration sub = m_backend->firestore().doc("qr_sessions/abc").snapshots(this, [&](const DocumentSnapshot &s) {
            statuses << (s.exists() ? s.get("status").toString() : QString("missing"));
        });
        QTRY_COMPARE(statuses, QStringList{"missing"});
        QProcess peer;
        startPeer(peer, {"write", "qr_sessions/abc", "status", "approved"});
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(statuses, (QStringList{"missing", "approved"}), 5000);
    }

    void anotherProcessSeesThisProcessWrite()
    {
        QProcess peer;
        startPeer(peer, {"await", "chats/c1/messages/m1", "text", "Merhaba"});
        QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine() || peer.state() == QProcess::NotRunning, 10000);
        QCOMPARE(peer.readLine().trimmed(), QByteArray("ready"));
        awaitTask(m_backend->console().doc("chats/c1/messages/m1").set({{"text", "Merhaba"}}));
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTwoProcesses)
#include "test_two_processes.moc"
