/*
 * Keeps the selection state of a community screen: the communities, the selected one, the channel
 * shown from it, the voice member lists and the joined voice channel. Selections are stored as ids
 * and resolved to records on demand, so a stale id gives a null pointer instead of an outdated
 * record. A channel is looked up within the selected community, which makes the community the
 * first thing to set. Apart from forgetVoiceChannels, the methods that change this state emit no
 * signal. The rest supplies the user's display name, text dialogs and snack bars.
 */
#include "screens/community/community_selection.h"

#include <QPointer>
#include <algorithm>

#include "core/overlay_host.h"
#include "core/screen.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "services/user_service.h"

using namespace Qt::StringLiterals;

CommunitySelection::CommunitySelection(QObject *screen, UserService &users)
    : QObject(screen), m_screen(screen), m_users(users)
{
}

void CommunitySelection::removeCommunity(const QString &id)
{
    // The selected id is left as it is. If it named the removed community, selectedCommunity()
    // returns null from then on.
    m_communities.removeIf([&](const CommunityPtr &entry) { return entry->id == id; });
}

CommunityPtr CommunitySelection::community(const QString &id) const
{
    for (const CommunityPtr &record : m_communities)
        if (record->id == id)
            return record;
    return {};
}

CommunityPtr CommunitySelection::selectedCommunity() const
{
    return m_selectedCommunityId ? community(*m_selectedCommunityId) : CommunityPtr();
}

QString CommunitySelection::selectedCommunityName() const
{
    const CommunityPtr record = selectedCommunity();
    return record ? record->name : QString();
}

void CommunitySelection::selectCommunity(std::optional<QString> id)
{
    // Passing nullopt clears the selection. The shown channel is reset too, since its id belongs
    // to the community selected before.
    m_selectedCommunityId = std::move(id);
    m_shownChannelId.reset();
}

QList<ChannelPtr> CommunitySelection::_selectedServerChannels() const
{
    // With no community selected the list is empty, so channel() finds nothing and needs no check
    // of its own.
    const CommunityPtr record = selectedCommunity();
    return record ? record->channels : QList<ChannelPtr>();
}

ChannelPtr CommunitySelection::channel(const QString &id) const
{
    for (const ChannelPtr &candidate : _selectedServerChannels())
        if (candidate->id == id)
            return candidate;
    return {};
}

ChannelPtr CommunitySelection::shownChannel() const
{
    return m_shownChannelId ? channel(*m_shownChannelId) : ChannelPtr();
}

QList<VoiceMemberRecord> CommunitySelection::_getAllActiveMembers() const
{
    QList<VoiceMemberRecord> result;
    for (const QString &channelId : m_voiceChannelOrder)
        for (const VoiceMemberRecord &member : m_voiceChannelMembers.value(channelId)) {
            // The first record with a name wins: channels holding X, Y and Y, Z give X, Y, Z.
            const bool listed = std::any_of(result.cbegin(), result.cend(),
                                            [&](const VoiceMemberRecord &r) { return r.name == member.name; });
            if (!listed)
                result.append(member);
        }
    return result;
}

bool CommunitySelection::addVoiceMember(const QString &channelId, const QString &name, const QString &avatar)
{
    // The id enters the map and the order list together. _getAllActiveMembers walks the order
    // list, so a channel missing there would not be seen.
    if (!m_voiceChannelMembers.contains(channelId)) {
        m_voiceChannelMembers.insert(channelId, {});
        m_voiceChannelOrder.append(channelId);
    }
    QList<VoiceMemberRecord> &members = m_voiceChannelMembers[channelId];
    for (const VoiceMemberRecord &member : members)
        if (member.name == name)
            return false;
    members.append(VoiceMemberRecord{name, avatar, false, false});
    return true;
}

void CommunitySelection::removeVoiceMember(const QString &channelId, const QString &name)
{
    auto it = m_voiceChannelMembers.find(channelId);
    // An emptied channel keeps its key and its place in the order, so adding a member later
    // doesn't append the id twice.
    if (it != m_voiceChannelMembers.end())
        it->removeIf([&](const VoiceMemberRecord &member) { return member.name == name; });
}

void CommunitySelection::setJoinedVoiceChannel(const QString &id, const QString &name)
{
    m_joinedVoiceChannelId = id;
    m_joinedVoiceChannelName = name;
}

void CommunitySelection::clearJoinedVoiceChannel()
{
    m_joinedVoiceChannelId.reset();
    m_joinedVoiceChannelName.reset();
}

void CommunitySelection::forgetVoiceChannels()
{
    clearJoinedVoiceChannel();
    m_voiceChannelMembers.clear();
    m_voiceChannelOrder.clear();
    // Emitted last, so directly connected slots already see the cleared lists and no joined
    // channel.
    emit voiceChannelsForgotten();
}

QString CommunitySelection::displayName() const
{
    const QString name = m_users.fullName();
    return name.isEmpty() ? u"Kullanıcı"_s : name;
}

QVariantMap CommunitySelection::dialogArgs(QVariantMap properties) const
{
    // Inserting replaces a screenState entry that the caller may have put into the properties.
    properties.insert(u"screenState"_s, QVariant::fromValue<QObject *>(m_screen));
    return properties;
}

QCoro::Task<> CommunitySelection::showTextDialog(QVariantMap options, std::function<void(const QString &)> onConfirm)
{
    // The dialog can outlive this object, so its life is checked after the wait. The options and
    // the callback are taken by value and stay valid until then.
    QPointer<CommunitySelection> self(this);
    try {
        const QVariant result = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(u"TextFieldDialog"_s, dialogArgs(options)));
        // A dialog closed without a value ends here and onConfirm isn't called.
        if (!self || result.isNull() || !result.isValid())
            co_return;
        // Called inside the try block, so an exception from the callback is logged as well.
        onConfirm(result.toString());
    } catch (...) {
        core::log(u"❌ İletişim kutusu hatası: "_s + failureText(std::current_exception()));
    }
}

void CommunitySelection::snack(const QString &text, const QString &colour, int durationMs)
{
    core::SnackBar bar;
    bar.text = text;
    bar.durationMs = durationMs;
    // The colour is matched by its exact lower-case name. Any other text leaves the bar's default
    // background in place.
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
