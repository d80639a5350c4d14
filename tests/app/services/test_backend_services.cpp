// The backend access and sound services: their log lines, their results, which failures they pass
// on and which they swallow.
#include <QtTest>

#include "await_task.h"
#include "core/singleton.h"
#include "fake_audio_playback.h"
#include "log_capture.h"
#include "sound/qt_audio_playback.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "services/firebase_auth_service.h"
#include "services/firebase_firestore_service.h"
#include "services/sound_service.h"
#include "backend_test_fixture.h"

using namespace backend;
using test_support::awaitTask;
using test_support::failureOf;

// Qt Test runs init(), one private slot, then cleanup() for each case, so every case starts with
// its own backend, clock and fake audio player. Most cases start a LogCapture after their setup,
// drive a service through awaitTask() or failureOf(), and compare the whole captured log, so an
// extra or missing log line fails the case as surely as a wrong result.
class TestBackendServices : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    // Borrowed from m_fixture, like m_backend below, so neither pointer may be used after the
    // fixture is reset.
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    std::shared_ptr<FakeAudioPlayback> m_playback;

    // Asks for the singleton on each call instead of keeping a reference, because
    // resetSingletons() discards the instance between uses.
    FirebaseFirestoreService &firestore() { return FirebaseFirestoreService::instance(); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        m_playback = std::make_shared<FakeAudioPlayback>();
        // Registered before the case first asks for SoundService, so the service gets its players
        // from this fake.
        platform::provideInstance<platform::AudioPlayback>(m_playback);
    }
    void cleanup()
    {
        m_fixture.reset();
        platform::resetRegistry();
    }

    void getUserDataAnswersTheDocumentOrNone()
    {
        m_backend->signInAs("u2");
        LogCapture log;
        QCOMPARE(awaitTask(firestore().getUserData("nobody")), std::nullopt);
        QVERIFY(log.contains("⚠️ User not found: nobody"));
        awaitTask(m_backend->console().doc("users/u1").set({{"uid", "u1"}, {"firstName", "Ayşe"}}));
        const std::optional<QVariantMap> user = awaitTask(firestore().getUserData("u1"));
        QCOMPARE(user->value("firstName").toString(), QString("Ayşe"));
        QVERIFY(log.contains("✅ User data retrieved: u1"));
    }

    // Each step clears the log first, so the exact comparison sees one line only, and that line
    // must carry the same text the caller receives.
    void failuresAreLoggedAndPassedOnUnchanged()
    {
        LogCapture log;
        // User documents live at users/<id>, so this id gives users/a/b. Three segments name a
        // collection, not a document, and the path is rejected as invalid.
        QString failure = failureOf(firestore().getUserData("a/b"));
        QVERIFY(failure.startsWith("[cloud_firestore/invalid-argument]"));
        QCOMPARE(log.lines(), QStringList{"❌ Get user data error: " + failure});
        log.clear();
        // The opposite mistake: two segments name a document, while adding needs a collection.
        failure = failureOf(firestore().addDocument("chats/c1", {{"text", "x"}}));
        QCOMPARE(log.lines(), QStringList{"❌ Add document error: " + failure});
        log.clear();
        // The empty segment between the slashes makes this path invalid.
        failure = failureOf(firestore().queryCollectionWithOrder("chats//messages"));
        QCOMPARE(log.lines(), QStringList{"❌ Ordered query error: " + failure});
        log.clear();
        // The path is well formed here, so the refusal comes from the access rules and not from
        // path checking.
        failure = failureOf(firestore().addDocument("admins", {{"isActive", true}}));
        QVERIFY(failure.startsWith("[cloud_firestore/permission-denied]"));
        QCOMPARE(log.lines(), QStringList{"❌ Add document error: " + failure});
    }

    void addDocumentStoresTheDataWithResolvedServerTime()
    {
        m_backend->signInAs("u1");
        LogCapture log;
        const DocumentReference ref =
            awaitTask(firestore().addDocument("chats/chat_u1_u2/messages",
                                              {{"text", "Merhaba"},
                                               {"senderId", "u1"},
                                               {"receiverId", "u2"},
                                               {"createdAt", FieldValue::serverTimestamp()}}));
        // The id is generated on adding, so the expected line has to be built from the returned
        // reference.
        QCOMPARE(log.lines(), QStringList{"✅ Document added: chats/chat_u1_u2/messages/" + ref.id()});
        const DocumentSnapshot stored = awaitTask(ref.get());
        QCOMPARE(stored.get("text").toString(), QString("Merhaba"));
        // Equality can be exact because the manual clock does not move between the write and this
        // check.
        QCOMPARE(stored.get("createdAt").value<Timestamp>().toDateTime(), m_clock->now());
    }

    void orderedQueryGivesTheFiftyOldest()
    {
        // Moving the clock before each write gives every message its own createdAt, so no two tie
        // in the ordering. As 37 and 60 share no factor, (i * 37) % 60 hits each number from 0 to
        // 59 once: m00, m37, m14 and so on.
        for (int i = 0; i < 60; ++i) {
            m_clock->advance(1000);
            // Added in a shuffled order, so the id order is not the time order.
            awaitTask(m_backend->console()
                          .doc(QString("chats/chat_u1_u2/messages/m%1").arg((i * 37) % 60, 2, 10, QChar('0')))
                          .set({{"n", (i * 37) % 60}, {"createdAt", FieldValue::serverTimestamp()}}));
        }
        m_backend->signInAs("u1");
        LogCapture log;
        const QuerySnapshot page = awaitTask(firestore().queryCollectionWithOrder("chats/chat_u1_u2/messages"));
        QCOMPARE(page.size(), 50);
        // Position i must hold the message written in round i. The last one on the page is i = 49,
        // with n = 1813 % 60 = 13; rounds 50 to 59 are the newest and are cut off.
        for (int i = 0; i < 50; ++i)
            QCOMPARE(page.docs()[i].get("n").toInt(), (i * 37) % 60);
        QCOMPARE(log.lines(),
                 QStringList{"✅ Ordered query completed: chats/chat_u1_u2/messages ordered by createdAt (50 results)"});
        log.clear();
        // A collection without documents is a success with zero results, not a failure.
        QCOMPARE(awaitTask(firestore().queryCollectionWithOrder("chats/chat_u1_u3/messages")).size(), 0);
        QCOMPARE(log.lines(),
                 QStringList{"✅ Ordered query completed: chats/chat_u1_u3/messages ordered by createdAt (0 results)"});
    }

    void signOutLogsAndEndsTheSession()
    {
        m_backend->signInWithPhone("+905551112233");
        LogCapture log;
        awaitTask(FirebaseAuthService::instance().signOut());
        QVERIFY(!m_backend->auth().currentUser());
        QCOMPARE(log.lines(), QStringList{"✅ User signed out successfully"});
    }

    void servicesNeedTheBackendApp()
    {
        // The singletons go first, so that instance() has to build the services again and meets
        // the absent backend instead of returning an instance made earlier.
        core::resetSingletons();
        m_fixture->backend.reset();
        QVERIFY_THROWS_EXCEPTION(BackendFailure, FirebaseFirestoreService::instance());
        QVERIFY_THROWS_EXCEPTION(BackendFailure, FirebaseAuthService::instance());
        m_fixture->backend = std::make_unique<TempBackend>();
        // The old pointer died with the previous backend, so it must be renewed before use.
        m_backend = m_fixture->backend.get();
        m_backend->signInAs("u1");
        QCOMPARE(awaitTask(FirebaseFirestoreService::instance().getUserData("u")),
                 std::nullopt); // made on the next try
    }

    void eachSoundRestartsItsOwnPlayer()
    {
        LogCapture log;
        SoundService &sounds = SoundService::instance();
        // Both players exist as soon as the service does, before any sound is asked for: index 0
        // plays messages, index 1 channel joins.
        QCOMPARE(m_playback->players.size(), size_t(2));
        awaitTask(sounds.playMessageSound());
        awaitTask(sounds.playMessageSound());
        awaitTask(sounds.playChannelJoinSound());
        // The stop before every play makes a repeated sound start over, and the join sound leaves
        // no trace in this player's calls.
        QCOMPARE(m_playback->players[0]->calls,
                 (QStringList{"stop", "play sounds/message.wav", "stop", "play sounds/message.wav"}));
        QCOMPARE(m_playback->players[1]->calls, (QStringList{"stop", "play sounds/joinchannel.wav"}));
        QVERIFY(m_playback->players[0]->playing && m_playback->players[1]->playing);
        QVERIFY(!m_playback->players[0]->looping);
        QCOMPARE(log.lines(),
                 (QStringList{"Message sound played", "Message sound played", "Channel join sound played"}));
    }

    void aSoundThatCannotPlayIsOnlyLogged()
    {
        m_playback->failingAssets << "sounds/message.wav"
                                  << "sounds/joinchannel.wav";
        LogCapture log;
        // failureOf() gives an empty string when the task ends without a failure, so the error
        // reaches the log but not the caller.
        QCOMPARE(failureOf(SoundService::instance().playMessageSound()), QString());
        QCOMPARE(failureOf(SoundService::instance().playChannelJoinSound()), QString());
        QCOMPARE(log.lines(),
                 (QStringList{
                     "Error playing message sound: Exception: Unable to load asset: \"sounds/message.wav\"",
                     "Error playing channel join sound: Exception: Unable to load asset: \"sounds/joinchannel.wav\""}));
    }

    // The sound system may take seconds to answer (no sound card: 1.7 s for the first device
    // query). The message sound's road returns at once all the same; the answer comes later.
    void soundsNeverWaitForTheSoundSystem()
    {
        // Starts with no permits, so the device query below blocks until release().
        QSemaphore answer;
        auto playback = std::make_shared<platform::QtAudioPlayback>([&answer] {
            answer.acquire(); // until the test lets it answer
            return false;
        });
        platform::provideInstance<platform::AudioPlayback>(playback);
        // Drops any service bound to the fake, so the next instance() picks up the playback just
        // provided.
        core::resetSingletons();
        LogCapture log;
        // Returns no task to await, so its outcome can be seen only in the log.
        SoundService::instance().startMessageSound();
        QCoro::Task<void> second = SoundService::instance().playChannelJoinSound();
        QVERIFY(!second.isReady());
        QVERIFY(log.lines().isEmpty());
        // Two permits are enough even if each sound makes its own device query.
        answer.release(2);
        QCOMPARE(failureOf(std::move(second)), QString());
        // Awaiting the second sound does not prove the first has logged, so this keeps the event
        // loop running until both lines are there or the wait times out.
        QTRY_COMPARE(log.lines(),
                     (QStringList{"Error playing message sound: Exception: No audio output device is available",
                                  "Error playing channel join sound: Exception: No audio output device is available"}));
    }

    void realPlaybackFailsFastForMissingAssetsAndDevices()
    {
        platform::QtAudioPlayback playback;
        std::unique_ptr<platform::AudioPlayer> player = playback.createPlayer();
        QCOMPARE(failureOf(player->play("sounds/missing.wav")),
                 QString("Exception: Unable to load asset: \"sounds/missing.wav\""));
        // Without an output device it fails, with one the sound starts. Either way the answer
        // waits for the sound system's first device query: 1.7 s here unloaded, more under load.
        const QString failure = failureOf(player->play("sounds/message.wav"), 60000);
        QVERIFY2(failure.isEmpty() || failure == "Exception: No audio output device is available", qPrintable(failure));
        player->setLooping(true);
        QVERIFY(player->isLooping());
        // Must succeed after either outcome above, so stopping a player that never started is not
        // an error.
        QCOMPARE(failureOf(player->stop()), QString());
        QVERIFY(!player->isPlaying());
    }
};

// Supplies main() with an application object, whose event loop the awaited tasks rely on. The moc
// include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs its
// generated code compiled into the same file.
QTEST_MAIN(TestBackendServices)
#include "test_backend_services.moc"
