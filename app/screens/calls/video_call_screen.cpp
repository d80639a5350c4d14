/*
 * Adds the video side to the shared call screen: the status text, the choice of main view, the
 * camera and screen-share actions and the options sheet. Mute, sharing and call type are read from
 * the engine, while the visible controls and the enlarged local picture are flags kept here, each
 * announced through changed. Engine operations are started without waiting, and their failures are
 * logged.
 */
#include "video_call_screen.h"

#include "foundation/failure.h"
#include "foundation/log.h"

VideoCallScreenState::VideoCallScreenState(QObject *parent) : CallScreenState(parent)
{
    // A stream arriving or leaving changes the main view.
    connect(remoteRenderer(), &media::VideoRenderer::sourceChanged, this, &CallScreenState::changed);
}

QString VideoCallScreenState::statusText() const
{
    // Reconnecting has no case of its own here and shows the default text.
    switch (callState()) {
    case CallState::connecting:
        return isOutgoing() ? QStringLiteral("Aranıyor...") : QStringLiteral("Bağlanıyor...");
    case CallState::connected:
        return m_webrtcService->getFormattedDuration();
    default:
        return QStringLiteral("Bekliyor...");
    }
}

bool VideoCallScreenState::showsRemoteVideo() const
{
    // A stream alone is not enough: the engine must also report a video call.
    return isVideoCall() && remoteRenderer()->hasSource();
}

void VideoCallScreenState::_toggleControls()
{
    m_showVideoControls = !m_showVideoControls;
    emit changed();
}

void VideoCallScreenState::toggleLocalVideoExpanded()
{
    m_isLocalVideoExpanded = !m_isLocalVideoExpanded;
    emit changed();
}

void VideoCallScreenState::toggleVideoMute()
{
    runEngineStep(m_webrtcService->toggleVideoMute(), QStringLiteral("Error toggling video mute: "));
}

void VideoCallScreenState::switchCamera()
{
    runEngineStep(m_webrtcService->switchCamera(), QStringLiteral("Error switching camera: "));
}

void VideoCallScreenState::toggleScreenShare()
{
    if (isScreenSharing()) {
        runEngineStep(m_webrtcService->stopScreenShare(), QStringLiteral("Error stopping screen share: "));
        return;
    }
    // A refused share leaves everything as it was; the engine logs why.
    [](QCoro::Task<bool> step) -> QCoro::Task<void> {
        // runEngineStep takes a task without a result, so this bool task gets its own wrapper. The
        // task is a parameter, not a capture, so it lives in the coroutine's frame after the
        // lambda is gone.
        try {
            co_await std::move(step);
        } catch (...) {
            core::log(QStringLiteral("Error starting screen share: ") + failureText(std::current_exception()));
        }
    }(m_webrtcService->startScreenShare());
}

void VideoCallScreenState::_showMoreOptions()
{
    openSheet(QStringLiteral("VideoCallOptionsSheet"),
              {{QStringLiteral("isSpeakerOn"), isSpeakerOn()},
               {QStringLiteral("isVideoCall"), isVideoCall()},
               {QStringLiteral("isScreenSharing"), isScreenSharing()}});
}

void VideoCallScreenState::onSheetAnswer(const QString &answer)
{
    // The call type is read again because it may have changed while the sheet was open; "share" or
    // "flip" then does nothing.
    if (answer == QLatin1String("speaker"))
        toggleSpeaker();
    else if (answer == QLatin1String("share") && isVideoCall())
        toggleScreenShare();
    else if (answer == QLatin1String("flip") && isVideoCall())
        switchCamera();
    // "message" only closes the sheet.
}
