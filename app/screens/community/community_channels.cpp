/*
 * Runs the channel list of the selected community: it turns the channels into rows for three list
 * models, tells a single tap from a double tap, and edits the community's channels after a dialog
 * or a drag. The channel records, the shown channel and the counters live in CommunitySelection;
 * sync() copies them into the models, while edits change the live record and then call the
 * selection's notifyChanged(). Dialogs are awaited in coroutines that check a QPointer to the
 * column before using it again. Choices that concern other parts leave as signals.
 */
#include "screens/community/community_channels.h"

#include "core/record_list_model.h"
#include "screens/community/community_selection.h"

#include <QGuiApplication>
#include <QStyleHints>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

using namespace Qt::StringLiterals;

// The selection and the navigator are held by reference, so both must outlive the column; the
// voice channel goes into a QPointer and may disappear earlier. The three models are children of
// the column and are deleted with it.
ChannelColumn::ChannelColumn(CommunitySelection &selection, VoiceChannelControl &voiceChannel,
                             core::Navigator &navigator, QObject *parent)
    : QObject(parent), m_selection(selection), m_voiceChannel(&voiceChannel), m_navigator(navigator),
      m_textChannels(
          new RecordListModel({u"id"_s, u"name"_s, u"icon"_s, u"selected"_s, u"badge"_s, u"members"_s}, u"id"_s, this)),
      m_voiceChannels(
          new RecordListModel({u"id"_s, u"name"_s, u"icon"_s, u"selected"_s, u"badge"_s, u"members"_s}, u"id"_s, this)),
      m_managementChannels(new RecordListModel({u"id"_s, u"name"_s, u"icon"_s, u"subtitle"_s}, u"id"_s, this))
{
    m_selection.setCounter(u"general_text"_s, 0);
    m_selection.setCounter(u"voice_general"_s, 0);
}

// A tap still waiting for its double-click interval is dropped here, not carried out, because its
// callback works on this object.
ChannelColumn::~ChannelColumn()
{
    if (m_pendingTap)
        m_pendingTap->cancel();
}

// The rows are replaced before the change is announced, so whoever reacts to the notification
// finds the models already up to date.
void ChannelColumn::sync()
{
    m_textChannels->setRecords(channelRows(u"text"_s));
    m_voiceChannels->setRecords(channelRows(u"voice"_s));
    m_managementChannels->setRecords(managementRows());
    m_notifier.notifyChanged();
}

// QML gets a plain string: no shown channel reads as the empty string, where selectedChannelId()
// keeps the difference as nullopt.
QString ChannelColumn::selectedChannelIdText() const
{
    return m_selection.shownChannelId().value_or(QString());
}

std::optional<QString> ChannelColumn::selectedChannelId() const
{
    return m_selection.shownChannelId();
}

const QHash<QString, int> &ChannelColumn::channelCounters() const
{
    return m_selection.channelCounters();
}

QVariantMap ChannelColumn::shownChannel() const
{
    const ChannelPtr channel = m_selection.shownChannel();
    if (!channel)
        return {};
    return {{u"id"_s, channel->id}, {u"name"_s, channel->name}, {u"icon"_s, channel->icon}, {u"type"_s, channel->type}};
}

// Builds the rows of one channel type in the order the selection lists them. The badge depends on
// the type: a voice channel with three people in it shows 3, a text channel shows its counter, or
// 0 if it has none. Text rows carry an empty member list.
QVariantList ChannelColumn::channelRows(const QString &type) const
{
    const QString me = m_selection.displayName();
    const std::optional<QString> shown = m_selection.shownChannelId();
    // Once the voice channel object is gone, the user counts as not muted here.
    const bool audioMuted = m_voiceChannel && m_voiceChannel->isAudioMuted();
    QVariantList items;
    for (const ChannelPtr &channel : m_selection._selectedServerChannels()) {
        if (channel->type != type)
            continue;
        const QList<VoiceMemberRecord> members = m_selection._voiceChannelMembers().value(channel->id);
        int badge = 0;
        if (type == QLatin1String("voice"))
            badge = int(members.size());
        else
            badge = m_selection.channelCounters().value(channel->id, 0);
        QVariantList memberRows;
        if (type == QLatin1String("voice"))
            for (const VoiceMemberRecord &member : members) {
                // The user's own entry is recognised by display name and also shows muted while
                // the local audio is muted, even if the member record does not say so.
                const bool muted = member.isMuted || (member.name == me && audioMuted);
                memberRows.append(
                    QVariantMap{{u"name"_s, member.name}, {u"avatar"_s, member.avatar}, {u"isMuted"_s, muted}});
            }
        items.append(QVariantMap{{u"id"_s, channel->id},
                                 {u"name"_s, channel->name},
                                 {u"icon"_s, channel->icon},
                                 {u"selected"_s, shown && *shown == channel->id},
                                 {u"badge"_s, badge},
                                 {u"members"_s, memberRows}});
    }
    return items;
}

// "Genel Sohbet" becomes "genel-sohbet", and two blanks in a row become two hyphens. Blanks at the
// ends are not cut here; _showAddChannelDialog trims the text first.
QString ChannelColumn::channelNameFromInput(const QString &typed)
{
    // Unicode's own lower case (not Turkish: "I" becomes "i"), one hyphen per blank.
    QString name = typed.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name;
}

// newIndex is a gap between rows, counted while the dragged row is still in the list, so it may
// equal count (after the last row). With four rows, dragging row 0 to gap 4 gives 3, and row 0 to
// gap 2 gives 1; dragging row 3 to gap 0 stays 0.
int ChannelColumn::dropTarget(int oldIndex, int newIndex, int count)
{
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count)
        return -1;
    // Taking out a row above the gap moves the gap up by one.
    if (oldIndex < newIndex)
        --newIndex;
    return std::min(newIndex, count - 1);
}

// With an interval of 400 ms, presses on one row at 0 and 300 ms make a double tap, while presses
// at 0 and 500 ms make two single taps. At most one tap is pending at a time.
void ChannelColumn::channelPressed(const QString &channelId)
{
    if (m_pendingTap && m_pendingTap->isActive() && m_pendingTapChannelId == channelId) {
        // The pending tap is cleared first, so the first press does not also act as a single tap,
        // and a quick third press starts a new wait.
        m_pendingTap->cancel();
        m_pendingTap.reset();
        _onChannelDoubleTap(channelId);
        return;
    }
    if (m_pendingTap && m_pendingTap->isActive()) {
        // A press elsewhere: the earlier one was a single tap after all.
        m_pendingTap->cancel();
        m_pendingTap.reset();
        _onChannelTap(m_pendingTapChannelId);
    }
    m_pendingTapChannelId = channelId;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // The pending tap is forgotten before the tap is carried out, so a press that follows starts
    // afresh.
    m_pendingTap = core::scheduler().singleShot(interval, this, [this, channelId] {
        m_pendingTap.reset();
        _onChannelTap(channelId);
    });
}

// Each single tap on a text channel adds one to its counter, starting from 0 if none is stored,
// also when that channel is already shown. An id that no longer belongs to a channel changes no
// counter.
void ChannelColumn::_onChannelTap(const QString &channelId)
{
    m_selection.showChannel(channelId);
    const ChannelPtr channel = m_selection.channel(channelId);
    if (channel && channel->type == QLatin1String("text"))
        m_selection.setCounter(channelId, m_selection.channelCounters().value(channelId, 0) + 1);
    m_selection.notifyChanged();
}

// Only a voice channel is passed on; the receiver of the signal does the joining. For a text
// channel or an id without a channel the double tap ends here.
void ChannelColumn::_onChannelDoubleTap(const QString &channelId)
{
    const ChannelPtr channel = m_selection.channel(channelId);
    if (channel && channel->type == QLatin1String("voice"))
        emit voiceChannelChosen(channel);
}

void ChannelColumn::showServerMenu()
{
    _showServerMenu();
}

// A QCoro task starts at once and runs on after its caller drops it, so the column may be
// destroyed while the menu is open; hence the check after the await. An answer that matches none
// of the three values emits nothing. Nobody awaits the task, so failures are logged here.
QCoro::Task<> ChannelColumn::_showServerMenu()
{
    QPointer<ChannelColumn> self(this);
    try {
        const QVariant choice = co_await core::OverlayHost::instance().showBottomSheet(
            core::Screen::type(u"ServerMenuSheet"_s, m_selection.dialogArgs()));
        if (!self)
            co_return;
        const QString value = choice.toString();
        if (value == QLatin1String("settings"))
            emit communitySettingsChosen();
        else if (value == QLatin1String("members"))
            emit memberManagementChosen();
        else if (value == QLatin1String("leave"))
            emit leaveChosen();
    } catch (...) {
        core::log(u"❌ Topluluk menüsü hatası: "_s + failureText(std::current_exception()));
    }
}

void ChannelColumn::showAddChannelDialog(const QString &type)
{
    _showAddChannelDialog(type);
}

// The type is taken by value because the caller's string need not last until the dialog closes. A
// null result or a name of blanks only adds no channel.
QCoro::Task<> ChannelColumn::_showAddChannelDialog(QString type)
{
    QPointer<ChannelColumn> self(this);
    try {
        const QVariant result = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(u"AddChannelDialog"_s, m_selection.dialogArgs(props("channelType", type))));
        if (!self || result.isNull())
            co_return;
        const QString name = result.toString().trimmed();
        if (!name.isEmpty())
            _addNewChannel(name, type);
    } catch (...) {
        core::log(u"❌ Kanal eklenemedi: "_s + failureText(std::current_exception()));
    }
}

// The new channel goes to the end of the community selected at this moment, after the dialog has
// closed. The message shows the name as typed, the record keeps the converted one: "Oyun Odası" is
// stored as "oyun-odası". Any type other than "text" gets the speaker icon.
void ChannelColumn::_addNewChannel(const QString &name, const QString &type)
{
    const CommunityPtr record = m_selection.selectedCommunity();
    if (!record) {
        m_selection.snack(u"Topluluk bilgileri bulunamadı"_s, u"red"_s);
        return;
    }
    auto channel = std::make_shared<ChannelRecord>();
    channel->id = u"channel_"_s + QString::number(core::scheduler().nowMs());
    channel->name = channelNameFromInput(name);
    channel->type = type;
    channel->icon = type == QLatin1String("text") ? u"tag"_s : u"volume_up"_s;
    record->channels.append(channel);
    m_selection.notifyChanged();
    m_selection.snack(name + u" kanalı oluşturuldu"_s, u"green"_s);
}

// Lists every channel of the record unfiltered and in its own order, because moveChannel() takes
// row positions as positions in that same list.
QVariantList ChannelColumn::managementRows() const
{
    QVariantList rows;
    const CommunityPtr record = m_selection.selectedCommunity();
    if (!record)
        return rows;
    for (const ChannelPtr &channel : record->channels)
        rows.append(QVariantMap{
            {u"id"_s, channel->id},
            {u"name"_s, channel->name},
            {u"icon"_s, channel->icon},
            {u"subtitle"_s, channel->type == QLatin1String("text") ? u"Metin Kanalı"_s : u"Sesli Kanal"_s}});
    return rows;
}

void ChannelColumn::showChannelManagement()
{
    // The column is handed over as a parameter, not captured: parameters are copied into the
    // coroutine's frame, whereas captures would die with the temporary lambda at the first
    // suspension. It is read only before that point and not touched after the sheet closes.
    [](QPointer<ChannelColumn> self) -> QCoro::Task<> {
        try {
            core::SheetOptions options;
            options.heightFraction = 0.7;
            options.minHeightFraction = 0.5;
            options.maxHeightFraction = 0.9;
            co_await core::OverlayHost::instance().showBottomSheet(
                core::Screen::type(u"ChannelManagementSheet"_s, self->m_selection.dialogArgs()), options);
        } catch (...) {
            core::log(u"❌ Kanal yönetimi açılamadı: "_s + failureText(std::current_exception()));
        }
    }(this);
}

void ChannelColumn::moveChannel(int oldIndex, int newIndex)
{
    const CommunityPtr record = m_selection.selectedCommunity();
    if (!record)
        return;
    // The sheet's rows follow the live list; a position past its end is ignored.
    const int target = dropTarget(oldIndex, newIndex, int(record->channels.size()));
    if (target < 0)
        return;
    // The target was worked out for the list without the moved row, so taking out must come before
    // inserting.
    const ChannelPtr channel = record->channels.takeAt(oldIndex);
    record->channels.insert(target, channel);
    m_selection.notifyChanged();
}

void ChannelColumn::deleteChannel(const QString &channelId)
{
    const CommunityPtr record = m_selection.selectedCommunity();
    if (!record)
        return;
    for (const ChannelPtr &channel : record->channels)
        if (channel->id == channelId) {
            // The task runs straight away up to its first suspension and may alter the list being
            // looped over, so the loop is left right after the call.
            _deleteChannel(channel);
            return;
        }
}

// Holding the channel by value keeps it alive while the question is open. It is later removed by
// pointer, not by position, so reordering in the meantime cannot make it hit another row.
QCoro::Task<> ChannelColumn::_deleteChannel(ChannelPtr channel)
{
    QPointer<ChannelColumn> self(this);
    try {
        core::Confirmation question;
        question.title = u"Kanalı Sil"_s;
        question.message = channel->name + u" kanalını silmek istediğinizden emin misiniz?"_s;
        question.verb = u"Sil"_s;
        question.destructive = true;
        const bool confirmed = co_await core::OverlayHost::instance().confirm(question);
        if (!self || !confirmed)
            co_return;
        if (const CommunityPtr record = m_selection.selectedCommunity())
            record->channels.removeOne(channel);
        m_selection.notifyChanged();
        m_selection.snack(channel->name + u" kanalı silindi"_s, u"red"_s);
    } catch (...) {
        core::log(u"❌ Kanal silinemedi: "_s + failureText(std::current_exception()));
    }
}

void ChannelColumn::openAudioSettings()
{
    m_navigator.push(core::Screen::type(u"CommunityAudioSettingsScreen"_s));
}

// Without a shown channel no page opens. If the shown id has no channel any more, or its name is
// empty, the page gets a fallback title.
void ChannelColumn::openChannelChat()
{
    if (!m_selection.shownChannelId())
        return;
    const ChannelPtr channel = m_selection.channel(*m_selection.shownChannelId());
    QString name = channel ? channel->name : u"Bilinmeyen Kanal"_s;
    if (name.isEmpty())
        name = u"Bilinmeyen Kanal"_s;
    m_navigator.push(core::Screen::type(u"ChannelChatScreen"_s, {{u"channelName"_s, name}}));
}
