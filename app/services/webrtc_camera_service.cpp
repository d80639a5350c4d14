/*
 * Builds, blanks and releases a single video renderer, with m_isInitialized telling whether it is
 * ready. initialize creates it; dispose blanks it through stopCamera and then releases it, after
 * which initialize can build a new one. Coroutines that wait hold a QPointer to the service,
 * because it may be destroyed before they resume.
 */
#include "webrtc_camera_service.h"

#include "foundation/log.h"

WebRTCCameraService::WebRTCCameraService(core::SingletonKey) {}

WebRTCCameraService::~WebRTCCameraService()
{
    delete m_renderer;
}

QCoro::Task<void> WebRTCCameraService::initialize()
{
    if (m_isInitialized)
        co_return;
    QPointer<WebRTCCameraService> self(this);
    std::exception_ptr failure;
    try {
        if (m_renderer)
            m_renderer->deleteLater(); // one left by a failed initialisation
        m_renderer = new media::VideoRenderer(this);
        emit changed();
        co_await m_renderer->initialize();
        if (!self)
            co_return;
        // Set only once the renderer's own initialisation has succeeded. After a failure it stays
        // false, so a later call replaces the renderer.
        m_isInitialized = true;
        emit changed();
        core::log(QStringLiteral("✅ WebRTC kamera servisi başlatıldı"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        core::log(QStringLiteral("❌ WebRTC kamera servisi başlatma hatası: ") + failureText(failure));
}

QCoro::Task<void> WebRTCCameraService::stopCamera()
{
    try {
        if (m_renderer)
            m_renderer->setSrcObject(nullptr);
        core::log(QStringLiteral("✅ Kamera durduruldu (WebRTC)"));
    } catch (...) {
        core::log(QStringLiteral("❌ Kamera durdurma hatası: ") + failureText(std::current_exception()));
    }
    co_return;
}

QCoro::Task<void> WebRTCCameraService::dispose()
{
    QPointer<WebRTCCameraService> self(this);
    co_await stopCamera();
    if (!self)
        co_return;
    if (QPointer<media::VideoRenderer> renderer = m_renderer) {
        co_await renderer->dispose();
        if (!self)
            co_return;
        // Views may still hold the renderer until their next frame: delete it from the event loop.
        renderer->deleteLater();
        // deleteLater leaves the object alive for now, so the pointer is cleared here without
        // waiting for QPointer to do it.
        m_renderer = nullptr;
    }
    m_isInitialized = false;
    emit changed();
    core::log(QStringLiteral("✅ WebRTC kamera servisi temizlendi"));
}
