#pragma once
#include <QVideoSink>

#include "screens/calls/call_screen_state.h"

// The full-window screen of a video call (it copes with an audio call too): the remote video, or
// the party's avatar, name and status; a mirrored preview of the local camera; sliding control
// bars and a dimming cover while the call connects. Leaving it does not end the call.
class VideoCallScreenState : public CallScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString statusText READ statusText NOTIFY timeShownChanged)
    Q_PROPERTY(bool showVideoControls READ showVideoControls NOTIFY changed)
    Q_PROPERTY(bool isLocalVideoExpanded READ isLocalVideoExpanded NOTIFY changed)
    // The remote video fills the window: a video call whose remote renderer has a stream.
    Q_PROPERTY(bool showsRemoteVideo READ showsRemoteVideo NOTIFY changed)
    Q_PROPERTY(bool showsLocalPreview READ showsLocalPreview NOTIFY changed)
    // A shared screen is shown as it is; only the camera is mirrored.
    Q_PROPERTY(bool mirrorLocalPreview READ mirrorLocalPreview NOTIFY changed)
    // The engine's renderers' frames, which the view's frame views show.
    Q_PROPERTY(QVideoSink *localVideoSink READ localVideoSink CONSTANT)
    Q_PROPERTY(QVideoSink *remoteVideoSink READ remoteVideoSink CONSTANT)

public:
    explicit VideoCallScreenState(QObject *parent = nullptr);

    QString statusText() const;
    bool showVideoControls() const { return m_showVideoControls; }
    bool isLocalVideoExpanded() const { return m_isLocalVideoExpanded; }
    bool showsRemoteVideo() const;
    bool showsLocalPreview() const { return isVideoCall() && !isVideoMuted(); }
    bool mirrorLocalPreview() const { return !isScreenSharing(); }
    media::VideoRenderer *localRenderer() const { return m_webrtcService->localRenderer(); }
    media::VideoRenderer *remoteRenderer() const { return m_webrtcService->remoteRenderer(); }
    QVideoSink *localVideoSink() const { return localRenderer()->videoSink(); }
    QVideoSink *remoteVideoSink() const { return remoteRenderer()->videoSink(); }

    // A tap outside the controls shows or hides the bars.
    Q_INVOKABLE void _toggleControls();
    Q_INVOKABLE void toggleLocalVideoExpanded();
    Q_INVOKABLE void toggleVideoMute();
    Q_INVOKABLE void switchCamera();
    // The share button: stops a running share, else starts one.
    Q_INVOKABLE void toggleScreenShare();
    Q_INVOKABLE void _showMoreOptions();

protected:
    void onSheetAnswer(const QString &answer) override;

private:
    bool m_showVideoControls = true;
    bool m_isLocalVideoExpanded = false;
};
