#include "screens/community/community_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <utility>

#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "desktop/held_keys.h"
#include "services/call_readiness.h"
#include "services/user_service.h"
#include "core/navigator.h"
#include "services/voice_channel_service.h"
#include "services/webrtc_camera_service.h"

using namespace Qt::StringLiterals;

CommunityScreenState::CommunityScreenState(QObject *parent)
    : QObject(parent), m_cameraService(WebRTCCameraService::instance()),
      m_selection(new CommunitySelection(this, UserService::instance()))
{
    VoiceChannelService &voiceChannel = VoiceChannelService::instance();
    core::Navigator &navigator = core::Navigator::instance();
    m_rail = new CommunityRail(*m_selection, voiceChannel, this);
    m_channels = new ChannelColumn(*m_selection, voiceChannel, navigator, this);
    m_voice = new CommunityVoice(*m_selection, voiceChannel, navigator, this);
    m_settings = new CommunitySettings(*m_selection, this);
    m_members = new CommunityMembers(*m_selection, this);
    connect(m_selection, &CommunitySelection::changed, this, &CommunityScreenState::refresh);
    // What the channel column asks of the other parts.
    connect(m_channels, &ChannelColumn::voiceChannelChosen, m_voice,
            [this](const ChannelPtr &channel) { m_voice->_joinVoiceChannel(channel); });
    connect(m_channels, &ChannelColumn::communitySettingsChosen, m_settings,
            [this] { m_settings->_showCommunitySettings(); });
    connect(m_channels, &ChannelColumn::memberManagementChosen, m_members,
            [this] { m_members->_showMemberManagement(); });
    connect(m_channels, &ChannelColumn::leaveChosen, m_rail, [this] { m_rail->_leaveCommunity(); });
    _initializeServicesOnly();
    m_voice->restoreJoinedChannel();
    refresh();
}

CommunityScreenState::~CommunityScreenState()
{
    if (m_filteredWindow)
        m_filteredWindow->removeEventFilter(this);
    // The parts go while the screen and the selection they read are whole, newest first.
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
    // A community's workspace lists its voice channels, which a tap joins: what the voice
    // connection needs loads once the workspace is shown.
    if (m_selection->selectedCommunityId())
        calls::prepareForCalls();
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

QString CommunityScreenState::mainView() const
{
    if (!m_selection->selectedCommunityId())
        return u"directory"_s;
    const ChannelPtr channel = m_selection->shownChannel();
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

void CommunityScreenState::snack(const QString &text, const QString &colour, int durationMs)
{
    CommunitySelection::snack(text, colour, durationMs);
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
    const bool endsSpeaking = event->type() == QEvent::KeyRelease && key->key() == Qt::Key_Space && !key->isAutoRepeat()
        && m_voice->isPushToTalkKeyDown();
    QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    // A sheet or a dialog above the screen has the keys, even where the focus stayed behind it.
    const bool covered = core::OverlayHost::instance().topOverlay() != nullptr;
    bool inside = false;
    if (window && m_keyTarget && m_keyTarget->isVisible() && !covered)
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
