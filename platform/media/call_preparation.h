#pragma once
#include <QList>
#include <QString>
#include <future>
#include <qcoro/qcorotask.h>

namespace media {

// Starts, once, on threads of its own, what the first call would otherwise wait for on the UI
// thread: GStreamer's start-up (reading, or on a new machine rebuilding, its plug-in registry),
// loading the plug-ins of a call's pipelines and webrtcbin's DTLS certificate, and, where the
// start-up looked at the calls' plug-ins only, the rest of the plug-in registry. The future is
// ready when all is done.
std::shared_future<void> prepareCallsInBackground();

// Starts, once, on a thread of its own, the longest step of the preparation alone: GStreamer's
// start-up and the DTLS certificate (an RSA key: most of a second under load). With GStreamer and
// OpenSSL it holds about 7 MB, against 20 MB for the whole preparation, which waits for it or
// starts it. The future is ready when the certificate is made.
std::shared_future<void> makeCertificateInBackground();

// Resume once the preparation has made ready what a step of a call's set-up needs, starting it
// if nobody has: a call waits for the part still being done instead of doing it again on the UI
// thread, which stays free meanwhile.
// - captureReady: the capture pipelines' plug-ins. The certificate may still be being made, so
//   a call's capture starts meanwhile.
// - connectionReady: the peer connection's plug-ins and those of its senders. webrtcbin makes its
//   DTLS transports, which hold the certificate, only for a session description, so a call builds
//   its connection and adds its tracks while the certificate is still being made.
// - callsPrepared: everything up to the call's offer, the certificate included. What only the
//   far end's media needs may still be loading: it is made on a streaming thread.
QCoro::Task<void> captureReady();
QCoro::Task<void> connectionReady();

// The preparation's steps in the order they ended, each with the milliseconds since it started:
// where a slow first call's time went.
struct PreparationStep
{
    QString step;
    double ms;
};
QList<PreparationStep> preparationSteps();
// How many steps of this process's calls had to wait for the preparation: none when it was ahead
// of every call.
int callStepsThatWaitedForPreparation();
QCoro::Task<void> callsPrepared();

} // namespace media
