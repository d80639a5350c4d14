// The channel column: taps on channels, the community menu, adding, deleting and reordering
// channels, and the pages the column opens.
#include "community_screen.h"

#include <QGuiApplication>
#include <QStyleHints>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

using namespace Qt::StringLiterals;

// Turns presses and menu choices in the channel column into changes of the selected community's
// channel list. A press waits out the double-click interval, then selects the channel, or joins a
// voice channel when a second press arrives in time. Adding and deleting run as coroutines that
// wait for a dialog and then apply the answer to the shared record, so they hold a QPointer to
// notice that the screen has gone. The edits are made in memory and announced by changed(). Typed
// names are normalised before they are stored.
QString CommunityScreenState::channelNameFromInput(const QString &typed)
{
    // Unicode's own lower case (not Turkish: "I" becomes "i"), one hyphen per blank.
    QString name = typed.toLower();
    // Only the ordinary space is matched, and each one separately: "Oyun  Alani" with two spaces
    // becomes "oyun--alani", while a tab stays as it is.
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

// Turns a drop position into the index at which to insert once the row has been taken out.
// oldIndex must be an existing row; newIndex may equal count, which means below the last row.
// Other values give -1, and so does an empty list.
int CommunityScreenState::dropTarget(int oldIndex, int newIndex, int count)
{
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count)
        return -1;
    // Taking out a row above the drop position moves the later rows up by one. With 4 channels,
    // row 0 dropped at 3 gives 2, while row 3 dropped at 1 stays 1.
    if (oldIndex < newIndex)
        --newIndex;
    return std::min(newIndex, count - 1);
}

// Delays the single tap so that a double tap can replace it. The first press starts a timer; a
// second press on the same channel cancels it, so the single-tap action does not run for that
// pair.
void CommunityScreenState::channelPressed(const QString &channelId)
{
    if (_pendingTap && _pendingTap->isActive() && _pendingTapChannelId == channelId) {
        _pendingTap->cancel();
        _pendingTap.reset();
        _onChannelDoubleTap(channelId);
        return;
    }
    if (_pendingTap && _pendingTap->isActive()) {
        // A press elsewhere: the earlier one was a single tap after all.
        _pendingTap->cancel();
        _pendingTap.reset();
        // Must run before the assignment below, while _pendingTapChannelId still holds the earlier
        // channel.
        _onChannelTap(_pendingTapChannelId);
    }
    _pendingTapChannelId = channelId;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // The id is captured by value because the caller's string may be gone when the timer fires.
    _pendingTap = core::scheduler().singleShot(interval, this, [this, channelId] {
        _pendingTap.reset();
        _onChannelTap(channelId);
    });
}

// Selects the id before looking the channel up, so an id that is not found is selected as well. A
// text channel also counts its taps: a third tap moves the counter from 2 to 3 although the
// selection stays the same.
void CommunityScreenState::_onChannelTap(const QString &channelId)
{
    _selectedChannelId = channelId;
    const ChannelPtr channel = findSelectedChannel(channelId);
    if (channel && channel->type == QLatin1String("text"))
        _channelCounters[channelId] = _channelCounters.value(channelId, 0) + 1;
    emit changed();
}

// The first press of the pair was cancelled, so a double tap on a text channel changes neither the
// selection nor the counter.
void CommunityScreenState::_onChannelDoubleTap(const QString &channelId)
{
    const ChannelPtr channel = findSelectedChannel(channelId);
    if (channel && channel->type == QLatin1String("voice"))
        _joinVoiceChannel(channel);
}

void CommunityScreenState::showServerMenu()
{
    _showServerMenu();
}

QCoro::Task<> CommunityScreenState::_showServerMenu()
{
    QPointer<CommunityScreenState> self(this);
    try {
        const QVariant choice = co_await core::OverlayHost::instance().showBottomSheet(
            core::Screen::type(u"ServerMenuSheet"_s, screenArgs()));
        // The screen can be destroyed while the sheet is open, and no member may be touched after
        // that.
        if (!self)
            co_return;
        const QString value = choice.toString();
        if (value == QLatin1String("settings"))
            co_await _showCommunitySettings();
        else if (value == QLatin1String("members"))
            co_await _showMemberManagement();
        else if (value == QLatin1String("leave"))
            co_await _leaveCommunity();
    } catch (...) {
        core::log(u"❌ Topluluk menüsü hatası: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::showAddChannelDialog(const QString &type)
{
    if (!isOwner())
        return; // only the owner adds channels
    _showAddChannelDialog(type);
}

// The type is taken by value: the coroutine outlives the call, and a reference could dangle after
// the wait.
QCoro::Task<> CommunityScreenState::_showAddChannelDialog(QString type)
{
    QPointer<CommunityScreenState> self(this);
    try {
        const QVariant result = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(u"AddChannelDialog"_s, screenArgs(props("channelType", type))));
        if (!self || result.isNull())
            co_return;
        const QString name = result.toString().trimmed();
        if (!name.isEmpty())
            _addNewChannel(name, type);
    } catch (...) {
        core::log(u"❌ Kanal eklenemedi: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::_addNewChannel(const QString &name, const QString &type)
{
    const CommunityPtr record = selectedCommunity();
    if (!record) {
        snack(u"Topluluk bilgileri bulunamadı"_s, u"red"_s);
        return;
    }
    auto channel = std::make_shared<ChannelRecord>();
    // The id comes from the clock: a time of 1700000000000 gives "channel_1700000000000".
    channel->id = u"channel_"_s + QString::number(core::scheduler().nowMs());
    channel->name = channelNameFromInput(name);
    channel->type = type;
    channel->icon = type == QLatin1String("text") ? u"tag"_s : u"volume_up"_s;
    record->channels.append(channel);
    emit changed();
    snack(name + u" kanalı oluşturuldu"_s, u"green"_s);
}

// Rows keep the order of the record's list, so a row's position is the index moveChannel()
// expects.
QVariantList CommunityScreenState::managementChannels() const
{
    QVariantList rows;
    const CommunityPtr record = selectedCommunity();
    if (!record)
        return rows;
    for (const ChannelPtr &channel : record->channels)
        rows.append(QVariantMap{{u"id"_s, channel->id},
                                {u"name"_s, channel->name},
                                {u"icon"_s, channel->icon},
                                {u"subtitle"_s, channel->type == QLatin1String("text")
                                     ? u"Metin Kanalı"_s : u"Sesli Kanal"_s}});
    return rows;
}

void CommunityScreenState::showChannelManagement()
{
    if (!isOwner())
        return;
    // The screen is passed as a parameter, which is copied into the coroutine's frame. A capture
    // would live in the lambda object, which is gone once this statement ends.
    [](QPointer<CommunityScreenState> self) -> QCoro::Task<> {
        try {
            core::SheetOptions options;
            options.heightFraction = 0.7;
            options.minHeightFraction = 0.5;
            options.maxHeightFraction = 0.9;
            co_await core::OverlayHost::instance().showBottomSheet(
                core::Screen::type(u"ChannelManagementSheet"_s, self->screenArgs()), options);
        } catch (...) {
            core::log(u"❌ Kanal yönetimi açılamadı: "_s + failureText(std::current_exception()));
        }
    }(this);
}

void CommunityScreenState::moveChannel(int oldIndex, int newIndex)
{
    const CommunityPtr record = selectedCommunity();
    if (!record || !record->isOwner)
        return;
    // The sheet's rows follow the live list; a position past its end is ignored.
    const int target = dropTarget(oldIndex, newIndex, int(record->channels.size()));
    if (target < 0)
        return;
    // Take out first, then insert, because target counts the list without the moved row. With A,
    // B, C, a move from 0 to 3 gives target 2 and the order B, C, A.
    const ChannelPtr channel = record->channels.takeAt(oldIndex);
    record->channels.insert(target, channel);
    emit changed();
}

void CommunityScreenState::deleteChannel(const QString &channelId)
{
    const CommunityPtr record = selectedCommunity();
    if (!record || !record->isOwner)
        return;
    for (const ChannelPtr &channel : record->channels)
        if (channel->id == channelId) {
            // The shared pointer keeps the channel alive while the question is open, even if the
            // list drops it meanwhile.
            _deleteChannel(channel);
            return;
        }
}

QCoro::Task<> CommunityScreenState::_deleteChannel(ChannelPtr channel)
{
    QPointer<CommunityScreenState> self(this);
    try {
        core::Confirmation question;
        question.title = u"Kanalı Sil"_s;
        question.message = channel->name + u" kanalını silmek istediğinizden emin misiniz?"_s;
        question.verb = u"Sil"_s;
        question.destructive = true;
        const bool confirmed = co_await core::OverlayHost::instance().confirm(question);
        if (!self || !confirmed)
            co_return;
        // The selected community is read again after the wait. Removal compares pointers, so it
        // takes out this very object and not another one with an equal id.
        if (const CommunityPtr record = selectedCommunity())
            record->channels.removeOne(channel);
        emit changed();
        snack(channel->name + u" kanalı silindi"_s, u"red"_s);
    } catch (...) {
        core::log(u"❌ Kanal silinemedi: "_s + failureText(std::current_exception()));
    }
}

void CommunityScreenState::openAudioSettings()
{
    core::Navigator::instance().push(core::Screen::type(u"CommunityAudioSettingsScreen"_s));
}

// Needs a selected channel id. If the id no longer resolves, or the channel's name is empty, the
// chat still opens under the fallback name.
void CommunityScreenState::openChannelChat()
{
    if (!_selectedChannelId)
        return;
    const ChannelPtr channel = findSelectedChannel(*_selectedChannelId);
    QString name = channel ? channel->name : u"Bilinmeyen Kanal"_s;
    if (name.isEmpty())
        name = u"Bilinmeyen Kanal"_s;
    core::Navigator::instance().push(
        core::Screen::type(u"ChannelChatScreen"_s, {{u"channelName"_s, name}}));
}
