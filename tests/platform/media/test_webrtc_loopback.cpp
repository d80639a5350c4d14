// Two peer connections in one process connect over loopback; the answerer decodes the offerer's
// test-pattern audio and video.
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "media/audio_level_meter.h"
#include "media/capture_sources.h"
#include "media/call_preparation.h"
#include "media/media_devices.h"
#include "media/peer_connection.h"
#include "foundation/registry.h"
#include "media/video_renderer.h"
#include "await_task.h"

using namespace media;

// No signalling server is involved: the callbacks and awaited calls in the test carry descriptions
// and candidates straight from one connection to the other.
class TestWebRTCLoopback : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of the test. The loopback setting and the capture sources have to be in
    // place before the first connection and the first getUserMedia.
    void initTestCase()
    {
        setLoopbackOnly(true);
        platform::provideInstance<CaptureSources>(std::make_shared<TestPatternCaptureSources>());
        // As after start-up: the first connection below is set up while the calls' preparation
        // still runs on its own thread.
        prepareCallsInBackground();
    }

    void answererReceivesDecodedAudioAndVideo()
    {
        // Names under .invalid never resolve, so this server yields no candidate and the
        // connection has to come from the local ones.
        const QVariantMap config{{"iceServers", QVariantList{QVariantMap{{"urls", "stun:stun.invalid:19302"}}}}};
        auto offerer = std::make_shared<PeerConnection>(config);
        auto answerer = std::make_shared<PeerConnection>(config);

        // Unprocessed audio, so the sine arrives at its own level.
        const QVariantMap constraints{
            {"audio",
             QVariantMap{{"echoCancellation", false}, {"noiseSuppression", false}, {"autoGainControl", false}}},
            {"video", true}};
        StreamPtr local = test_support::awaitTask(getUserMedia(constraints));
        QCOMPARE(local->getTracks().size(), 2);
        // The tracks go in before createOffer, so that the offer describes both audio and video.
        for (const TrackPtr &track : local->getTracks())
            offerer->addTrack(track, local);

        // Candidates are handed over as soon as they appear and are not queued here, so one may
        // get to the answerer before it has the offer.
        offerer->onIceCandidate = [&](const IceCandidate &c) {
            // QVERIFY returns only from this lambda: a failed check is recorded, the candidate is
            // not passed on and the test body runs on.
            QVERIFY(c.candidate.startsWith("candidate:"));
            QVERIFY(!c.sdpMid.isEmpty());
            answerer->addCandidate(c);
        };
        answerer->onIceCandidate = [&](const IceCandidate &c) { offerer->addCandidate(c); };
        // The states are collected instead of polled, so that Connected is found even if another
        // state follows quickly.
        QList<PeerConnectionState> offererStates;
        offerer->onConnectionState = [&](PeerConnectionState s) { offererStates << s; };

        // The answerer's callbacks refer to these locals. They are destroyed before the
        // connections, which were declared earlier, so the close() calls must stay ahead of the
        // end of the function.
        VideoRenderer renderer;
        test_support::awaitTask(renderer.initialize());
        AudioLevelMeter meter;
        StreamPtr remote;
        answerer->onAddStream = [&](StreamPtr stream) { remote = stream; };
        answerer->onTrack = [&](TrackPtr track, StreamPtr stream) {
            if (track->kind() == "video")
                renderer.setSrcObject(stream);
            else
                meter.setTrack(track);
        };

        // The order is fixed by the offer/answer model: each side sets its own description and the
        // other's, and createAnswer needs the offer to be set as remote first. Each step is
        // awaited before the next.
        SessionDescription offer = test_support::awaitTask(offerer->createOffer());
        QCOMPARE(offer.type, QString("offer"));
        // Codec names in SDP are not case-sensitive, hence the loose comparison.
        QVERIFY(offer.sdp.contains("OPUS", Qt::CaseInsensitive));
        QVERIFY(offer.sdp.contains("VP8"));
        test_support::awaitTask(offerer->setLocalDescription(offer));
        test_support::awaitTask(answerer->setRemoteDescription(offer));
        SessionDescription answer = test_support::awaitTask(answerer->createAnswer());
        QCOMPARE(answer.type, QString("answer"));
        test_support::awaitTask(answerer->setLocalDescription(answer));
        test_support::awaitTask(offerer->setRemoteDescription(answer));

        QTRY_VERIFY_WITH_TIMEOUT(offererStates.contains(PeerConnectionState::Connected), 10000);
        // The stream may be announced before both of its tracks are there, so the count is waited
        // for as well.
        QTRY_VERIFY_WITH_TIMEOUT(remote && remote->getTracks().size() == 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(renderer.renderedFrames() >= 5, 10000);
        QCOMPARE(renderer.videoSize(), QSize(320, 240));
        // The 440 Hz sine at half scale is -9 dBFS; opus keeps it within a few dB.
        QTRY_VERIFY_WITH_TIMEOUT(meter.measurements() >= 3 && meter.decibels() > -15.0, 10000);

        // A muted microphone sends silence.
        local->getAudioTracks().first()->setEnabled(false);
        // The limit is not the meter's -100 for pure silence: sound decoded from a lossy codec
        // need not be exact zeros.
        QTRY_VERIFY_WITH_TIMEOUT(meter.decibels() < -50.0, 10000);

        test_support::awaitTask(offerer->close());
        test_support::awaitTask(answerer->close());
        QCOMPARE(offerer->connectionState(), PeerConnectionState::Closed);
        for (const TrackPtr &track : local->getTracks())
            track->stop();
    }
};

QTEST_GUILESS_MAIN(TestWebRTCLoopback)
#include "test_webrtc_loopback.moc"
