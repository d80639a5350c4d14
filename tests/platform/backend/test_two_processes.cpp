// Two processes on one backend file: each one's listener sees the other's writes. The slow
// fallback look is an hour here, in both processes: only the watch on the files can deliver.
// The documents are login requests that nobody approved: those are read by id without signing in.
#include <QFileSystemWatcher>
#include <QProcess>
#include <QtTest>

#include "await_task.h"
#include "backend/document_store.h"
#include "temp_backend.h"

namespace {
constexpr int hourMs = 60 * 60 * 1000;
}

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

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
        environment.insert("BACKEND_PEER_FALLBACK_POLL_MS", QString::number(hourMs));
        peer.setProcessEnvironment(environment);
        peer.start(QStringLiteral(BACKEND_PEER), arguments);
        QVERIFY(peer.waitForStarted(60000));
    }

    void runPeer(const QStringList &arguments)
    {
        QProcess peer;
        startPeer(peer, arguments);
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);
    }
    // The lines a peer run printed.
    QStringList peerSays(const QStringList &arguments)
    {
        QProcess peer;
        startPeer(peer, arguments);
        if (!peer.waitForFinished(10000) || peer.exitCode() != 0)
            return {"peer failed: " + QString::fromUtf8(peer.readAllStandardError())};
        return QString::fromUtf8(peer.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    struct SentCode
    {
        QString verificationId;
        QString failureCode;
    };
    SentCode requestCode(const QString &phone)
    {
        SentCode sent;
        PhoneVerificationCallbacks callbacks;
        callbacks.codeSent = [&](const QString &id, std::optional<int>) { sent.verificationId = id; };
        callbacks.verificationFailed = [&](const AuthFailure &failure) { sent.failureCode = failure.code(); };
        awaitTask(m_backend->auth().verifyPhoneNumber(phone, callbacks, -1));
        return sent;
    }

private slots:
    void initTestCase() { backend::detail::StoreThread::setFallbackPollMs(hourMs); }
    void init() { m_backend = std::make_unique<TempBackend>(); }
    void cleanup() { m_backend.reset(); }

    void listenerSeesAnotherProcessWrite()
    {
        QStringList statuses;
        ListenerRegistration sub =
            m_backend->firestore().doc("qr_sessions/abc").snapshots(this, [&](const DocumentSnapshot &s) {
                statuses << (s.exists() ? s.get("status").toString() : QString("missing"));
            });
        QTRY_COMPARE(statuses, QStringList{"missing"});
        QProcess peer;
        startPeer(peer, {"write", "qr_sessions/abc", "status", "rejected"});
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(statuses, (QStringList{"missing", "rejected"}), 5000);
    }

    // Each of several writers' commits wakes the listener, also after this process wrote the
    // same document itself and when the commits follow each other closely.
    void listenerSeesEveryWriteOfOtherProcesses()
    {
        QStringList statuses;
        ListenerRegistration sub =
            m_backend->firestore().doc("qr_sessions/abc").snapshots(this, [&](const DocumentSnapshot &s) {
                if (!s.exists())
                    statuses << QString("missing");
                else if (s.contains("i"))
                    statuses << QString("i=%1").arg(s.get("i").toLongLong());
                else
                    statuses << s.get("status").toString();
            });
        QTRY_COMPARE(statuses, QStringList{"missing"});
        runPeer({"write", "qr_sessions/abc", "status", "pending"});
        QTRY_COMPARE_WITH_TIMEOUT(statuses, (QStringList{"missing", "pending"}), 5000);
        awaitTask(m_backend->console().doc("qr_sessions/abc").set({{"status", "local"}}));
        QTRY_COMPARE_WITH_TIMEOUT(statuses.size(), 3, 5000);
        runPeer({"write", "qr_sessions/abc", "status", "rejected"});
        QTRY_COMPARE_WITH_TIMEOUT(statuses, (QStringList{"missing", "pending", "local", "rejected"}), 5000);
        runPeer({"writes", "qr_sessions/abc", "3", "0"});
        // Close commits may arrive as one change: the last one is what must be seen.
        QTRY_COMPARE_WITH_TIMEOUT(statuses.last(), QString("i=2"), 5000);
    }

    // Each commit is announced on the database file once it is visible: a file event that
    // never comes before the writer has published its commit (the WAL file's events can).
    void aCommitIsAnnouncedOnTheDatabaseFile()
    {
        awaitTask(m_backend->console().doc("qr_sessions/abc").set({{"status", "pending"}}));
        QFileSystemWatcher watch({m_backend->databaseFile()});
        QSignalSpy announced(&watch, &QFileSystemWatcher::fileChanged);
        awaitTask(m_backend->console().doc("qr_sessions/abc").set({{"status", "rejected"}}));
        QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 5000);
    }

    // A listener that stopped and started again is woken again.
    void listenerAddedAgainIsWokenAgain()
    {
        QStringList first;
        {
            ListenerRegistration sub =
                m_backend->firestore().doc("qr_sessions/abc").snapshots(this, [&](const DocumentSnapshot &s) {
                    first << (s.exists() ? s.get("status").toString() : QString("missing"));
                });
            QTRY_COMPARE(first, QStringList{"missing"});
            sub.remove();
        }
        QStringList second;
        ListenerRegistration sub =
            m_backend->firestore().doc("qr_sessions/abc").snapshots(this, [&](const DocumentSnapshot &s) {
                second << (s.exists() ? s.get("status").toString() : QString("missing"));
            });
        QTRY_COMPARE(second, QStringList{"missing"});
        runPeer({"write", "qr_sessions/abc", "status", "rejected"});
        QTRY_COMPARE_WITH_TIMEOUT(second, (QStringList{"missing", "rejected"}), 5000);
        QCOMPARE(first, QStringList{"missing"});
    }

    // A phone number's limits are the store's, not a process's: another installation on the same
    // backend folder is held to this one's pace, and its wrong guesses count here.
    void phoneLimitsHoldAcrossProcesses()
    {
        const QString phone = "+905551112233";
        const SentCode first = requestCode(phone);
        QVERIFY(!first.verificationId.isEmpty());
        QCOMPARE(peerSays({"sms", phone}), QStringList{"too-many-requests"});
        const QString code = m_backend->latestSmsCode(phone);
        const QString wrong = code == "000000" ? "111111" : "000000";
        QCOMPARE(peerSays({"guess", first.verificationId, wrong, "5"}), QStringList(5, "invalid-verification-code"));

        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_backend->setServerTime(now + 31000);
        const SentCode second = requestCode(phone);
        QVERIFY(!second.verificationId.isEmpty());
        const QString secondWrong = m_backend->latestSmsCode(phone) == "000000" ? "111111" : "000000";
        for (int i = 0; i < 5; ++i)
            QVERIFY(failureOf(m_backend->auth().signInWithCredential(
                                  PhoneAuthProvider::credential(second.verificationId, secondWrong)))
                        .startsWith("[firebase_auth/invalid-verification-code]"));
        m_backend->setServerTime(now + 62000);
        QCOMPARE(requestCode(phone).failureCode, QString("too-many-requests"));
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
