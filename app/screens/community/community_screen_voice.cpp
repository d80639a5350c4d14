// The voice channel view: joining and leaving through the voice-channel service, the member
// lists, the speaking simulation, push-to-talk and the streamers.
#include "community_screen.h"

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

// One fixed row of the tile list. The text fields are UTF-8 literals with Turkish letters, so they
// must be decoded with QString::fromUtf8 before use.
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
    // An empty name gives "U", so firstCharacter is never asked for a character that isn't there
    // and a tile always has a letter.
    return name.isEmpty() ? u"U"_s : core::firstCharacter(name).toUpper();
}

} // namespace

QList<VoiceMemberRecord> CommunityScreenState::_getActiveChannelMembers(const QString &channelId) const
{
    // An id without a member list yields an empty list, so callers can take the size or loop
    // without checking first.
    return _voiceChannelMembers.value(channelId);
}

QList<VoiceMemberRecord> CommunityScreenState::_getAllActiveMembers() const
{
    // The walk follows _voiceChannelOrder, the order in which channels got their first member, and
    // not the order of the map's keys.
    QList<VoiceMemberRecord> result;
    for (const QString &channelId : _voiceChannelOrder)
        for (const VoiceMemberRecord &member : _voiceChannelMembers.value(channelId)) {
            // Members are told apart by name alone, and the first record found wins. With X and Y
            // in the first channel and Y and Z in the second, the result is X, Y, Z, with Y's
            // flags taken from the first channel.
            const bool listed = std::any_of(result.cbegin(), result.cend(),
                                            [&](const VoiceMemberRecord &r) { return r.name == member.name; });
            if (!listed)
                result.append(member);
        }
    return result;
}

void CommunityScreenState::_addMemberToChannel(const QString &channelId, const QString &name)
{
    // The map entry and the order entry are created together, once per channel. An id missing from
    // _voiceChannelOrder would be skipped by _getAllActiveMembers even though its members are
    // stored.
    if (!_voiceChannelMembers.contains(channelId)) {
        _voiceChannelMembers.insert(channelId, {});
        _voiceChannelOrder.append(channelId);
    }
    QList<VoiceMemberRecord> &members = _voiceChannelMembers[channelId];
    // Adding a name that is already there leaves the list as it is and emits nothing, so joining
    // the same channel again doesn't list the user twice.
    for (const VoiceMemberRecord &member : members)
        if (member.name == name)
            return;
    members.append(VoiceMemberRecord{name, avatarFor(name), false, false});
    emit changed();
}

void CommunityScreenState::_removeMemberFromChannel(const QString &channelId, const QString &name)
{
    auto it = _voiceChannelMembers.find(channelId);
    // An unknown channel ends here without a signal. For a known one changed() is emitted even if
    // no record matched, and the emptied list keeps its key and its place in the order.
    if (it == _voiceChannelMembers.end())
        return;
    it->removeIf([&](const VoiceMemberRecord &member) { return member.name == name; });
    emit changed();
}

QVariantMap CommunityScreenState::shownChannel() const
{
    // An empty map stands for both cases: no channel selected, and a selected id that no longer
    // resolves to a channel.
    if (!_selectedChannelId)
        return {};
    const ChannelPtr channel = findSelectedChannel(*_selectedChannelId);
    if (!channel)
        return {};
    return {{u"id"_s, channel->id}, {u"name"_s, channel->name},
            {u"icon"_s, channel->icon}, {u"type"_s, channel->type}};
}

int CommunityScreenState::shownMemberCount() const
{
    // Counts the stored members only. The fixed rows that participants() appends are not included.
    return _selectedChannelId ? int(_getActiveChannelMembers(*_selectedChannelId).size()) : 0;
}

QString CommunityScreenState::channelHeaderText() const
{
    // With three members and one active stream this gives "3 kişi bağlı, 1 video". The video part
    // is left out entirely when there are no streams.
    QString text = QString::number(shownMemberCount()) + u" kişi bağlı"_s;
    if (!_activeVideoStreams.isEmpty())
        text += u", "_s + QString::number(_activeVideoStreams.size()) + u" video"_s;
    return text;
}

bool CommunityScreenState::userInShownChannel() const
{
    if (!_selectedChannelId)
        return false;
    // Membership is decided by comparing names, so this must use the same displayName() under
    // which the join added the user.
    const QString name = displayName();
    const QList<VoiceMemberRecord> members = _getActiveChannelMembers(*_selectedChannelId);
    return std::any_of(members.cbegin(), members.cend(), [&](const VoiceMemberRecord &m) { return m.name == name; });
}

bool CommunityScreenState::isAudioMuted() const
{
    return _voiceChannelService.isAudioMuted();
}

QVariantList CommunityScreenState::participants() const
{
    // Stored members of the selected channel come first, then the four fixed rows, which are added
    // even when no channel is selected. Two stored members therefore give six entries.
    QVariantList entries;
    const QString me = displayName();
    if (_selectedChannelId)
        for (const VoiceMemberRecord &member : _getActiveChannelMembers(*_selectedChannelId)) {
            // The replacement name is also the key for the speaking lookup, while the avatar is
            // made from the original name. A nameless member shows as "Unknown" with the letter
            // "U".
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
        // The decoded name has to match the key in _speakingUsers exactly. A missing key counts as
        // not speaking.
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

QVariantList CommunityScreenState::streamerTiles() const
{
    QVariantList tiles;
    for (const QVariant &entry : _streamers->entries()) {
        QVariantMap tile = entry.toMap();
        // The flag goes into a copy of the entry, so the list held by _streamers stays unchanged.
        // It is worked out anew on each call from _watchedStreamIds.
        tile.insert(u"watched"_s, _watchedStreamIds.contains(tile.value(u"id"_s).toString()));
        tiles.append(tile);
    }
    return tiles;
}

QVariantList CommunityScreenState::watchedStreamers() const
{
    QVariantList tiles;
    // The result keeps the order of the streamer list. A watched id whose streamer is not in that
    // list yields no tile.
    for (const QVariant &entry : _streamers->entries())
        if (_watchedStreamIds.contains(entry.toMap().value(u"id"_s).toString()))
            tiles.append(entry);
    return tiles;
}

void CommunityScreenState::joinShownChannel()
{
    if (!_selectedChannelId)
        return;
    // The returned task isn't awaited: QCoro runs the coroutine up to its first suspension and it
    // then finishes on its own. Failures are handled inside it.
    if (const ChannelPtr channel = findSelectedChannel(*_selectedChannelId))
        _joinVoiceChannel(channel);
}

void CommunityScreenState::leaveShownChannel()
{
    if (!_selectedChannelId)
        return;
    if (const ChannelPtr channel = findSelectedChannel(*_selectedChannelId))
        _leaveVoiceChannel(channel->id, channel->name, channel);
}

void CommunityScreenState::leaveConnectedChannel()
{
    if (!_connectedVoiceChannelId)
        return;
    // This leaves the connected channel, which need not be the one shown. The id is passed by
    // value, so it stays usable after the coroutine resets _connectedVoiceChannelId.
    _leaveVoiceChannel(*_connectedVoiceChannelId, _connectedVoiceChannelName.value_or(QString()));
}

void CommunityScreenState::toggleMute()
{
    // The lambda captures nothing and takes the service as a parameter, because parameters are
    // kept in the coroutine frame while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<VoiceChannelService> voice) -> QCoro::Task<> {
        try {
            if (voice)
                co_await voice->toggleAudioMute();
        } catch (...) {
            core::log(u"❌ Mikrofon sessize alınamadı: "_s + failureText(std::current_exception()));
        }
    }(&_voiceChannelService);
}

QCoro::Task<> CommunityScreenState::_joinVoiceChannel(ChannelPtr channel)
{
    // One join at a time: a second one (the button and a double tap) would open a second capture.
    if (_isJoining)
        co_return;
    // Set before the first suspension, so a second call sees it at once. While the screen lives,
    // each way out has to clear it again or no later join would start.
    _isJoining = true;
    QPointer<CommunityScreenState> self(this);
    QPointer<VoiceChannelService> voice(&_voiceChannelService);
    // Read once, so that the steps before and after the wait add and remove the same name.
    const QString name = displayName();
    std::exception_ptr failure;
    try {
        // Moving to another channel takes the user off the old list first. The connected id keeps
        // its old value until the join succeeds, and rejoining the same channel skips this step.
        if (_connectedVoiceChannelId && *_connectedVoiceChannelId != channel->id) {
            _removeMemberFromChannel(*_connectedVoiceChannelId, name);
            core::log(u"🔄 Önceki kanaldan çıkıldı: "_s + _connectedVoiceChannelName.value_or(QString()));
        }
        co_await voice->joinChannel(channel->id, channel->name, _selectedServerName());
        // The screen may have been destroyed during the wait, so self is checked before any member
        // is touched.
        if (!self)
            co_return;
        // Cleared before the state check below, so that the early return there doesn't block later
        // joins.
        _isJoining = false;
        // A leave while the join was under way won: the service is not in this channel.
        if (!voice || voice->channelState() != VoiceChannelState::connected)
            co_return;
        _activateAudioForChannel();
        // The id is set before the simulation starts, because the timer cancels itself on a tick
        // that finds no connected channel.
        _connectedVoiceChannelId = channel->id;
        _connectedVoiceChannelName = channel->name;
        emit changed();
        _startVoiceActivitySimulation();
        _addMemberToChannel(channel->id, name);
        // Taken after the member was added, so the counter includes the user: joining an empty
        // channel sets it to 1.
        _channelCounters[channel->id] = int(_getActiveChannelMembers(channel->id).size());
        emit changed();
        snack(channel->name + u" kanalına katıldınız"_s, u"green"_s);
        co_return;
    } catch (...) {
        // C++ doesn't allow co_await inside a catch handler. The exception is stored here and the
        // cleanup, which has to wait for the service, runs after the block.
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
    emit changed();
    // Shown before the wait below, so the user hears of the failure without waiting for the
    // service to leave.
    snack(withCaptureFailureReason(u"Kanala katılırken hata oluştu"_s, captureFailureReason(failure)), u"red"_s);
    try {
        if (voice)
            co_await voice->leaveChannel();
    } catch (...) {
        core::log(u"❌ Error leaving voice channel: "_s + failureText(std::current_exception()));
    }
}

QCoro::Task<> CommunityScreenState::_leaveVoiceChannel(QString channelId, QString channelName, ChannelPtr record)
{
    // Both pointers are guarded because the screen and the service can each disappear during the
    // wait. The arguments are taken by value for the same reason.
    QPointer<CommunityScreenState> self(this);
    QPointer<VoiceChannelService> voice(&_voiceChannelService);
    try {
        _removeMemberFromChannel(channelId, displayName());
        // The local state is cleared before the service is asked, so the view shows the channel as
        // left at once. It stays cleared if leaveChannel throws; that error is only logged.
        _connectedVoiceChannelId.reset();
        _connectedVoiceChannelName.reset();
        _channelCounters[channelId] = int(_getActiveChannelMembers(channelId).size());
        // Only leaveShownChannel passes a record here. leaveConnectedChannel passes none, and then
        // no isActive flag is touched.
        if (record)
            record->isActive = false;
        emit changed();
        if (voice)
            co_await voice->leaveChannel();
        core::log(u"🚪 Voice channel left: "_s + channelName);
        if (self)
            snack(channelName + u" kanalından ayrıldınız"_s, u"orange"_s);
    } catch (...) {
        core::log(u"❌ Error leaving voice channel: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::_activateAudioForChannel()
{
    core::log(u"🎤 Activating audio settings for voice channel..."_s);
    core::log(u"Klavye dinleyicileri ayarlandı - Push-to-talk tuşu: Space"_s);
}

void CommunityScreenState::_startVoiceActivitySimulation()
{
    // The previous timer is cancelled first, so a repeated join doesn't leave two timers ticking.
    if (_voiceActivityTimer)
        _voiceActivityTimer->cancel();
    _voiceActivityTimer = core::scheduler().periodic(simulationIntervalMs, this, [this](core::Timer &timer) {
        // Leaving resets the id without stopping the timer, so the next tick ends the simulation
        // here.
        if (!_connectedVoiceChannelId) {
            timer.cancel();
            return;
        }
        _simulateVoiceActivity();
    });
}

void CommunityScreenState::stopSimulation()
{
    // Works without a running timer too, so it may be called repeatedly.
    if (_voiceActivityTimer)
        _voiceActivityTimer->cancel();
    _voiceActivityTimer.reset();
}

void CommunityScreenState::_simulateVoiceActivity()
{
    // The map is rebuilt on each tick and only the user's own name can be put back. Holding the
    // key over three ticks sets the entry three times; after the release the next tick leaves the
    // map empty.
    _speakingUsers.clear();
    if (_isPushToTalkActive || _isPushToTalkKeyDown) {
        const QString name = displayName();
        _speakingUsers.insert(name, true);
        core::log(u"🎤 "_s + name + u" konuşuyor"_s);
    }
    emit changed();
}

void CommunityScreenState::_handlePushToTalkStart()
{
    if (!_connectedVoiceChannelId || !_voiceChannelService.pushToTalkEnabled())
        return;
    _voiceChannelService.handlePushToTalk(true);
    // _handlePushToTalkEnd relies on this flag to recognise a press that still has to be ended.
    _isPushToTalkActive = true;
    _speakingUsers.insert(displayName(), true);
    emit changed();
    core::log(u"🎤 Mikrofon etkinleştirildi (Push-to-talk) - Konuşma başladı"_s);
}

void CommunityScreenState::_handlePushToTalkEnd()
{
    const bool applies = _connectedVoiceChannelId && _voiceChannelService.pushToTalkEnabled();
    // Speaking that was started always ends with the release, even when the mode was switched
    // off or the channel left meanwhile.
    if (!applies && !_isPushToTalkActive)
        return;
    _voiceChannelService.handlePushToTalk(false);
    _isPushToTalkActive = false;
    // Written at once, so the tile stops showing speech without waiting for the next simulation
    // tick.
    _speakingUsers.insert(displayName(), false);
    emit changed();
    core::log(u"🔇 Mikrofon kapatıldı (Push-to-talk) - Konuşma bitti"_s);
}

void CommunityScreenState::toggleCommunityPanel()
{
    _showCommunityPanel = !_showCommunityPanel;
    emit changed();
}

void CommunityScreenState::closeCommunityPanel()
{
    _showCommunityPanel = false;
    emit changed();
}

void CommunityScreenState::toggleStreamWatching(const QString &streamerId)
{
    // This is the state after the toggle: true when the id wasn't in the set yet. It picks both
    // the set operation and the message below.
    const bool watched = !_watchedStreamIds.contains(streamerId);
    if (watched)
        _watchedStreamIds.insert(streamerId);
    else
        _watchedStreamIds.remove(streamerId);
    emit changed();
    // The list is searched only for the name in the message. If no entry has this id, the toggle
    // still holds and no message appears.
    for (const QVariant &entry : _streamers->entries()) {
        const QVariantMap streamer = entry.toMap();
        if (streamer.value(u"id"_s).toString() != streamerId)
            continue;
        const QString name = streamer.value(u"name"_s).toString();
        if (watched)
            snack(name + u" yayınını izlemeye başladınız"_s, u"green"_s, 2000);
        else
            snack(name + u" yayınını izlemeyi bıraktınız"_s, u"orange"_s, 2000);
        return;
    }
}

void CommunityScreenState::openBulkWatchingWindow()
{
    // This fallback remains when no server or channel is selected, the channel isn't found, or its
    // name is empty.
    QString channelName = u"Bilinmeyen Kanal"_s;
    if (_selectedServerId && _selectedChannelId) {
        if (const ChannelPtr channel = findSelectedChannel(*_selectedChannelId))
            if (!channel->name.isEmpty())
                channelName = channel->name;
    }
    // The new screen receives the streamers object itself, not a copy of its entries.
    core::Navigator::instance().push(core::Screen::type(
        u"BulkWatchingScreen"_s,
        {{u"streamers"_s, QVariant::fromValue<QObject *>(_streamers)},
         {u"channelName"_s, channelName}}));
}
