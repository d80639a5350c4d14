#include "community_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <utility>

#include "community_channels.h"
#include "community_members.h"
#include "community_rail.h"
#include "community_settings.h"
#include "community_voice.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "desktop/held_keys.h"
#include "services/user_service.h"
#include "services/voice_channel_service.h"
#include "services/webrtc_camera_service.h"

using namespace Qt::StringLiterals;

CommunityScreenState::CommunityScreenState(QObject *parent)
    : QObject(parent),
      m_cameraService(WebRTCCameraService::instance()),
      m_userService(UserService::instance())
{
    m_rail = new CommunityRail(*this);
    m_channels = new ChannelColumn(*this);
    m_voice = new CommunityVoice(*this);
    m_settings = new CommunitySettings(*this);
    m_members = new CommunityMembers(*this);
    _initializeServicesOnly();
    m_voice->restoreJoinedChannel();
    refresh();
}

CommunityScreenState::~CommunityScreenState()
{
    if (m_filteredWindow)
        m_filteredWindow->removeEventFilter(this);
    // The parts go while the screen is whole, newest first (each may read the ones before it).
    delete std::exchange(m_members, nullptr);
    delete std::exchange(m_settings, nullptr);
    delete std::exchange(m_voice, nullptr);
    delete std::exchange(m_channels, nullptr);
    delete std::exchange(m_rail, nullptr);
    // The renderer goes; the voice channel stays joined in its service.
    [](WebRTCCameraService *camera) -> QCoro::Task<> {
        QPointer<WebRTCCameraService> guard(camera);
        try {
            co_await guard->dispose();
        } catch (...) {
            core::log(u"❌ Kamera servisi kapatılamadı: "_s + failureText(std::current_exception()));
        }
    }(&m_cameraService);
}

void CommunityScreenState::refresh()
{
    // Parts made later in the constructor are not there yet.
    if (!m_members)
        return;
    m_rail->sync();
    m_channels->sync();
    m_voice->sync();
    m_settings->sync();
    m_notifier.notifyChanged();
}

void CommunityScreenState::_initializeServicesOnly()
{
    [](QPointer<WebRTCCameraService> camera, QPointer<VoiceChannelService> voice) -> QCoro::Task<> {
        try {
            if (camera)
                co_await camera->initialize();
            if (voice)
                co_await voice->initialize();
            core::log(u"✅ Services initialized (camera and audio inactive until channel join)"_s);
        } catch (...) {
            core::log(u"❌ Services initialization failed: "_s + failureText(std::current_exception()));
        }
    }(&m_cameraService, &VoiceChannelService::instance());
}

QString CommunityScreenState::displayName() const
{
    const QString name = m_userService.fullName();
    return name.isEmpty() ? u"Kullanıcı"_s : name;
}

QString CommunityScreenState::mainView() const
{
    if (m_rail->homeSelected())
        return u"directory"_s;
    const ChannelPtr channel = m_channels->shownChannelRecord();
    if (!channel)
        return u"welcome"_s;
    return channel->type == QLatin1String("voice") ? u"voice"_s : u"chat"_s;
}

void CommunityScreenState::onDragUpdate(double deltaX)
{
    if (deltaX < -dragThreshold && m_showSidebar) {
        m_showSidebar = false;
        refresh();
    } else if (deltaX > dragThreshold && !m_showSidebar) {
        m_showSidebar = true;
        refresh();
    }
}

bool CommunityScreenState::_isMobile()
{
    return false; // the desktop host
}

QVariantMap CommunityScreenState::screenArgs(QVariantMap properties) const
{
    properties.insert(u"screenState"_s, QVariant::fromValue<QObject *>(const_cast<CommunityScreenState *>(this)));
    return properties;
}

QCoro::Task<> CommunityScreenState::_showTextDialog(QVariantMap options, std::function<void(const QString &)> onConfirm)
{
    QPointer<CommunityScreenState> self(this);
    try {
        const QVariant result = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(u"TextFieldDialog"_s, screenArgs(options)));
        if (!self || result.isNull() || !result.isValid())
            co_return;
        onConfirm(result.toString());
    } catch (...) {
        core::log(u"❌ İletişim kutusu hatası: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::snack(const QString &text, const QString &colour, int durationMs)
{
    core::SnackBar bar;
    bar.text = text;
    bar.durationMs = durationMs;
    const core::Theme &theme = core::Theme::instance();
    if (colour == QLatin1String("green"))
        bar.background = theme.green();
    else if (colour == QLatin1String("red"))
        bar.background = theme.red();
    else if (colour == QLatin1String("orange"))
        bar.background = theme.orange();
    else if (colour == QLatin1String("blue"))
        bar.background = theme.blue();
    core::OverlayHost::instance().showSnackBar(std::move(bar));
}

// ---- push-to-talk key: a filter on the window, so that the key is seen wherever the focus is
// inside this screen, and only there (a dialog, a sheet or a page above takes the focus away).

void CommunityScreenState::setKeyTarget(QQuickItem *item)
{
    if (item == m_keyTarget)
        return;
    if (m_filteredWindow)
        m_filteredWindow->removeEventFilter(this);
    m_keyTarget = item;
    // A held Space is then one press and one release under X11, whatever the machine's load.
    platform::reportHeldKeysWithOneRelease();
    m_filteredWindow = item ? item->window() : nullptr;
    if (m_filteredWindow)
        m_filteredWindow->installEventFilter(this);
    if (item) {
        disconnect(item, &QQuickItem::windowChanged, this, nullptr);
        connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
            if (m_filteredWindow)
                m_filteredWindow->removeEventFilter(this);
            m_filteredWindow = window;
            if (window)
                window->installEventFilter(this);
        });
    }
    emit keyTargetChanged();
}

bool CommunityScreenState::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto *window = qobject_cast<QQuickWindow *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    // A release that ends speaking is never lost, wherever the focus went meanwhile, and also
    // when a page or another area now hides this screen.
    const bool endsSpeaking = event->type() == QEvent::KeyRelease && key->key() == Qt::Key_Space
        && !key->isAutoRepeat() && m_voice->isPushToTalkKeyDown();
    QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    bool inside = false;
    if (window && m_keyTarget && m_keyTarget->isVisible())
        for (QQuickItem *item = focus; item; item = item->parentItem())
            if (item == m_keyTarget) {
                inside = true;
                break;
            }
    if (!inside) {
        if (endsSpeaking)
            m_voice->_handleKeyEvent(key->key(), false, false, false);
        return false;
    }
    const bool textInput = focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
    return m_voice->_handleKeyEvent(key->key(), event->type() == QEvent::KeyPress, key->isAutoRepeat(), textInput);
}
