#pragma once
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "core/singleton.h"
#include "media/video_renderer.h"

// Prepares the community screen's camera preview renderer. It captures nothing itself: camera and
// microphone stay off until a voice channel is joined.
class WebRTCCameraService : public QObject, public core::Singleton<WebRTCCameraService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(media::VideoRenderer *renderer READ renderer NOTIFY changed)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY changed)

public:
    explicit WebRTCCameraService(core::SingletonKey);
    ~WebRTCCameraService() override;

    media::VideoRenderer *renderer() const { return m_renderer; }
    bool isInitialized() const { return m_isInitialized; }

    // Makes and initialises a new renderer unless one is ready. Never throws.
    QCoro::Task<void> initialize();
    // The renderer shows nothing. Never throws.
    QCoro::Task<void> stopCamera();
    // Releases the renderer; a failure while releasing it reaches the caller.
    QCoro::Task<void> dispose();

signals:
    void changed();

private:
    QPointer<media::VideoRenderer> m_renderer;
    bool m_isInitialized = false;
};
