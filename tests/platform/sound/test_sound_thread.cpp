#include <QAudioDevice>
#include <QCameraDevice>
#include <QFile>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "foundation/failure.h"
#include "await_task.h"
#include "private_sound_server.h"
#include "sound/qt_audio_playback.h"

// The sound thread plays while the window's thread asks the device list, as a voice channel with
// the message sound, the ringtone and the camera or scanner does. With a private sound server
// (a null sink) the players build real pipelines on a real output; without one every sound fails
// fast. Run under ThreadSanitizer this is the check that the two threads share nothing unguarded.
class TestSoundThread : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test_support::PrivateSoundServer> m_soundServer;

    // What the window's thread asks while sounds play.
    static int askDevices()
    {
        int seen = 0;
        seen += int(QMediaDevices::audioOutputs().size());
        seen += int(QMediaDevices::audioInputs().size());
        seen += QMediaDevices::defaultAudioOutput().isNull() ? 0 : 1;
        seen += QMediaDevices::defaultAudioInput().isNull() ? 0 : 1;
        seen += int(QMediaDevices::videoInputs().size());
        return seen;
    }

    struct Outcome
    {
        bool done = false;
        QString failure;
    };

    static QCoro::Task<void> record(QCoro::Task<void> task, std::shared_ptr<Outcome> outcome)
    {
        try {
            co_await task;
        } catch (const std::exception &e) {
            outcome->failure = failureText(e);
        }
        outcome->done = true;
    }

private slots:
    void initTestCase()
    {
        // The process's own sound server setting points at it before Qt Multimedia first looks.
        m_soundServer = std::make_unique<test_support::PrivateSoundServer>(test_support::PrivateSoundServer::Start);
        m_soundServer->applyToThisProcess();
        // Without one every sound fails for want of an output: the suite still runs, on the
        // other path, except where a server is required.
        if (!m_soundServer->isRunning() && test_support::PrivateSoundServer::isRequired())
            QFAIL("a sound server is required here and did not start");
        if (!m_soundServer->isRunning())
            qInfo("No private sound server: every sound fails for want of an output");
    }

    void soundsPlayWhileTheWindowAsksForDevices()
    {
        // The first device query of the process happens on both threads at once: the sound
        // thread's output check and this thread's list.
        platform::QtAudioPlayback playback;
        std::vector<std::unique_ptr<platform::AudioPlayer>> players;
        for (int i = 0; i < 3; ++i)
            players.push_back(playback.createPlayer());
        players[2]->setLooping(true);

        const QStringList sounds{"sounds/message.wav", "sounds/joinchannel.wav", "sounds/ringtone.wav"};
        const int rounds = qEnvironmentVariableIntValue("TOLVIX_SOUND_ROUNDS") > 0
            ? qEnvironmentVariableIntValue("TOLVIX_SOUND_ROUNDS")
            : 25;
        int played = 0;
        int failed = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::shared_ptr<Outcome>> outcomes;
            std::vector<QCoro::Task<void>> runners;
            for (size_t i = 0; i < players.size(); ++i) {
                auto outcome = std::make_shared<Outcome>();
                outcomes.push_back(outcome);
                runners.push_back(record(players[i]->play(sounds[int(i)]), outcome));
            }
            auto allDone = [&] {
                return std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o->done; });
            };
            QDeadlineTimer deadline(60000);
            while (!allDone() && !deadline.hasExpired()) {
                askDevices();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            QVERIFY2(allDone(), qPrintable(QString("round %1 did not finish").arg(round)));
            for (const auto &outcome : outcomes) {
                QVERIFY2(outcome->failure.isEmpty()
                             || outcome->failure == "Exception: No audio output device is available",
                         qPrintable(outcome->failure));
                ++(outcome->failure.isEmpty() ? played : failed);
            }
            // Every other round the looping one is stopped again, as a call that is answered.
            if (round % 2)
                QCOMPARE(test_support::failureOf(players[2]->stop(), 60000), QString());
        }
        qInfo("%d sounds started, %d failed for want of an output; %d device answers on this thread", played, failed,
              askDevices());
        // With the private server every sound plays; without one none does.
        if (m_soundServer->isRunning())
            QCOMPARE(failed, 0);
        else
            QCOMPARE(played, 0);
    }
};

QTEST_GUILESS_MAIN(TestSoundThread)
#include "test_sound_thread.moc"
