// The preparation start-up begins for the first call: a call made before it waits for it (its
// connection only for the plug-ins, its offer for the certificate too), and afterwards a call's
// whole set-up, up to its local offer, loads no GStreamer plug-in of its own.
// (A process of its own: which plug-ins are loaded is process state. test_webrtc_loopback sets
// its first call up while one runs.)
#include <QSet>
#include <QtTest>
#include <chrono>
#include <gst/gst.h>

#include "await_task.h"
#include "helper_process.h"
#include "media/capture_sources.h"
#include "media/call_preparation.h"
#include "media/call_preparation_seam.h"
#include "media/media_devices.h"
#include "media/peer_connection.h"
#include "foundation/registry.h"

using namespace media;
using test_support::awaitTask;

namespace {

QSet<QString> loadedPlugins()
{
    QSet<QString> names;
    GList *plugins = gst_registry_get_plugin_list(gst_registry_get());
    for (GList *item = plugins; item; item = item->next)
        if (gst_plugin_is_loaded(GST_PLUGIN(item->data)))
            names << QString::fromUtf8(gst_plugin_get_name(GST_PLUGIN(item->data)));
    gst_plugin_list_free(plugins);
    return names;
}

bool ready(const std::shared_future<void> &future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// What the call engine does up to the logged offer: capture, connection, tracks, offer.
SessionDescription setUpCall()
{
    StreamPtr stream = awaitTask(getUserMedia({{"audio", true}, {"video", true}}));
    PeerConnectionPtr connection = awaitTask(
        createPeerConnection({{"iceServers", QVariantList{QVariantMap{{"urls", "stun:stun.invalid:19302"}}}}}));
    for (const TrackPtr &track : stream->getTracks())
        connection->addTrack(track, stream);
    SessionDescription offer = awaitTask(connection->createOffer());
    awaitTask(connection->setLocalDescription(offer));
    for (const TrackPtr &track : stream->getTracks())
        track->stop();
    return offer;
}

} // namespace

class TestCallPreparation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setLoopbackOnly(true);
        platform::provideInstance<CaptureSources>(std::make_shared<TestPatternCaptureSources>());
    }

    // A call made before anything asked for the preparation starts it and waits for it, rather
    // than doing the same work itself on the UI thread (first in this process on purpose). Its
    // capture waits only for the capture's plug-ins: what it loads beyond them is what the
    // preparation goes on to load meanwhile (the connection's, the certificate's, the far end's).
    void aCallBeforeThePreparationWaitsForIt()
    {
        awaitTask(captureReady());
        const QSet<QString> atCapture = loadedPlugins();
        for (const char *plugin : {"audiotestsrc", "videotestsrc", "audioconvert", "audioresample", "webrtcdsp",
                                   "volume", "videoconvertscale", "coreelements", "app"})
            QVERIFY2(atCapture.contains(plugin), plugin);
        StreamPtr stream = awaitTask(getUserMedia({{"audio", true}, {"video", true}}));
        for (const TrackPtr &track : stream->getTracks())
            track->stop();
        const QSet<QString> loadedMeanwhile = loadedPlugins() - atCapture;
        const QSet<QString> laterStages{"webrtc", "nice", "rtpmanager", "srtp",       "dtls",         "rtp",
                                        "opus",   "vpx",  "playback",   "pulseaudio", "video4linux2", "videorate"};
        QVERIFY2((loadedMeanwhile - laterStages).isEmpty(),
                 qPrintable(QStringList((loadedMeanwhile - laterStages).values()).join(' ')));

        const SessionDescription offer = setUpCall();
        QVERIFY(offer.sdp.contains("a=fingerprint:"));
        QTRY_VERIFY_WITH_TIMEOUT(ready(prepareCallsInBackground()), 60000);
    }

    // A call builds its connection and adds its tracks while the certificate is still being made;
    // its offer, whose DTLS transports hold the certificate, waits for it. (A process of its own:
    // the certificate is made once per process.)
    void aConnectionIsBuiltWhileTheCertificateIsMade()
    {
        test_support::HelperProcess child(QStringLiteral("held certificate"));
        child.environment().insert(QStringLiteral("TEST_HOLD_CERTIFICATE"), QStringLiteral("1"));
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("certificateHeldInItsOwnProcess")});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitCode() == 0, qPrintable(child.diagnostics()));
    }

    void certificateHeldInItsOwnProcess()
    {
        if (!qEnvironmentVariableIsSet("TEST_HOLD_CERTIFICATE"))
            QSKIP("run by aConnectionIsBuiltWhileTheCertificateIsMade, in a process of its own");
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        test_seam::setBeforeCertificate([released] { released.wait(); });
        StreamPtr stream = awaitTask(getUserMedia({{"audio", true}, {"video", true}}));
        PeerConnectionPtr connection = awaitTask(
            createPeerConnection({{"iceServers", QVariantList{QVariantMap{{"urls", "stun:stun.invalid:19302"}}}}}));
        for (const TrackPtr &track : stream->getTracks())
            connection->addTrack(track, stream);
        QCoro::Task<SessionDescription> creating = connection->createOffer();
        QVERIFY(!ready(prepareCallsInBackground()));

        release.set_value();
        const SessionDescription offer = awaitTask(std::move(creating));
        QVERIFY(offer.sdp.contains("a=fingerprint:"));
        for (const TrackPtr &track : stream->getTracks())
            track->stop();
    }

    // The certificate made on its own (as a sign-in starts it) loads only what makes it; the
    // preparation that follows (as a chat starts it) takes that certificate and loads the rest.
    // (A process of its own: which plug-ins are loaded is process state.)
    void theCertificateAloneLoadsNoOtherPlugin()
    {
        test_support::HelperProcess child(QStringLiteral("certificate alone"));
        child.environment().insert(QStringLiteral("TEST_CERTIFICATE_ALONE"), QStringLiteral("1"));
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("certificateAloneInItsOwnProcess")});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitCode() == 0, qPrintable(child.diagnostics()));
    }

    void certificateAloneInItsOwnProcess()
    {
        if (!qEnvironmentVariableIsSet("TEST_CERTIFICATE_ALONE"))
            QSKIP("run by theCertificateAloneLoadsNoOtherPlugin, in a process of its own");
        makeCertificateInBackground().wait();
        const QSet<QString> atCertificate = loadedPlugins();
        QVERIFY(atCertificate.contains("dtls"));
        for (const char *plugin : {"webrtc", "nice", "srtp", "rtpmanager", "opus", "vpx", "pulseaudio", "video4linux2"})
            QVERIFY2(!atCertificate.contains(plugin), plugin);

        prepareCallsInBackground().wait();
        const SessionDescription offer = setUpCall();
        QVERIFY(offer.sdp.contains("a=fingerprint:"));
        int certificates = 0;
        for (const PreparationStep &step : preparationSteps())
            certificates += step.step == QLatin1String("certificate");
        QCOMPARE(certificates, 1);
    }

    void callSetUpLoadsNothingAfterPreparation()
    {
        std::shared_future<void> prepared = prepareCallsInBackground();
        QTRY_VERIFY_WITH_TIMEOUT(ready(prepared), 60000);
        // Asked again, it is the same preparation, done.
        QVERIFY(ready(prepareCallsInBackground()));
        const QSet<QString> before = loadedPlugins();
        for (const char *plugin : {"webrtc", "dtls", "srtp", "nice", "opus", "vpx", "rtpmanager", "app"})
            QVERIFY2(before.contains(plugin), plugin);

        const SessionDescription offer = setUpCall();
        QVERIFY(offer.sdp.contains("m=audio") && offer.sdp.contains("m=video"));
        QVERIFY(offer.sdp.contains("a=fingerprint:"));
        QCOMPARE(loadedPlugins() - before, QSet<QString>{});
    }
};

QTEST_GUILESS_MAIN(TestCallPreparation)
#include "test_call_preparation.moc"
