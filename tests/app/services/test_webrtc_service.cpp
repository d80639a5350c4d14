// WebRTCService, the call engine, on the real media stack (test-pattern capture, loopback ICE) with the manual clock.
#include <QtTest>

#include "call_fixture.h"
#include "media/call_preparation.h"
#include "media/media_devices.h"
#include "media/pending.h"
#include "services/webrtc_service.h"

using test_support::awaitTask;

// Puts a wait of the test's own before a call's capture or connection, so a call can be ended in
// the middle of its set-up; what was opened is kept for the test to look at.
struct WebRTCServiceTestAccess
{
    // A static coroutine with its parameters taken by value, so that they are copied into the
    // coroutine's frame and live through the wait. The captures of a lambda coroutine would stay
    // in the lambda object and could be gone when it resumes.
    static QCoro::Task<media::StreamPtr> heldMedia(media::Pending<bool> gate, std::shared_ptr<media::StreamPtr> opened,
                                                   QVariantMap constraints)
    {
        // Nothing is captured until the gate opens, so a test can end the call first and have the
        // real stream come into being afterwards.
        co_await gate;
        media::StreamPtr stream = co_await media::getUserMedia(constraints);
        *opened = stream;
        co_return stream;
    }
    // The counterpart of heldMedia() for the peer connection, with the same need for parameters by
    // value.
    static QCoro::Task<media::PeerConnectionPtr> heldConnection(media::Pending<bool> gate,
                                                                std::shared_ptr<media::PeerConnectionPtr> opened,
                                                                QVariantMap configuration)
    {
        co_await gate;
        media::PeerConnectionPtr connection = co_await media::createPeerConnection(configuration);
        *opened = connection;
        co_return connection;
    }
    // Replaces the engine's way of opening a capture, so it has to be called before startCall().
    // The lambda is not a coroutine itself; it only hands copies of its captures to heldMedia().
    static void holdMedia(WebRTCService &engine, media::Pending<bool> gate, std::shared_ptr<media::StreamPtr> opened)
    {
        engine.m_openUserMedia = [gate, opened](QVariantMap constraints) {
            return heldMedia(gate, opened, constraints);
        };
    }
    // Delays only the connection: the capture runs as usual, so the call already has its local
    // stream when it stops at the gate.
    static void holdConnection(WebRTCService &engine, media::Pending<bool> gate,
                               std::shared_ptr<media::PeerConnectionPtr> opened)
    {
        engine.m_openPeerConnection = [gate, opened](QVariantMap configuration) {
            return heldConnection(gate, opened, configuration);
        };
    }
};

namespace {

// Turns a gate into the Task<void> that the playback hook expects. The gate is taken by value so
// that it stays alive in the coroutine's frame.
QCoro::Task<void> waitFor(media::Pending<bool> gate)
{
    co_await gate;
}

} // namespace

// Most cases start a call without awaiting it, wait for a sign of progress such as the second
// participant, and then act on the engine. Network and capture steps advance with the event loop
// through WAIT_FOR, while delays pass only when the fixture's clock is advanced. What the engine
// announces is gathered in notified, and what it logs and plays is read from the fixture.
class TestWebRTCService : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    // Gets the call state at each changed() signal, whatever caused it, so an empty list means
    // that nothing at all was announced.
    QList<CallState> notified;

    WebRTCService &engine()
    {
        WebRTCService &e = WebRTCService::instance();
        // The mark sits on the service object itself. The same instance is thus never connected
        // twice, which would double each entry in notified, while a new instance after a reset is
        // connected on first use.
        if (!e.property("observed").toBool()) {
            connect(&e, &WebRTCService::changed, this, [this, &e] { notified << e.callState(); });
            e.setProperty("observed", true);
        }
        return e;
    }
    bool logged(const QString &prefix) const { return !f->log.startingWith(prefix).isEmpty(); }
    QStringList ringtoneCalls() const
    {
        // The front player is asked for only when there is one, so a test may call this before any
        // sound has been requested.
        return f->playback->players.empty() ? QStringList{} : f->playback->players.front()->calls;
    }

    // Starts a call and waits until its start sequence reaches the simulated signalling's first wait.
    QCoro::Task<bool> startUntilSignalling(const QString &target, CallType type)
    {
        // Nothing is awaited here. A QCoro task starts running when it is created, so the call is
        // under way on return and the caller waits for the point it needs.
        QCoro::Task<bool> task = engine().startCall(target, type, QStringLiteral("AY"), QStringLiteral("Ayşe"));
        return task;
    }
    void waitForSimulatedOffer()
    {
        // The log holds two forms of the offer. This one, with quoted keys, is the simulated
        // signalling's; the map text without quotes is the engine's own and does not match.
        WAIT_FOR(!f->log.startingWith(QStringLiteral("Signaling message: {\"type\":\"offer\"")).isEmpty());
    }

private slots:
    void init()
    {
        f = std::make_unique<CallFixture>();
        // The list is a member of the test object, which outlives the single case, so it has to be
        // emptied by hand.
        notified.clear();
    }
    void cleanup() { f.reset(); }

    // The process's first call (this case runs first) after the preparation that a sign-in starts:
    // the DTLS certificate, an RSA key that takes the longest, was made by then, and the call's
    // offer is made without any of its steps waiting for the preparation.
    void firstCallFindsTheCertificateMade()
    {
        // Fetches the list of steps anew on each call, because WAIT_FOR repeats its condition
        // while the preparation is still adding to it.
        const auto ended = [](const char *name) {
            const QList<media::PreparationStep> steps = media::preparationSteps();
            return std::any_of(steps.begin(), steps.end(),
                               [name](const media::PreparationStep &step) { return step.step == name; });
        };
        // Holds only while nothing in this process has prepared a call, hence the place of this
        // case: Qt Test runs the slots in the order they are declared.
        QVERIFY(!ended("certificate"));
        media::prepareCallsInBackground();
        WAIT_FOR(ended("certificate") && ended("offer"));
        QCoro::Task<bool> call = engine().startCall("user_1", CallType::video, "AY", "Ayşe");
        WAIT_FOR(logged("Signaling message: {type: offer"));
        // The wait above has already seen both steps finished, so a count above zero would mean
        // that the call did not pick up the prepared results.
        QCOMPARE(media::callStepsThatWaitedForPreparation(), 0);
        awaitTask(engine().endCall());
    }

    void initializeIsIdempotent()
    {
        awaitTask(engine().initialize());
        awaitTask(engine().initialize());
        QVERIFY(engine().localRenderer()->isInitialized());
        QVERIFY(engine().remoteRenderer()->isInitialized());
        QCOMPARE(engine().callState(), CallState::none);
        // A call's type outlives the call, and the case before this one made a video call, so
        // audio here is the state of an engine that has made none.
        QCOMPARE(engine().callType(), CallType::audio);
        QVERIFY(engine().remoteUserName().isNull());
    }

    // outgoing at the offer, connecting 2 s later, connected 1 s after that, with the ringtone rule.
    void callStateTable()
    {
        QCoro::Task<bool> start = startUntilSignalling(QStringLiteral("user_42"), CallType::audio);
        // The state turns to outgoing as soon as a call starts, so it alone would not show
        // progress. The second participant marks that the set-up has gone far enough for the
        // checks below.
        WAIT_FOR(engine().callState() == CallState::outgoing && engine().participants().size() == 2);
        QCOMPARE(notified, QList<CallState>{CallState::outgoing});
        QCOMPARE(engine().remoteUserName().toString(), QStringLiteral("Ayşe"));
        QCOMPARE(engine().remoteUserAvatar().toString(), QStringLiteral("AY"));

        // The offer is logged as map text with the ICE password masked.
        const QStringList offers = f->log.startingWith(
            QStringLiteral("Signaling message: {type: offer, targetUserId: user_42, offer: {sdp: v=0"));
        QCOMPARE(offers.size(), 1);
        QVERIFY(offers.first().endsWith(QStringLiteral(", type: offer}, callType: audio}")));
        QVERIFY(offers.first().contains(QStringLiteral("a=ice-pwd:****")));
        // The lookahead finds a password line that does not go on with four asterisks. The line
        // before shows that a masked one is there, and this one that no other is left unmasked.
        QVERIFY(!QRegularExpression(QStringLiteral("a=ice-pwd:(?!\\*\\*\\*\\*)")).match(offers.first()).hasMatch());

        QCOMPARE(ringtoneCalls(), (QStringList{"play sounds/ringtone.wav", "loop on"}));
        QVERIFY(f->log.contains(QStringLiteral("Ringtone started playing")));

        waitForSimulatedOffer();
        QVERIFY(f->log.startingWith(QStringLiteral("Signaling message: {\"type\":\"offer\""))
                    .first()
                    .contains("a=ice-pwd:****"));
        // Ends the simulated signalling's first wait. The delayed steps of the call count this
        // second too, which is why one more brings the state to connecting.
        f->clock.advance(1000);
        // A standard stack refuses an answer without a remote offer: the simulation ends there.
        WAIT_FOR(start.isReady());
        QVERIFY(logged(QStringLiteral("Signaling error: ")));
        // The signalling error does not undo the call: the start still reports success and the
        // state stays outgoing.
        QCOMPARE(awaitTask(std::move(start)), true);
        QCOMPARE(engine().callState(), CallState::outgoing);

        f->clock.advance(1000); // 2 s after the offer
        QCOMPARE(engine().callState(), CallState::connecting);
        QCOMPARE(ringtoneCalls().last(), QStringLiteral("stop"));
        QVERIFY(f->log.contains(QStringLiteral("Ringtone stopped")));
        // Stops one millisecond short of the second that separates connecting from connected, so
        // the next step fixes the moment exactly.
        f->clock.advance(999);
        QCOMPARE(engine().callState(), CallState::connecting);
        f->clock.advance(1);
        QCOMPARE(engine().callState(), CallState::connected);
        QCOMPARE(notified, (QList<CallState>{CallState::outgoing, CallState::connecting, CallState::connected}));

        // The duration runs while connected, each second on its own signal: the rest of the call's
        // state is not announced again.
        QSignalSpy ticks(&engine(), &WebRTCService::callDurationChanged);
        QCOMPARE(engine().getFormattedDuration(), QStringLiteral("00:00"));
        // 65 s reads as 01:05. Another 535 s makes 600 s, shown as 10:00, and the spy must have
        // seen one tick for each of those seconds.
        f->clock.advance(65000);
        QCOMPARE(engine().getFormattedDuration(), QStringLiteral("01:05"));
        f->clock.advance(535000);
        QCOMPARE(engine().getFormattedDuration(), QStringLiteral("10:00"));
        QCOMPARE(ticks.size(), 600);
        QCOMPARE(notified.size(), 3);

        // Taken before the end of the call, since the engine lets go of its stream there and the
        // tracks are to be checked afterwards.
        const QList<media::TrackPtr> tracks = engine().localStream()->getTracks();
        notified.clear();
        awaitTask(engine().endCall());
        // The whole release is announced once, when the engine is idle again, not step by step.
        QCOMPARE(notified, QList<CallState>{CallState::none});
        QVERIFY(f->log.contains(QStringLiteral("Call ended")));
        QVERIFY(engine().remoteUserName().isNull());
        QVERIFY(engine().peerConnection() == nullptr);
        QVERIFY(engine().participants().isEmpty());
        for (const media::TrackPtr &track : tracks)
            QVERIFY(!track->isLive());
        QCOMPARE(engine().getFormattedDuration(), QStringLiteral("10:00")); // kept until the next call
        // Five more seconds add nothing, so the counter has stopped and is not just showing an old
        // text.
        f->clock.advance(5000);
        QCOMPARE(engine().getFormattedDuration(), QStringLiteral("10:00"));

        // Ending again does nothing.
        notified.clear();
        awaitTask(engine().endCall());
        QVERIFY(notified.isEmpty());
    }

    void voiceChannelTargetPlaysNoRingtone()
    {
        QCoro::Task<bool> start = engine().startCall(QStringLiteral("voice_channel"), CallType::audio, "🎤", "Kanal");
        // By the time this offer appears an ordinary call is already ringing, as callStateTable()
        // shows, so the absence of a ringtone here means something.
        waitForSimulatedOffer();
        // Only entries that start a sound are looked for; other calls on a player would not count
        // against the case.
        QVERIFY(ringtoneCalls().filter("play").isEmpty());
        QVERIFY(!f->log.contains(QStringLiteral("Ringtone started playing")));
        awaitTask(engine().endCall());
    }

    void refusedCaptureFailsThenIdles()
    {
        f->sources->options().microphone = false;
        QCOMPARE(awaitTask(engine().startCall("user_1", CallType::audio, "A", "Ali")), false);
        // Outgoing is missing from the list: the state is set at the start, but it is not
        // announced before the capture has succeeded.
        QCOMPARE(notified, (QList<CallState>{CallState::failed, CallState::none}));
        // value(0) gives an empty string when the line was not logged, so the comparison fails
        // cleanly where first() would need a filled list.
        QCOMPARE(f->log.startingWith("Error getting user media: ").value(0),
                 QStringLiteral(
                     "Error getting user media: Exception: NotFoundError: Requested device not found (microphone)"));
        QVERIFY(engine().remoteUserName().isNull());

        // The next call proceeds normally.
        f->sources->options().microphone = true;
        QCoro::Task<bool> start = engine().startCall("user_1", CallType::audio, "A", "Ali");
        WAIT_FOR(engine().participants().size() == 2);
        QCOMPARE(engine().callState(), CallState::outgoing);
        awaitTask(engine().endCall());
    }

    void secondCallIsRefusedWhileOneRuns()
    {
        QCoro::Task<bool> first = engine().startCall("user_1", CallType::video, "A", "Ali");
        WAIT_FOR(engine().participants().size() == 2);
        notified.clear();
        // The refusal must leave the running call as it was. The second call differs in name and
        // type, so either one leaking into the engine would show in the checks below.
        QCOMPARE(awaitTask(engine().startCall("user_2", CallType::audio, "B", "Banu")), false);
        QVERIFY(f->log.contains(QStringLiteral("Call already in progress")));
        QVERIFY(notified.isEmpty());
        QCOMPARE(engine().remoteUserName().toString(), QStringLiteral("Ali"));
        QCOMPARE(engine().callType(), CallType::video);
        awaitTask(engine().endCall());
        QCOMPARE(engine().callType(), CallType::video); // the last call's type stays
    }

    void muteIsResetByANewCall()
    {
        QCoro::Task<bool> first = engine().startCall("user_1", CallType::audio, "A", "Ali");
        WAIT_FOR(engine().participants().size() == 2);
        awaitTask(engine().toggleAudioMute());
        // Muting has to show in three places that are kept separately: the engine's flag, the
        // local participant and the track that is being sent.
        QVERIFY(engine().isAudioMuted());
        QVERIFY(engine().localParticipant()->isMuted);
        QVERIFY(!engine().localStream()->getAudioTracks().first()->enabled());
        // An audio call has no camera to mute or switch.
        notified.clear();
        awaitTask(engine().toggleVideoMute());
        awaitTask(engine().switchCamera());
        QVERIFY(notified.isEmpty());
        awaitTask(engine().endCall());
        QVERIFY(!engine().isAudioMuted());

        QCoro::Task<bool> second = engine().startCall("user_2", CallType::audio, "B", "Banu");
        WAIT_FOR(engine().participants().size() == 2);
        // The flag and the new call's track are both checked, since a cleared flag over a disabled
        // track would leave the user silent without a sign of it.
        QVERIFY(!engine().isAudioMuted());
        QVERIFY(engine().localStream()->getAudioTracks().first()->enabled());
        QCOMPARE(engine().getFormattedDuration(), QStringLiteral("00:00"));
        awaitTask(engine().endCall());
    }

    // A timer of an ended call does not move the next call.
    void delayedStepsBelongToTheirCall()
    {
        QCoro::Task<bool> first = engine().startCall("user_1", CallType::audio, "A", "Ali");
        WAIT_FOR(engine().participants().size() == 2);
        // The first call's step to connecting is due at 2000 ms, so after 1500 ms it is still
        // outstanding when the call ends.
        f->clock.advance(1500);
        awaitTask(engine().endCall());
        QCoro::Task<bool> second = engine().startCall("user_2", CallType::audio, "B", "Banu");
        WAIT_FOR(engine().participants().size() == 2);
        // The clock now stands at 2100 ms, past the first call's step, while the second call is
        // only 600 ms old and must still be outgoing.
        f->clock.advance(600); // the first call's 2 s step falls due
        QCOMPARE(engine().callState(), CallState::outgoing);
        awaitTask(engine().endCall());
    }

    void videoCallTogglesAndScreenShare()
    {
        QCoro::Task<bool> start = engine().startCall("user_1", CallType::video, "A", "Ali");
        WAIT_FOR(engine().participants().size() == 2);
        QCOMPARE(engine().localStream()->getVideoTracks().size(), 1);
        QVERIFY(engine().localRenderer()->hasSource());

        awaitTask(engine().toggleVideoMute());
        QVERIFY(engine().isVideoMuted());
        awaitTask(engine().toggleVideoMute());
        QVERIFY(!engine().isVideoMuted());
        const media::TrackPtr camera = engine().localStream()->getVideoTracks().first();
        awaitTask(engine().switchCamera());
        // The track was fetched before the switch and reports the second camera afterwards, so the
        // switch happens within the same track and whatever sends it need not change.
        QCOMPARE(camera->capture()->cameraIndex, 1);
        awaitTask(engine().toggleSpeaker());
        QVERIFY(engine().isSpeakerOn());

        QCOMPARE(awaitTask(engine().startScreenShare()), true);
        QVERIFY(engine().isScreenSharing());
        // During a share the local preview shows the screen, so the renderer's source is where the
        // test finds the screen track.
        const media::TrackPtr screen = engine().localRenderer()->srcObject()->getVideoTracks().first();
        QCOMPARE(screen->label(), QStringLiteral("Test screen"));
        media::SenderPtr videoSender;
        for (const media::SenderPtr &sender : engine().peerConnection()->getSenders())
            if (sender->kind() == media::TrackKind::Video)
                videoSender = sender;
        // The sender that carried the camera now carries the screen. The same sender object is
        // checked again after the share, when it must hold the fresh camera.
        QCOMPARE(videoSender->track(), screen);

        awaitTask(engine().stopScreenShare());
        QVERIFY(!engine().isScreenSharing());
        QVERIFY(!screen->isLive());
        // The old camera track is not brought back: stopping the share opens a new capture and
        // leaves both earlier video tracks ended.
        QVERIFY(!camera->isLive());
        const media::TrackPtr freshCamera = engine().localStream()->getVideoTracks().first();
        QVERIFY(freshCamera->isLive());
        QCOMPARE(videoSender->track(), freshCamera);
        // One microphone throughout: the one the mute toggle acts on is the one being sent.
        QCOMPARE(engine().localStream()->getAudioTracks().size(), 1);

        const QList<media::TrackPtr> tracks = engine().localStream()->getTracks();
        awaitTask(engine().endCall());
        for (const media::TrackPtr &track : tracks)
            QVERIFY(!track->isLive());
    }

    void screenShareFailuresReleaseTheCapture()
    {
        // No call: no peer connection.
        QCOMPARE(awaitTask(engine().startScreenShare()), false);
        // The screen was captured before the missing connection made the share fail, so the
        // failure path has a capture to release.
        QCOMPARE(f->sources->displayCaptures(), 1);

        QCoro::Task<bool> start = engine().startCall("user_1", CallType::audio, "A", "Ali");
        WAIT_FOR(engine().participants().size() == 2);
        notified.clear();
        // A running call is not enough: in an audio call the share fails as well, and the call
        // goes on without any announcement.
        QCOMPARE(awaitTask(engine().startScreenShare()), false);
        QVERIFY(logged(QStringLiteral("Error starting screen share: ")));
        QVERIFY(!engine().isScreenSharing());
        QVERIFY(notified.isEmpty());
        // The preview is back on, or never left, the call's own stream, which has no video in an
        // audio call.
        QVERIFY(!engine().localRenderer()->srcObject()->getVideoTracks().size());

        // Now the capture itself is refused, which is an earlier failure than the two above, and
        // the result is the same false.
        f->sources->options().display = false;
        QCOMPARE(awaitTask(engine().startScreenShare()), false);
        awaitTask(engine().stopScreenShare()); // nothing shared: nothing happens
        QVERIFY(notified.isEmpty());
        awaitTask(engine().endCall());
    }

    void formattedDuration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00";
        QTest::newRow("65 s") << 65 << "01:05";
        QTest::newRow("600 s") << 600 << "10:00";
        QTest::newRow("59 min 59 s") << 3599 << "59:59";
        // 3665 s is 61 × 60 + 5. The minutes run on past 59 and there is no hours field, so the
        // text is 61:05 and not 1:01:05.
        QTest::newRow("61 min 5 s") << 3665 << "61:05";
    }
    void formattedDuration()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(calls::formatDuration(std::chrono::seconds(seconds)), text);
    }

    // An endCall while the capture is still being opened: the call ends idle at once, and the
    // capture that arrives late is stopped, never kept.
    void endCallDuringCapture()
    {
        // Copies of a Pending share one state: the engine's replaced opener waits on its copy, and
        // resolving this one releases it.
        media::Pending<bool> gate;
        auto opened = std::make_shared<media::StreamPtr>();
        WebRTCServiceTestAccess::holdMedia(engine(), gate, opened);
        QCoro::Task<bool> start = engine().startCall("user_1", CallType::video, "A", "Ali");
        QCOMPARE(engine().callState(), CallState::outgoing);
        awaitTask(engine().endCall());
        QCOMPARE(engine().callState(), CallState::none);
        // endCall() has finished while the start is still held at the gate, so ending a call does
        // not wait for its set-up.
        QVERIFY(!start.isReady());
        gate.resolve(true);
        // The start resumes in a call that is already over, so it reports false and has to dispose
        // of the late stream itself.
        QCOMPARE(awaitTask(std::move(start)), false);
        // Checked first because the loop below dereferences the stream. On a failure the whole log
        // is printed to show how far the start got.
        QVERIFY2(*opened, qPrintable(f->log.lines().join('\n')));
        for (const media::TrackPtr &track : (*opened)->getTracks())
            QVERIFY(!track->isLive());
        QCOMPARE(engine().callState(), CallState::none);
        QVERIFY(!engine().localStream());
        QVERIFY(!engine().peerConnection());
    }

    // The same while the peer connection is being made: the late connection is closed.
    void endCallDuringConnectionSetUp()
    {
        media::Pending<bool> gate;
        auto opened = std::make_shared<media::PeerConnectionPtr>();
        WebRTCServiceTestAccess::holdConnection(engine(), gate, opened);
        QCoro::Task<bool> start = engine().startCall("user_1", CallType::audio, "A", "Ali");
        // The local stream appears once the capture is done, which leaves the start on its way to
        // the held connection.
        WAIT_FOR(engine().localStream() != nullptr);
        // The engine drops its stream when the call ends; this pointer keeps the tracks within
        // reach for the last check.
        const media::StreamPtr stream = engine().localStream();
        awaitTask(engine().endCall());
        QCOMPARE(engine().callState(), CallState::none);
        gate.resolve(true);
        QCOMPARE(awaitTask(std::move(start)), false);
        QVERIFY(*opened);
        QCOMPARE((*opened)->connectionState(), media::PeerConnectionState::Closed);
        QVERIFY(!engine().peerConnection());
        QVERIFY(!engine().localStream());
        for (const media::TrackPtr &track : stream->getTracks())
            QVERIFY(!track->isLive());
        // Being ended from outside is not an error of the start, so it must not be logged as one.
        QVERIFY(!logged("Error starting call: "));
    }

    // The service goes (a test's reset, the program's exit) while the connection is being made:
    // the set-up that resumes later touches nothing of it, and the late connection is closed with
    // no handler left on it.
    void serviceGoneDuringConnectionSetUp()
    {
        media::Pending<bool> gate;
        auto opened = std::make_shared<media::PeerConnectionPtr>();
        WebRTCServiceTestAccess::holdConnection(engine(), gate, opened);
        QCoro::Task<bool> start = engine().startCall("user_1", CallType::audio, "A", "Ali");
        WAIT_FOR(engine().localStream() != nullptr);
        // The service goes while its start is suspended. From here on engine() must not be called,
        // as it would ask for an instance again and spoil the last check.
        WebRTCService::resetInstance();
        gate.resolve(true);
        QCOMPARE(awaitTask(std::move(start)), false);
        QVERIFY(*opened);
        // A handler left on the connection could be called later and reach into the service that
        // is gone, so each of the four has to be empty.
        QVERIFY(!(*opened)->onConnectionState);
        QVERIFY(!(*opened)->onIceCandidate);
        QVERIFY(!(*opened)->onAddStream);
        QVERIFY(!(*opened)->onRemoveStream);
        QCOMPARE((*opened)->connectionState(), media::PeerConnectionState::Closed);
        // The resumed set-up must not bring the service back by asking for its instance.
        QVERIFY(!WebRTCService::hasInstance());
    }

    // A second endCall while the first is releasing ends only when the call is over.
    void overlappingEndCallsBothEndIdle()
    {
        QCoro::Task<bool> start = engine().startCall("user_1", CallType::audio, "A", "Ali");
        WAIT_FOR(engine().participants().size() == 2);
        media::Pending<bool> release;
        // Stopping the ringtone is one of the steps of endCall(), so holding it keeps the first
        // call to endCall() in the middle of its release.
        f->playback->beforeStop = [release] { return waitFor(release); };
        bool firstDone = false, secondDone = false;
        // The lambda captures nothing and takes the task and the flag as parameters, so the
        // coroutine does not depend on the lambda object while it is suspended.
        auto run = [](QCoro::Task<void> task, bool &done) -> QCoro::Task<void> {
            co_await task;
            done = true;
        };
        QCoro::Task<void> first = run(engine().endCall(), firstDone);
        // Both tasks run as far as they can when created, so the second endCall() really begins
        // while the first is held at the gate.
        QCoro::Task<void> second = run(engine().endCall(), secondDone);
        QVERIFY(!firstDone);
        QVERIFY(!secondDone);
        QVERIFY(engine().callState() != CallState::none);
        release.resolve(true);
        // Only the second is awaited. That firstDone is set right after shows that the second did
        // not return ahead of the release it found under way.
        awaitTask(std::move(second));
        QVERIFY(firstDone);
        QCOMPARE(engine().callState(), CallState::none);
        QVERIFY(!engine().peerConnection());
        // The second endCall() joins the ending in progress and does not run a release of its own,
        // so the line appears once.
        QCOMPARE(f->log.startingWith("Call ended").size(), 1);
    }

    // The connection reporting Failed ends the call: failed, then idle with everything released.
    void connectionReportingFailedEndsTheCall()
    {
        QCoro::Task<bool> start = engine().startCall("user_1", CallType::audio, "A", "Ali");
        WAIT_FOR(engine().participants().size() == 2);
        // Held by the test so that the connection outlives the engine's release of it and its
        // closed state can be read below.
        const media::PeerConnectionPtr connection = engine().peerConnection();
        QVERIFY(connection);
        notified.clear();
        // Calls the engine's handler directly, as the connection would on a lost link. The
        // clean-up it sets off is not awaited by anyone, hence the wait for the idle state.
        connection->onConnectionState(media::PeerConnectionState::Failed);
        WAIT_FOR(engine().callState() == CallState::none);
        QCOMPARE(notified.value(0), CallState::failed);
        QCOMPARE(notified.last(), CallState::none);
        QCOMPARE(connection->connectionState(), media::PeerConnectionState::Closed);
        QVERIFY(!engine().peerConnection());
        QVERIFY(!engine().localStream());
    }
};

// A separate test program with its own main(), so the first case really is the first call of its
// process.
QTEST_GUILESS_MAIN(TestWebRTCService)
#include "test_webrtc_service.moc"
