/*
 * Runs the voice side of the community screen: joining and leaving a voice channel, push-to-talk
 * on the space key, muting, and the lists of participants and streamers. Who is in which channel
 * is kept in the shared selection, while the connection and the microphone belong to the voice
 * service; methods here change one or both and then call notifyChanged(). sync() rebuilds the
 * three list models from that state. Joining and leaving are coroutines, so after an await they
 * check guarded pointers before touching members. A repeating timer refreshes the speaking marks
 * while a channel is joined.
 */
#include "screens/community/community_voice.h"

#include <QtGlobal>

#include "core/record_list_model.h"
#include "screens/community/community_selection.h"

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "core/turkish_text.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "services/capture_failure_reason.h"

using namespace Qt::StringLiterals;

namespace {

// A fixed tile that participantRows() adds after the real members. The texts are plain UTF-8
// literals and have to be read with fromUtf8().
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

// The first character in upper case, so "deniz" gives "D"; a blank name gives "U".
QString avatarFor(const QString &name)
{
    return name.isEmpty() ? u"U"_s : core::firstCharacter(name).toUpper();
}

} // namespace

// The selection, the voice service and the navigator are used but not owned. The models and the
// streamer list are created with this object as parent.
CommunityVoice::CommunityVoice(CommunitySelection &selection, VoiceChannelControl &voiceChannel,
                               core::Navigator &navigator, QObject *parent)
    : QObject(parent), m_selection(selection), m_voiceChannel(&voiceChannel), m_navigator(navigator),
      m_participants(new RecordListModel(
          {u"name"_s, u"shortName"_s, u"isMuted"_s, u"isSpeaking"_s, u"hasCamera"_s, u"isScreenSharing"_s, u"avatar"_s},
          u"name"_s, this)),
      m_streamers(new RecordListModel({u"id"_s, u"name"_s, u"avatar"_s, u"hasCamera"_s, u"watched"_s}, u"id"_s, this)),
      m_watchedStreamers(new RecordListModel({u"id"_s, u"name"_s, u"isMuted"_s}, u"id"_s, this)),
      m_streamerList(new StreamerList(this))
{
    // The mute button's icon and the user's own tile follow the microphone at once.
    connect(&voiceChannel, &VoiceChannelControl::audioMuteStream, this, [this] { m_selection.notifyChanged(); });
    // A left community's channels: no streamers either.
    connect(&m_selection, &CommunitySelection::voiceChannelsForgotten, this, [this] {
        // The ids go together with the list: one left behind would mark a streamer as watched if a
        // later list held the same id.
        m_watchedStreamIds.clear();
        m_streamerList->clear();
    });
}

CommunityVoice::~CommunityVoice()
{
    // The timer's callback works on this object's members, so the timer is stopped before they go.
    if (m_voiceActivityTimer)
        m_voiceActivityTimer->cancel();
    // A key held while the screen goes (another area) must not leave the channel's microphone on.
    if (m_isPushToTalkActive && m_voiceChannel)
        m_voiceChannel->handlePushToTalk(false);
}

void CommunityVoice::sync()
{
    // The models hold copies, so all three are refilled before the notifier runs and a reader
    // finds them in step with each other.
    m_participants->setRecords(participantRows());
    m_streamers->setRecords(streamerTiles());
    m_watchedStreamers->setRecords(watchedStreamerRows());
    m_notifier.notifyChanged();
}

void CommunityVoice::setStreamers(const QVariantList &streamers)
{
    m_streamerList->setEntries(streamers);
    m_selection.notifyChanged();
}

bool CommunityVoice::isConnected() const
{
    // The selection's record decides this, not the service's state, so a first join that is still
    // under way does not count as connected.
    return m_selection.joinedVoiceChannelId().has_value();
}

std::optional<QString> CommunityVoice::connectedVoiceChannelId() const
{
    return m_selection.joinedVoiceChannelId();
}

QString CommunityVoice::connectedVoiceChannelNameText() const
{
    return m_selection.joinedVoiceChannelName().value_or(QString());
}

void CommunityVoice::restoreJoinedChannel()
{
    // The service may still be in a channel from before this object was created. A connection
    // being set up counts too; in other states there is nothing to restore.
    const VoiceChannelState state = m_voiceChannel->channelState();
    if (state != VoiceChannelState::connecting && state != VoiceChannelState::connected)
        return;
    const QVariant id = m_voiceChannel->currentChannelId();
    if (!id.isValid() || id.isNull())
        return;
    const QString channelId = id.toString();
    const QString channelName = m_voiceChannel->currentChannelName().toString();
    // The joined channel is recorded first, because the simulation timer stops itself when it
    // finds none.
    m_selection.setJoinedVoiceChannel(channelId, channelName);
    _addMemberToChannel(channelId, m_selection.displayName());
    // Counted after this person was added, so a channel with nobody else in it gets 1. Adding a
    // name that is already there changes nothing, so the count stays right.
    m_selection.setCounter(channelId, int(_getActiveChannelMembers(channelId).size()));
    _startVoiceActivitySimulation();
    core::log(u"🔄 Sesli kanal geri yüklendi: "_s + channelName);
}

double CommunityVoice::panelWidth(double windowWidth)
{
    // Three tenths of the window, kept between 280 and 400: a width of 800 gives 240 and so 280,
    // 1200 gives 360, and 1600 gives 480 and so 400.
    return std::clamp(windowWidth * 0.3, 280.0, 400.0);
}

// Returns true when the key was used up here. m_isPushToTalkKeyDown pairs each release with a
// press that was accepted, so a space typed into a text field neither starts nor ends talking.
bool CommunityVoice::_handleKeyEvent(int key, bool pressed, bool autoRepeat, bool textInputFocused)
{
    if (key != Qt::Key_Space)
        return false;
    if (pressed) {
        // Typing a blank is not talking.
        if (textInputFocused)
            return false;
        // Auto-repeat (on X11 a release-press pair) is not a new press.
        if (autoRepeat || m_isPushToTalkKeyDown)
            return true;
        m_isPushToTalkKeyDown = true;
        _handlePushToTalkStart();
        return true;
    }
    // A repeat's release is not the finger leaving the key, so the key stays marked as down and
    // talking goes on.
    if (autoRepeat)
        return !textInputFocused;
    // The press was never accepted, for example because it was typed into a text field, so there
    // is nothing to end.
    if (!m_isPushToTalkKeyDown)
        return false;
    m_isPushToTalkKeyDown = false;
    _handlePushToTalkEnd();
    // Talking ends even if a text field took the focus while the key was held, but the release is
    // then reported as unused.
    return !textInputFocused;
}

QList<VoiceMemberRecord> CommunityVoice::_getActiveChannelMembers(const QString &channelId) const
{
    // value() gives an empty list for an unknown channel and does not insert it, so callers can
    // count the result without a check.
    return m_selection._voiceChannelMembers().value(channelId);
}

void CommunityVoice::_addMemberToChannel(const QString &channelId, const QString &name)
{
    // The selection refuses a name that is already in the channel; nothing changed then, so no one
    // is told.
    if (m_selection.addVoiceMember(channelId, name, avatarFor(name)))
        m_selection.notifyChanged();
}

void CommunityVoice::_removeMemberFromChannel(const QString &channelId, const QString &name)
{
    m_selection.removeVoiceMember(channelId, name);
    m_selection.notifyChanged();
}

int CommunityVoice::shownMemberCount() const
{
    const std::optional<QString> shown = m_selection.shownChannelId();
    return shown ? int(_getActiveChannelMembers(*shown).size()) : 0;
}

QString CommunityVoice::channelHeaderText() const
{
    QString text = QString::number(shownMemberCount()) + u" kişi bağlı"_s;
    // The video part appears only when there is some: 3 members and 2 streams read "3 kişi bağlı,
    // 2 video", and without streams "3 kişi bağlı".
    if (!m_activeVideoStreams.isEmpty())
        text += u", "_s + QString::number(m_activeVideoStreams.size()) + u" video"_s;
    return text;
}

bool CommunityVoice::userInShownChannel() const
{
    const std::optional<QString> shown = m_selection.shownChannelId();
    if (!shown)
        return false;
    const QString name = m_selection.displayName();
    const QList<VoiceMemberRecord> members = _getActiveChannelMembers(*shown);
    // Members are told apart by name alone, so this must compare the same display name that was
    // used when joining.
    return std::any_of(members.cbegin(), members.cend(), [&](const VoiceMemberRecord &m) { return m.name == name; });
}

bool CommunityVoice::isAudioMuted() const
{
    return m_voiceChannel->isAudioMuted();
}

// The shown channel's members come first, in joining order, then the fixed tiles, which are there
// even when no channel is shown.
QVariantList CommunityVoice::participantRows() const
{
    QVariantList entries;
    const QString me = m_selection.displayName();
    if (const std::optional<QString> shown = m_selection.shownChannelId())
        for (const VoiceMemberRecord &member : _getActiveChannelMembers(*shown)) {
            // This fallback also serves as the key into the speaking map below, while the avatar
            // is made from the original name.
            const QString name = member.name.isEmpty() ? u"Unknown"_s : member.name;
            // The user's own tile shows the microphone as it is: muted through the mute button.
            const bool muted = member.isMuted || (name == me && m_voiceChannel->isAudioMuted());
            entries.append(QVariantMap{{u"name"_s, name},
                                       {u"shortName"_s, name.split(QLatin1Char(' ')).first()},
                                       {u"isMuted"_s, muted},
                                       {u"isSpeaking"_s, m_speakingUsers.value(name, false)},
                                       {u"hasCamera"_s, false},
                                       {u"isScreenSharing"_s, false},
                                       {u"avatar"_s, avatarFor(member.name)}});
        }
    for (const DemoParticipant &demo : demoParticipants) {
        const QString name = QString::fromUtf8(demo.name);
        // A tile marked as not speaking stays silent whatever the map says; a name missing from
        // the map counts as silent too.
        entries.append(QVariantMap{{u"name"_s, name},
                                   {u"shortName"_s, name.split(QLatin1Char(' ')).first()},
                                   {u"isMuted"_s, demo.isMuted},
                                   {u"isSpeaking"_s, demo.speaks && m_speakingUsers.value(name, false)},
                                   {u"hasCamera"_s, demo.hasCamera},
                                   {u"isScreenSharing"_s, demo.isScreenSharing},
                                   {u"avatar"_s, QString::fromUtf8(demo.avatar)}});
    }
    return entries;
}

QVariantList CommunityVoice::streamerTiles() const
{
    QVariantList tiles;
    for (const QVariant &entry : m_streamerList->entries()) {
        QVariantMap tile = entry.toMap();
        // The mark is put on a copy of the entry, so the streamer list itself knows nothing of who
        // is watched.
        tile.insert(u"watched"_s, m_watchedStreamIds.contains(tile.value(u"id"_s).toString()));
        tiles.append(tile);
    }
    return tiles;
}

QVariantList CommunityVoice::watchedStreamerRows() const
{
    QVariantList tiles;
    // Goes through the list rather than the ids, which keeps the list's order and skips a watched
    // id whose streamer is no longer in it.
    for (const QVariant &entry : m_streamerList->entries())
        if (m_watchedStreamIds.contains(entry.toMap().value(u"id"_s).toString()))
            tiles.append(entry);
    return tiles;
}

void CommunityVoice::joinShownChannel()
{
    if (const ChannelPtr channel = m_selection.shownChannel())
        _joinVoiceChannel(channel);
}

void CommunityVoice::leaveShownChannel()
{
    // The record is passed along so that its active mark is cleared as well;
    // leaveConnectedChannel() has only the id and the name to give.
    if (const ChannelPtr channel = m_selection.shownChannel())
        _leaveVoiceChannel(channel->id, channel->name, channel);
}

void CommunityVoice::leaveConnectedChannel()
{
    const std::optional<QString> joined = m_selection.joinedVoiceChannelId();
    if (!joined)
        return;
    _leaveVoiceChannel(*joined, m_selection.joinedVoiceChannelName().value_or(QString()));
}

void CommunityVoice::toggleMute()
{
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the lambda object at the end of this statement, before
    // the await is over.
    [](QPointer<VoiceChannelControl> voice) -> QCoro::Task<> {
        try {
            if (voice)
                co_await voice->toggleAudioMute();
        } catch (...) {
            core::log(u"❌ Mikrofon sessize alınamadı: "_s + failureText(std::current_exception()));
        }
    }(m_voiceChannel);
}

void CommunityVoice::setJoiningChannelId(const QString &id)
{
    // Blank means that no join is under way. The signal is sent only on a real change.
    if (m_joiningChannelId == id)
        return;
    m_joiningChannelId = id;
    emit joiningChannelIdChanged();
}

QCoro::Task<> CommunityVoice::_joinVoiceChannel(ChannelPtr channel)
{
    // One join at a time: a second one (the button and a double tap) would open a second capture.
    if (!m_joiningChannelId.isEmpty())
        co_return;
    // Set before the first await, so a second call made while this one is suspended stops at the
    // check above.
    setJoiningChannelId(channel->id);
    // Either object can be destroyed during an await, so both pointers are checked afterwards
    // before they are used.
    QPointer<CommunityVoice> self(this);
    QPointer<VoiceChannelControl> voice(m_voiceChannel);
    const QString name = m_selection.displayName();
    // C++ does not allow co_await inside a catch block, so the exception is kept here and the
    // clean-up that has to wait runs after the try.
    std::exception_ptr failure;
    try {
        if (const std::optional<QString> previous = m_selection.joinedVoiceChannelId();
            previous && *previous != channel->id) {
            // The person leaves the old channel's list before the new join starts, so they are not
            // shown in two channels. The selection still holds the old channel's name at this
            // point, which the log line uses.
            _removeMemberFromChannel(*previous, name);
            core::log(u"🔄 Önceki kanaldan çıkıldı: "_s + m_selection.joinedVoiceChannelName().value_or(QString()));
        }
        co_await voice->joinChannel(channel->id, channel->name, m_selection.selectedCommunityName());
        if (!self)
            co_return;
        // Cleared before the state check, so a join that was overtaken by a leave also makes room
        // for the next one.
        setJoiningChannelId({});
        // A leave while the join was under way won: the service is not in this channel.
        if (!voice || voice->channelState() != VoiceChannelState::connected)
            co_return;
        _activateAudioForChannel();
        // Recorded before the timer starts, as the timer's callback cancels itself when no channel
        // is joined.
        m_selection.setJoinedVoiceChannel(channel->id, channel->name);
        m_selection.notifyChanged();
        _startVoiceActivitySimulation();
        _addMemberToChannel(channel->id, name);
        // Counted after the person was added: with two others inside, this gives 3. Adding has
        // already notified once, before the counter was set, so the parts are told again.
        m_selection.setCounter(channel->id, int(_getActiveChannelMembers(channel->id).size()));
        m_selection.notifyChanged();
        m_selection.snack(channel->name + u" kanalına katıldınız"_s, u"green"_s);
        co_return;
    } catch (...) {
        failure = std::current_exception();
        core::log(u"❌ Kanala katılırken hata: "_s + failureText(failure));
    }
    // Reached only after an exception, since the successful path returns inside the try. Without
    // this object there is no selection to tidy through.
    if (!failure || !self)
        co_return;
    setJoiningChannelId({});
    // Nothing of the failed join stays: no channel shown as joined, no capture left open.
    if (const std::optional<QString> joined = m_selection.joinedVoiceChannelId())
        _removeMemberFromChannel(*joined, name);
    // The joined channel may be the previous one, whose member was removed before the attempt; it
    // is cleared too, so the screen shows no channel after a failure.
    m_selection.clearJoinedVoiceChannel();
    stopSimulation();
    m_selection.notifyChanged();
    m_selection.snack(withCaptureFailureReason(u"Kanala katılırken hata oluştu"_s, captureFailureReason(failure)),
                      u"red"_s);
    // The person has already been told why the join failed, so trouble while closing the
    // connection is only logged.
    try {
        if (voice)
            co_await voice->leaveChannel();
    } catch (...) {
        core::log(u"❌ Error leaving voice channel: "_s + failureText(std::current_exception()));
    }
}

// The id, name and record are taken by value: the coroutine goes on after its caller has returned,
// and references could be dangling by then.
QCoro::Task<> CommunityVoice::_leaveVoiceChannel(QString channelId, QString channelName, ChannelPtr record)
{
    QPointer<CommunityVoice> self(this);
    QPointer<VoiceChannelControl> voice(m_voiceChannel);
    try {
        // The selection is brought up to date before the service is awaited, so the screen shows
        // the leave at once. It also lets a pending join see that it was overtaken.
        _removeMemberFromChannel(channelId, m_selection.displayName());
        m_selection.clearJoinedVoiceChannel();
        // Counted after the removal, so it drops to 0 when this person was the last one.
        m_selection.setCounter(channelId, int(_getActiveChannelMembers(channelId).size()));
        if (record)
            record->isActive = false;
        m_selection.notifyChanged();
        if (voice)
            co_await voice->leaveChannel();
        core::log(u"🚪 Voice channel left: "_s + channelName);
        // The log line above uses only the coroutine's own copies; the selection is reached
        // through this object and so needs the check.
        if (self)
            m_selection.snack(channelName + u" kanalından ayrıldınız"_s, u"orange"_s);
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
    // Restoring and joining can both start the timer; the old one is cancelled so that two never
    // tick side by side.
    if (m_voiceActivityTimer)
        m_voiceActivityTimer->cancel();
    m_voiceActivityTimer = core::scheduler().periodic(simulationIntervalMs, this, [this](core::Timer &timer) {
        // Leaving a channel does not stop the timer itself; the next tick notices that none is
        // joined and ends it.
        if (!m_selection.joinedVoiceChannelId()) {
            timer.cancel();
            return;
        }
        _simulateVoiceActivity();
    });
}

void CommunityVoice::stopSimulation()
{
    if (m_voiceActivityTimer)
        m_voiceActivityTimer->cancel();
    // Dropping the handle after cancelling makes a second call harmless.
    m_voiceActivityTimer.reset();
}

void CommunityVoice::_simulateVoiceActivity()
{
    // The marks are rebuilt from nothing at each tick, so a person who stopped speaking disappears
    // without having to be removed.
    m_speakingUsers.clear();
    if (m_isPushToTalkActive || m_isPushToTalkKeyDown) {
        const QString name = m_selection.displayName();
        m_speakingUsers.insert(name, true);
        core::log(u"🎤 "_s + name + u" konuşuyor"_s);
    }
    m_selection.notifyChanged();
}

void CommunityVoice::_handlePushToTalkStart()
{
    // Without a joined channel or with the mode off, the microphone is left alone and
    // m_isPushToTalkActive stays false.
    if (!m_selection.joinedVoiceChannelId() || !m_voiceChannel->pushToTalkEnabled())
        return;
    m_voiceChannel->handlePushToTalk(true);
    m_isPushToTalkActive = true;
    // Marked here as well, so the tile lights up with the key press and does not wait for the next
    // tick.
    m_speakingUsers.insert(m_selection.displayName(), true);
    m_selection.notifyChanged();
    core::log(u"🎤 Mikrofon etkinleştirildi (Push-to-talk) - Konuşma başladı"_s);
}

void CommunityVoice::_handlePushToTalkEnd()
{
    const bool applies = m_selection.joinedVoiceChannelId() && m_voiceChannel->pushToTalkEnabled();
    // Speaking that was started always ends with the release, even when the mode was switched
    // off or the channel left meanwhile.
    if (!applies && !m_isPushToTalkActive)
        return;
    // Also sent when talking was never started but the conditions hold now, such as a key pressed
    // before the channel was joined and released after.
    m_voiceChannel->handlePushToTalk(false);
    m_isPushToTalkActive = false;
    m_speakingUsers.insert(m_selection.displayName(), false);
    m_selection.notifyChanged();
    core::log(u"🔇 Mikrofon kapatıldı (Push-to-talk) - Konuşma bitti"_s);
}

void CommunityVoice::toggleCommunityPanel()
{
    m_showCommunityPanel = !m_showCommunityPanel;
    m_selection.notifyChanged();
}

void CommunityVoice::closeCommunityPanel()
{
    // Closing a panel that is already closed is allowed and still notifies.
    m_showCommunityPanel = false;
    m_selection.notifyChanged();
}

void CommunityVoice::toggleStreamWatching(const QString &streamerId)
{
    // Worked out before the set is changed, so it holds the new state and also picks the notice
    // below.
    const bool watched = !m_watchedStreamIds.contains(streamerId);
    if (watched)
        m_watchedStreamIds.insert(streamerId);
    else
        m_watchedStreamIds.remove(streamerId);
    m_selection.notifyChanged();
    // The list is searched only for the name in the notice. An id that is not in it still changes
    // the set, but no notice appears.
    for (const QVariant &entry : m_streamerList->entries()) {
        const QVariantMap streamer = entry.toMap();
        if (streamer.value(u"id"_s).toString() != streamerId)
            continue;
        const QString name = streamer.value(u"name"_s).toString();
        if (watched)
            m_selection.snack(name + u" yayınını izlemeye başladınız"_s, u"green"_s, 2000);
        else
            m_selection.snack(name + u" yayınını izlemeyi bıraktınız"_s, u"orange"_s, 2000);
        // One notice is enough, so the search ends at the first entry with this id.
        return;
    }
}

void CommunityVoice::openBulkWatchingWindow()
{
    // Shown when no community is selected, no channel is shown or the channel's name is blank.
    QString channelName = u"Bilinmeyen Kanal"_s;
    if (m_selection.selectedCommunityId()) {
        if (const ChannelPtr channel = m_selection.shownChannel())
            if (!channel->name.isEmpty())
                channelName = channel->name;
    }
    // The window gets the streamer list object itself and not a copy, so it reads the same entries
    // as this view. The list stays owned here and must outlive the window's use of it.
    m_navigator.push(core::Screen::type(
        u"BulkWatchingScreen"_s,
        {{u"streamers"_s, QVariant::fromValue<QObject *>(m_streamerList)}, {u"channelName"_s, channelName}}));
}
