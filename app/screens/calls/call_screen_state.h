#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "services/webrtc_service.h"

namespace core {
class OverlayEntry;
}

// What the audio and the video call screen share: the engine's values for the view, the toggles,
// closing on a disconnected or failed call, and the end button. The screen keeps no call state of
// its own; every notification of the engine rebuilds it.
//
// The view hands over its page item (`page: root`), so the screen pops only itself: once, and only
// while its page is the top one (a late notification must not close the page beneath).
class CallScreenState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString contactName READ contactName WRITE setContactName NOTIFY changed)
    Q_PROPERTY(QString contactAvatar READ contactAvatar WRITE setContactAvatar NOTIFY changed)
    Q_PROPERTY(bool isOutgoing READ isOutgoing WRITE setIsOutgoing NOTIFY changed)
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(calls::CallState callState READ callState NOTIFY changed)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY changed)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY changed)
    Q_PROPERTY(bool isVideoCall READ isVideoCall NOTIFY changed)
    Q_PROPERTY(bool isAudioMuted READ isAudioMuted NOTIFY changed)
    Q_PROPERTY(bool isVideoMuted READ isVideoMuted NOTIFY changed)
    Q_PROPERTY(bool isSpeakerOn READ isSpeakerOn NOTIFY changed)
    Q_PROPERTY(bool isScreenSharing READ isScreenSharing NOTIFY changed)
    // The engine's MM:SS while connected, else empty.
    Q_PROPERTY(QString duration READ duration NOTIFY timeShownChanged)
    // The pulse (and, on the audio screen, the rings) run: opened while connecting, until connected.
    Q_PROPERTY(bool pulseRunning READ pulseRunning NOTIFY changed)
    Q_PROPERTY(bool isClosing READ isClosing NOTIFY changed)

public:
    explicit CallScreenState(QObject *parent = nullptr);
    ~CallScreenState() override;

    QString contactName() const { return m_contactName; }
    void setContactName(const QString &name);
    QString contactAvatar() const { return m_contactAvatar; }
    void setContactAvatar(const QString &avatar);
    bool isOutgoing() const { return m_isOutgoing; }
    void setIsOutgoing(bool outgoing);
    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *page);

    CallState callState() const { return m_webrtcService->callState(); }
    bool isConnecting() const { return callState() == CallState::connecting; }
    bool isConnected() const { return callState() == CallState::connected; }
    bool isVideoCall() const { return m_webrtcService->callType() == CallType::video; }
    bool isAudioMuted() const { return m_webrtcService->isAudioMuted(); }
    bool isVideoMuted() const { return m_webrtcService->isVideoMuted(); }
    bool isSpeakerOn() const { return m_webrtcService->isSpeakerOn(); }
    bool isScreenSharing() const { return m_webrtcService->isScreenSharing(); }
    QString duration() const;
    bool pulseRunning() const { return m_pulseRunning; }
    bool isClosing() const { return m_closing; }

    Q_INVOKABLE void toggleAudioMute();
    Q_INVOKABLE void toggleSpeaker();
    // The end button: ends the call (not awaited), then closes the screen.
    Q_INVOKABLE void endCall();
    // The back arrow and the minimise button: the call goes on.
    Q_INVOKABLE void closeScreen();

signals:
    void changed();
    // The shown time: each second of the call, and with the call's state.
    void timeShownChanged();

protected:
    WebRTCService *m_webrtcService;
    // Runs an engine operation without waiting; its failure is logged, never thrown.
    static void runEngineStep(QCoro::Task<void> task, QString lead);
    // Opens a bottom sheet of options; the answer goes to onSheetAnswer. One sheet at a time.
    void openSheet(const QString &typeName, const QVariantMap &properties);
    virtual void onSheetAnswer(const QString &answer) = 0;
    static void showSnackBar(const QString &text, const QColor &background);

private:
    void _onCallStateChanged();
    QCoro::Task<void> runSheet(QString typeName, QVariantMap properties);

    QString m_contactName;
    QString m_contactAvatar;
    bool m_isOutgoing = false;
    QPointer<QQuickItem> m_page;
    bool m_pulseRunning = false;
    bool m_closing = false;
    bool m_disposed = false;
    QPointer<core::OverlayEntry> m_sheet;
};
