#include "community_voice.h"

#include <QtGlobal>

#include "community_channels.h"
#include "community_rail.h"
#include "community_screen.h"
#include "core/record_list_model.h"

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "core/turkish_text.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "services/capture_failure_reason.h"
#include "services/voice_channel_service.h"

using namespace Qt::StringLiterals;

namespace {

struct DemoParticipant
{
    const char *name;
    bool isMuted;
    bool speaks; // reads the speaking map; the muted one never speaks
    bool hasCamera;
    bool isScreenSharing;
    const char *avatar;
};
const DemoParticipant demoParticipants[] = {
    {"Ahmet Yılmaz", false, true, true, false, "A"},
    {"Ayşe Demir", true, false, false, true, "A"},
    {"Mehmet Kaya", false, true, false, false, "M"},
    {"Zeynep Çelik", false, true, true, false, "Z"},
};

QString avatarFor(const QString &name)
{
    return name.isEmpty() ? u"U"_s : core::firstCharacter(name).toUpper();
}

} // namespace

CommunityVoice::CommunityVoice(CommunityScreenState &screen)
    : QObject(&screen),
      m_screen(screen),
      _voiceChannelService(VoiceChannelService::instance()),
      m_participants(new RecordListModel({u"name"_s, u"shortName"_s, u"isMuted"_s, u"isSpeaking"_s, u"hasCamera"_s,
                                          u"isScreenSharing"_s, u"avatar"_s}, u"name"_s, this)),
      m_streamers(new RecordListModel({u"id"_s, u"name"_s, u"avatar"_s, u"hasCamera"_s, u"watched"_s}, u"id"_s, this)),
      m_watchedStreamers(new RecordListModel({u"id"_s, u"name"_s, u"isMuted"_s}, u"id"_s, this)),
      _streamers(new StreamerList(this))
{
    // The mute button's icon and the user's own tile follow the microphone at once.
    connect(&_voiceChannelService, &VoiceChannelService::audioMuteStream, this, [this] { m_screen.refresh(); });
}

CommunityVoice::~CommunityVoice()
{
    if (_voiceActivityTimer)
        _voiceActivityTimer->cancel();
    // A key held while the screen goes (another area) must not leave the channel's microphone on.
    if (_isPushToTalkActive && VoiceChannelService::hasInstance())
        VoiceChannelService::instance().handlePushToTalk(false);
}

void CommunityVoice::sync()
{
    m_participants->setRecords(participantRows());
    m_streamers->setRecords(streamerTiles());
    m_watchedStreamers->setRecords(watchedStreamerRows());
    m_notifier.notifyChanged();
}

void CommunityVoice::setStreamers(const QVariantList &streamers)
{
    _streamers->setEntries(streamers);
    m_screen.refresh();
}

void CommunityVoice::_forgetChannels()
{
    _connectedVoiceChannelId.reset();
    _connectedVoiceChannelName.reset();
    _voiceChannelMembers.clear();
    _voiceChannelOrder.clear();
    _watchedStreamIds.clear();
    _streamers->clear();
}

void CommunityVoice::restoreJoinedChannel()
{
    const VoiceChannelState state = _voiceChannelService.channelState();
    if (state != VoiceChannelState::connecting && state != VoiceChannelState::connected)
        return;
    const QVariant id = _voiceChannelService.currentChannelId();
    if (!id.isValid() || id.isNull())
        return;
    _connectedVoiceChannelId = id.toString();
    _connectedVoiceChannelName = _voiceChannelService.currentChannelName().toString();
    _addMemberToChannel(*_connectedVoiceChannelId, m_screen.displayName());
    m_screen.channels()->setCounter(*_connectedVoiceChannelId, int(_getActiveChannelMembers(*_connectedVoiceChannelId).size()));
    _startVoiceActivitySimulation();
    core::log(u"🔄 Sesli kanal geri yüklendi: "_s + *_connectedVoiceChannelName);
}

double CommunityVoice::panelWidth(double windowWidth)
{
    return std::clamp(windowWidth * 0.3, 280.0, 400.0);
}

bool CommunityVoice::_handleKeyEvent(int key, bool pressed, bool autoRepeat, bool textInputFocused)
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

QList<VoiceMemberRecord> CommunityVoice::_getActiveChannelMembers(const QString &channelId) const
{
    return _voiceChannelMembers.value(channelId);
}

QList<VoiceMemberRecord> CommunityVoice::_getAllActiveMembers() const
{
    QList<VoiceMemberRecord> result;
    for (const QString &channelId : _voiceChannelOrder)
        for (const VoiceMemberRecord &member : _voiceChannelMembers.value(channelId)) {
            const bool listed = std::any_of(result.cbegin(), result.cend(),
                                            [&](const VoiceMemberRecord &r) { return r.name == member.name; });
            if (!listed)
                result.append(member);
        }
    return result;
}

void CommunityVoice::_addMemberToChannel(const QString &channelId, const QString &name)
{
    if (!_voiceChannelMembers.contains(channelId)) {
        _voiceChannelMembers.insert(channelId, {});
        _voiceChannelOrder.append(channelId);
    }
    QList<VoiceMemberRecord> &members = _voiceChannelMembers[channelId];
    for (const VoiceMemberRecord &member : members)
        if (member.name == name)
            return;
    members.append(VoiceMemberRecord{name, avatarFor(name), false, false});
    m_screen.refresh();
}

void CommunityVoice::_removeMemberFromChannel(const QString &channelId, const QString &name)
{
    auto it = _voiceChannelMembers.find(channelId);
    if (it == _voiceChannelMembers.end())
        return;
    it->removeIf([&](const VoiceMemberRecord &member) { return member.name == name; });
    m_screen.refresh();
}

int CommunityVoice::shownMemberCount() const
{
    const std::optional<QString> shown = m_screen.channels()->selectedChannelId();
    return shown ? int(_getActiveChannelMembers(*shown).size()) : 0;
}

QString CommunityVoice::channelHeaderText() const
{
    QString text = QString::number(shownMemberCount()) + u" kişi bağlı"_s;
    if (!_activeVideoStreams.isEmpty())
        text += u", "_s + QString::number(_activeVideoStreams.size()) + u" video"_s;
    return text;
}

bool CommunityVoice::userInShownChannel() const
{
    const std::optional<QString> shown = m_screen.channels()->selectedChannelId();
    if (!shown)
        return false;
    const QString name = m_screen.displayName();
    const QList<VoiceMemberRecord> members = _getActiveChannelMembers(*shown);
    return std::any_of(members.cbegin(), members.cend(), [&](const VoiceMemberRecord &m) { return m.name == name; });
}

bool CommunityVoice::isAudioMuted() const
{
    return _voiceChannelService.isAudioMuted();
}

QVariantList CommunityVoice::participantRows() const
{
    QVariantList entries;
    const QString me = m_screen.displayName();
    if (const std::optional<QString> shown = m_screen.channels()->selectedChannelId())
        for (const VoiceMemberRecord &member : _getActiveChannelMembers(*shown)) {
            const QString name = member.name.isEmpty() ? u"Unknown"_s : member.name;
            // The user's own tile shows the microphone as it is: muted through the mute button.
            const bool muted = member.isMuted || (name == me && _voiceChannelService.isAudioMuted());
            entries.append(QVariantMap{{u"name"_s, name},
                                       {u"shortName"_s, name.split(QLatin1Char(' ')).first()},
                                       {u"isMuted"_s, muted},
                                       {u"isSpeaking"_s, _speakingUsers.value(name, false)},
                                       {u"hasCamera"_s, false},
                                       {u"isScreenSharing"_s, false},
                                       {u"avatar"_s, avatarFor(member.name)}});
        }
    for (const DemoParticipant &demo : demoParticipants) {
        const QString name = QString::fromUtf8(demo.name);
        entries.append(QVariantMap{{u"name"_s, name},
                                   {u"shortName"_s, name.split(QLatin1Char(' ')).first()},
                                   {u"isMuted"_s, demo.isMuted},
                                   {u"isSpeaking"_s, demo.speaks && _speakingUsers.value(name, false)},
                                   {u"hasCamera"_s, demo.hasCamera},
                                   {u"isScreenSharing"_s, demo.isScreenSharing},
                                   {u"avatar"_s, QString::fromUtf8(demo.avatar)}});
    }
    return entries;
}

QVariantList CommunityVoice::streamerTiles() const
{
    QVariantList tiles;
    for (const QVariant &entry : _streamers->entries()) {
        QVariantMap tile = entry.toMap();
        tile.insert(u"watched"_s, _watchedStreamIds.contains(tile.value(u"id"_s).toString()));
        tiles.append(tile);
    }
    return tiles;
}

QVariantList CommunityVoice::watchedStreamerRows() const
{
    QVariantList tiles;
    for (const QVariant &entry : _streamers->entries())
        if (_watchedStreamIds.contains(entry.toMap().value(u"id"_s).toString()))
            tiles.append(entry);
    return tiles;
}

void CommunityVoice::joinShownChannel()
{
    if (const ChannelPtr channel = m_screen.channels()->shownChannelRecord())
        _joinVoiceChannel(channel);
}

void CommunityVoice::leaveShownChannel()
{
    if (const ChannelPtr channel = m_screen.channels()->shownChannelRecord())
        _leaveVoiceChannel(channel->id, channel->name, channel);
}

void CommunityVoice::leaveConnectedChannel()
{
    if (!_connectedVoiceChannelId)
        return;
    _leaveVoiceChannel(*_connectedVoiceChannelId, _connectedVoiceChannelName.value_or(QString()));
}

void CommunityVoice::toggleMute()
{
    [](QPointer<VoiceChannelService> voice) -> QCoro::Task<> {
        try {
            if (voice)
                co_await voice->toggleAudioMute();
        } catch (...) {
            core::log(u"❌ Mikrofon sessize alınamadı: "_s + failureText(std::current_exception()));
        }
    }(&_voiceChannelService);
}

QCoro::Task<> CommunityVoice::_joinVoiceChannel(ChannelPtr channel)
{
    // One join at a time: a second one (the button and a double tap) would open a second capture.
    if (_isJoining)
        co_return;
    _isJoining = true;
    QPointer<CommunityVoice> self(this);
    QPointer<VoiceChannelService> voice(&_voiceChannelService);
    const QString name = m_screen.displayName();
    std::exception_ptr failure;
    try {
        if (_connectedVoiceChannelId && *_connectedVoiceChannelId != channel->id) {
            _removeMemberFromChannel(*_connectedVoiceChannelId, name);
            core::log(u"🔄 Önceki kanaldan çıkıldı: "_s + _connectedVoiceChannelName.value_or(QString()));
        }
        co_await voice->joinChannel(channel->id, channel->name, m_screen.rail()->_selectedServerName());
        if (!self)
            co_return;
        _isJoining = false;
        // A leave while the join was under way won: the service is not in this channel.
        if (!voice || voice->channelState() != VoiceChannelState::connected)
            co_return;
        _activateAudioForChannel();
        _connectedVoiceChannelId = channel->id;
        _connectedVoiceChannelName = channel->name;
        m_screen.refresh();
        _startVoiceActivitySimulation();
        _addMemberToChannel(channel->id, name);
        m_screen.channels()->setCounter(channel->id, int(_getActiveChannelMembers(channel->id).size()));
        m_screen.refresh();
        m_screen.snack(channel->name + u" kanalına katıldınız"_s, u"green"_s);
        co_return;
    } catch (...) {
        failure = std::current_exception();
        core::log(u"❌ Kanala katılırken hata: "_s + failureText(failure));
    }
    if (!failure || !self)
        co_return;
    _isJoining = false;
    // Nothing of the failed join stays: no channel shown as joined, no capture left open.
    if (_connectedVoiceChannelId)
        _removeMemberFromChannel(*_connectedVoiceChannelId, name);
    _connectedVoiceChannelId.reset();
    _connectedVoiceChannelName.reset();
    stopSimulation();
    m_screen.refresh();
    m_screen.snack(withCaptureFailureReason(u"Kanala katılırken hata oluştu"_s, captureFailureReason(failure)), u"red"_s);
    try {
        if (voice)
            co_await voice->leaveChannel();
    } catch (...) {
        core::log(u"❌ Error leaving voice channel: "_s + failureText(std::current_exception()));
    }
}

QCoro::Task<> CommunityVoice::_leaveVoiceChannel(QString channelId, QString channelName, ChannelPtr record)
{
    QPointer<CommunityVoice> self(this);
    QPointer<VoiceChannelService> voice(&_voiceChannelService);
    try {
        _removeMemberFromChannel(channelId, m_screen.displayName());
        _connectedVoiceChannelId.reset();
        _connectedVoiceChannelName.reset();
        m_screen.channels()->setCounter(channelId, int(_getActiveChannelMembers(channelId).size()));
        if (record)
            record->isActive = false;
        m_screen.refresh();
        if (voice)
            co_await voice->leaveChannel();
        core::log(u"🚪 Voice channel left: "_s + channelName);
        if (self)
            m_screen.snack(channelName + u" kanalından ayrıldınız"_s, u"orange"_s);
    } catch (...) {
        core::log(u"❌ Error leaving voice channel: "_s + failureText(std::current_exception()));
    }
}

void CommunityVoice::_activateAudioForChannel()
{
    core::log(u"🎤 Activating audio settings for voice channel..."_s);
    core::log(u"Klavye dinleyicileri ayarlandı - Push-to-talk tuşu: Space"_s);
}

void CommunityVoice::_startVoiceActivitySimulation()
{
    if (_voiceActivityTimer)
        _voiceActivityTimer->cancel();
    _voiceActivityTimer = core::scheduler().periodic(simulationIntervalMs, this, [this](core::Timer &timer) {
        if (!_connectedVoiceChannelId) {
            timer.cancel();
            return;
        }
        _simulateVoiceActivity();
    });
}

void CommunityVoice::stopSimulation()
{
    if (_voiceActivityTimer)
        _voiceActivityTimer->cancel();
    _voiceActivityTimer.reset();
}

void CommunityVoice::_simulateVoiceActivity()
{
    _speakingUsers.clear();
    if (_isPushToTalkActive || _isPushToTalkKeyDown) {
        const QString name = m_screen.displayName();
        _speakingUsers.insert(name, true);
        core::log(u"🎤 "_s + name + u" konuşuyor"_s);
    }
    m_screen.refresh();
}

void CommunityVoice::_handlePushToTalkStart()
{
    if (!_connectedVoiceChannelId || !_voiceChannelService.pushToTalkEnabled())
        return;
    _voiceChannelService.handlePushToTalk(true);
    _isPushToTalkActive = true;
    _speakingUsers.insert(m_screen.displayName(), true);
    m_screen.refresh();
    core::log(u"🎤 Mikrofon etkinleştirildi (Push-to-talk) - Konuşma başladı"_s);
}

void CommunityVoice::_handlePushToTalkEnd()
{
    const bool applies = _connectedVoiceChannelId && _voiceChannelService.pushToTalkEnabled();
    // Speaking that was started always ends with the release, even when the mode was switched
    // off or the channel left meanwhile.
    if (!applies && !_isPushToTalkActive)
        return;
    _voiceChannelService.handlePushToTalk(false);
    _isPushToTalkActive = false;
    _speakingUsers.insert(m_screen.displayName(), false);
    m_screen.refresh();
    core::log(u"🔇 Mikrofon kapatıldı (Push-to-talk) - Konuşma bitti"_s);
}

void CommunityVoice::toggleCommunityPanel()
{
    _showCommunityPanel = !_showCommunityPanel;
    m_screen.refresh();
}

void CommunityVoice::closeCommunityPanel()
{
    _showCommunityPanel = false;
    m_screen.refresh();
}

void CommunityVoice::toggleStreamWatching(const QString &streamerId)
{
    const bool watched = !_watchedStreamIds.contains(streamerId);
    if (watched)
        _watchedStreamIds.insert(streamerId);
    else
        _watchedStreamIds.remove(streamerId);
    m_screen.refresh();
    for (const QVariant &entry : _streamers->entries()) {
        const QVariantMap streamer = entry.toMap();
        if (streamer.value(u"id"_s).toString() != streamerId)
            continue;
        const QString name = streamer.value(u"name"_s).toString();
        if (watched)
            m_screen.snack(name + u" yayınını izlemeye başladınız"_s, u"green"_s, 2000);
        else
            m_screen.snack(name + u" yayınını izlemeyi bıraktınız"_s, u"orange"_s, 2000);
        return;
    }
}

void CommunityVoice::openBulkWatchingWindow()
{
    QString channelName = u"Bilinmeyen Kanal"_s;
    if (m_screen.rail()->selectedServerId()) {
        if (const ChannelPtr channel = m_screen.channels()->shownChannelRecord())
            if (!channel->name.isEmpty())
                channelName = channel->name;
    }
    core::Navigator::instance().push(core::Screen::type(
        u"BulkWatchingScreen"_s,
        {{u"streamers"_s, QVariant::fromValue<QObject *>(_streamers)},
         {u"channelName"_s, channelName}}));
}
