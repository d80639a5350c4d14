// The workspace itself: records, selection, what the columns show, the screen's lifetime and the
// key handler. Communities, channels, the voice view and the settings live in the other
// community_screen_*.cpp files.
#include "community_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include "core/overlay_host.h"
#include "core/theme.h"
#include "core/turkish_text.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "held_keys.h"
#include "services/user_service.h"
#include "services/voice_channel_service.h"
#include "services/webrtc_camera_service.h"

using namespace Qt::StringLiterals;

namespace {

ChannelPtr makeChannel(QString id, QString name, QString type, int memberCount)
{
    auto channel = std::make_shared<ChannelRecord>();
    channel->id = std::move(id);
    channel->name = std::move(name);
    channel->type = type;
    channel->icon = type == QLatin1String("text") ? u"tag"_s : u"volume_up"_s;
    channel->memberCount = memberCount;
    return channel;
}

} // namespace

CommunityScreenState::CommunityScreenState(QObject *parent)
    : QObject(parent),
      _voiceChannelService(VoiceChannelService::instance()),
      _cameraService(WebRTCCameraService::instance()),
      _userService(UserService::instance()),
      _streamers(new StreamerList(this))
{
    _channelCounters.insert(u"general_text"_s, 0);
    _channelCounters.insert(u"voice_general"_s, 0);

    auto home = std::make_shared<CommunityRecord>();
    home->id = u"main_server"_s;
    home->name = u"Tolvix"_s;
    home->icon = u"🏠"_s;
    home->memberCount = 1;
    home->isOwner = true;
    home->members = QVariantList();
    home->channels = {makeChannel(u"general_text"_s, u"genel"_s, u"text"_s, 1),
                      makeChannel(u"voice_general"_s, u"sesli-sohbet"_s, u"voice"_s, 0)};
    _servers.append(home);

    _selectedServerId.reset();
    // The mute button's icon and the user's own tile follow the microphone at once.
    connect(&_voiceChannelService, &VoiceChannelService::audioMuteStream, this, [this] { emit changed(); });
    _initializeServicesOnly();
    restoreJoinedChannel();
}

CommunityScreenState::~CommunityScreenState()
{
    if (_voiceActivityTimer)
        _voiceActivityTimer->cancel();
    if (_pendingTap)
        _pendingTap->cancel();
    if (_filteredWindow)
        _filteredWindow->removeEventFilter(this);
    // The renderer goes; the voice channel stays joined in its service.
    [](WebRTCCameraService *camera) -> QCoro::Task<> {
        QPointer<WebRTCCameraService> guard(camera);
        try {
            co_await guard->dispose();
        } catch (...) {
            core::log(u"❌ Kamera servisi kapatılamadı: "_s + failureText(std::current_exception()));
        }
    }(&_cameraService);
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
    }(&_cameraService, &_voiceChannelService);
}

// A channel joined by an earlier screen is still open in the service (its microphone too): show
// it as joined, so that it can be left from here.
void CommunityScreenState::restoreJoinedChannel()
{
    const VoiceChannelState state = _voiceChannelService.channelState();
    if (state != VoiceChannelState::connecting && state != VoiceChannelState::connected)
        return;
    const QVariant id = _voiceChannelService.currentChannelId();
    if (!id.isValid() || id.isNull())
        return;
    _connectedVoiceChannelId = id.toString();
    _connectedVoiceChannelName = _voiceChannelService.currentChannelName().toString();
    _addMemberToChannel(*_connectedVoiceChannelId, displayName());
    _channelCounters.insert(*_connectedVoiceChannelId, int(_getActiveChannelMembers(*_connectedVoiceChannelId).size()));
    _startVoiceActivitySimulation();
    core::log(u"🔄 Sesli kanal geri yüklendi: "_s + *_connectedVoiceChannelName);
}

QString CommunityScreenState::displayName() const
{
    const QString name = _userService.fullName();
    return name.isEmpty() ? u"Kullanıcı"_s : name;
}

CommunityPtr CommunityScreenState::selectedCommunity() const
{
    if (!_selectedServerId)
        return {};
    for (const CommunityPtr &record : _servers)
        if (record->id == *_selectedServerId)
            return record;
    return {};
}

QString CommunityScreenState::_selectedServerName() const
{
    const CommunityPtr record = selectedCommunity();
    return record ? record->name : QString();
}

QList<ChannelPtr> CommunityScreenState::_selectedServerChannels() const
{
    const CommunityPtr record = selectedCommunity();
    return record ? record->channels : QList<ChannelPtr>();
}

bool CommunityScreenState::isOwner() const
{
    const CommunityPtr record = selectedCommunity();
    return record && record->isOwner;
}

ChannelPtr CommunityScreenState::findSelectedChannel(const QString &id) const
{
    for (const ChannelPtr &channel : _selectedServerChannels())
        if (channel->id == id)
            return channel;
    return {};
}

QString CommunityScreenState::mainView() const
{
    if (!_selectedServerId)
        return u"directory"_s;
    if (!_selectedChannelId)
        return u"welcome"_s;
    const ChannelPtr channel = findSelectedChannel(*_selectedChannelId);
    if (!channel)
        return u"welcome"_s;
    return channel->type == QLatin1String("voice") ? u"voice"_s : u"chat"_s;
}

QVariantList CommunityScreenState::rail() const
{
    QVariantList items;
    for (int i = 0; i < _servers.size(); ++i) {
        const CommunityPtr &record = _servers.at(i);
        items.append(QVariantMap{{u"id"_s, record->id},
                                 {u"icon"_s, record->icon},
                                 {u"name"_s, record->name},
                                 {u"selected"_s, _selectedServerId && *_selectedServerId == record->id},
                                 {u"hasNotification"_s, i == 1}});
    }
    return items;
}

QVariantList CommunityScreenState::channelItems(const QString &type) const
{
    QVariantList items;
    for (const ChannelPtr &channel : _selectedServerChannels()) {
        if (channel->type != type)
            continue;
        const QList<VoiceMemberRecord> members = _getActiveChannelMembers(channel->id);
        int badge = 0;
        if (type == QLatin1String("voice"))
            badge = int(members.size());
        else
            badge = _channelCounters.value(channel->id, 0);
        QVariantList memberRows;
        if (type == QLatin1String("voice"))
            for (const VoiceMemberRecord &member : members) {
                const bool muted = member.isMuted || (member.name == displayName() && _voiceChannelService.isAudioMuted());
                memberRows.append(QVariantMap{{u"name"_s, member.name}, {u"avatar"_s, member.avatar}, {u"isMuted"_s, muted}});
            }
        items.append(QVariantMap{{u"id"_s, channel->id},
                                 {u"name"_s, channel->name},
                                 {u"icon"_s, channel->icon},
                                 {u"selected"_s, _selectedChannelId && *_selectedChannelId == channel->id},
                                 {u"badge"_s, badge},
                                 {u"members"_s, memberRows}});
    }
    return items;
}

void CommunityScreenState::selectHome()
{
    _selectedServerId.reset();
    _selectedChannelId.reset();
    emit changed();
}

void CommunityScreenState::selectServer(const QString &id)
{
    _selectedServerId = id;
    _selectedChannelId.reset();
    emit changed();
}

void CommunityScreenState::onDragUpdate(double deltaX)
{
    if (deltaX < -dragThreshold && _showSidebar) {
        _showSidebar = false;
        emit changed();
    } else if (deltaX > dragThreshold && !_showSidebar) {
        _showSidebar = true;
        emit changed();
    }
}

bool CommunityScreenState::_isMobile()
{
    return false; // the desktop host
}

int CommunityScreenState::directoryColumns(double width)
{
    if (width > 1200)
        return 4;
    if (width > 800)
        return 3;
    if (width >= 600)
        return 2;
    return 1;
}

double CommunityScreenState::directoryAspect(double width)
{
    if (width > 1200)
        return 1.2;
    if (width > 800)
        return 1.25;
    if (width >= 600)
        return 1.3;
    return 2.8;
}

double CommunityScreenState::panelWidth(double windowWidth)
{
    return std::clamp(windowWidth * 0.3, 280.0, 400.0);
}

QVariantMap CommunityScreenState::screenArgs(QVariantMap properties) const
{
    properties.insert(u"screenState"_s, QVariant::fromValue<QObject *>(const_cast<CommunityScreenState *>(this)));
    return properties;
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
    if (item == _keyTarget)
        return;
    if (_filteredWindow)
        _filteredWindow->removeEventFilter(this);
    _keyTarget = item;
    // A held Space is then one press and one release under X11, whatever the machine's load.
    platform::reportHeldKeysWithOneRelease();
    _filteredWindow = item ? item->window() : nullptr;
    if (_filteredWindow)
        _filteredWindow->installEventFilter(this);
    if (item) {
        disconnect(item, &QQuickItem::windowChanged, this, nullptr);
        connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
            if (_filteredWindow)
                _filteredWindow->removeEventFilter(this);
            _filteredWindow = window;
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
    if (!window || !_keyTarget || !_keyTarget->isVisible())
        return false;
    QQuickItem *focus = window->activeFocusItem();
    bool inside = false;
    for (QQuickItem *item = focus; item; item = item->parentItem())
        if (item == _keyTarget) {
            inside = true;
            break;
        }
    auto *key = static_cast<QKeyEvent *>(event);
    if (!inside) {
        // A release that ends speaking is never lost, wherever the focus went meanwhile.
        if (event->type() == QEvent::KeyRelease && key->key() == Qt::Key_Space && !key->isAutoRepeat()
            && _isPushToTalkKeyDown)
            _handleKeyEvent(key->key(), false, false, false);
        return false;
    }
    const bool textInput = focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
    return _handleKeyEvent(key->key(), event->type() == QEvent::KeyPress, key->isAutoRepeat(), textInput);
}

bool CommunityScreenState::_handleKeyEvent(int key, bool pressed, bool autoRepeat, bool textInputFocused)
{
    if (key != Qt::Key_Space)
        return false;
    if (pressed) {
        // Typing a blank is not talking.
        if (textInputFocused)
            return false;
        // Auto-repeat (on X11 a release-press pair) is not a new press.
        if (autoRepeat || _isPushToTalkKeyDown)
            return true;
        _isPushToTalkKeyDown = true;
        _handlePushToTalkStart();
        return true;
    }
    if (autoRepeat)
        return !textInputFocused;
    if (!_isPushToTalkKeyDown)
        return false;
    _isPushToTalkKeyDown = false;
    _handlePushToTalkEnd();
    return !textInputFocused;
}
