#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "screens/community/community_records.h"

class UserService;

// What the parts of the Communities area share, with one owner: the joined communities and the
// selected one, the selected community's channels and the one shown, the channels' counters and
// who is in which voice channel. A part changes it through these methods and then calls
// notifyChanged(); every part is told through changed() and reads what it shows from here, so no
// part reaches a sibling. The dialog helpers give each dialog the screen it belongs to.
class CommunitySelection : public QObject
{
    Q_OBJECT

public:
    // screen: the object every dialog and sheet of the area gets as its "screenState".
    CommunitySelection(QObject *screen, UserService &users);

    // ---- the joined communities and the selected one (none: the public directory)
    const QList<CommunityPtr> &communities() const { return m_communities; }
    void addCommunity(CommunityPtr community) { m_communities.append(std::move(community)); }
    void removeCommunity(const QString &id);
    CommunityPtr community(const QString &id) const;
    std::optional<QString> selectedCommunityId() const { return m_selectedCommunityId; }
    CommunityPtr selectedCommunity() const;
    QString selectedCommunityName() const;
    // Selects a community (none for the directory); its shown channel is cleared.
    void selectCommunity(std::optional<QString> id);

    // ---- the selected community's channels and the one shown
    // The selected community's own channel list; empty while none is selected.
    QList<ChannelPtr> _selectedServerChannels() const;
    ChannelPtr channel(const QString &id) const;
    std::optional<QString> shownChannelId() const { return m_shownChannelId; }
    // The shown channel, if it is one of the selected community's.
    ChannelPtr shownChannel() const;
    void showChannel(const QString &id) { m_shownChannelId = id; }
    void clearShownChannel() { m_shownChannelId.reset(); }
    const QHash<QString, int> &channelCounters() const { return m_channelCounters; }
    void setCounter(const QString &channelId, int count) { m_channelCounters[channelId] = count; }

    // ---- who is in which voice channel, and the one this person joined
    // Channel id → who is in it, in the order of joining.
    const QHash<QString, QList<VoiceMemberRecord>> &_voiceChannelMembers() const { return m_voiceChannelMembers; }
    // Everyone in any voice channel once, in the order the channels got their first member.
    QList<VoiceMemberRecord> _getAllActiveMembers() const;
    // False when name is already in the channel.
    bool addVoiceMember(const QString &channelId, const QString &name, const QString &avatar);
    void removeVoiceMember(const QString &channelId, const QString &name);
    std::optional<QString> joinedVoiceChannelId() const { return m_joinedVoiceChannelId; }
    std::optional<QString> joinedVoiceChannelName() const { return m_joinedVoiceChannelName; }
    void setJoinedVoiceChannel(const QString &id, const QString &name);
    void clearJoinedVoiceChannel();
    // A left community's voice channels: nobody in any; forgotten() tells the voice view.
    void forgetVoiceChannels();

    // The name this person is shown by in channels ("Kullanıcı" without one).
    QString displayName() const;

    // Tells every part that what it shows may have changed.
    void notifyChanged() { emit changed(); }

    // ---- dialogs of the area
    QVariantMap dialogArgs(QVariantMap properties = {}) const;
    // A text-field dialog; onConfirm runs with the typed text unless it was cancelled.
    QCoro::Task<> showTextDialog(QVariantMap options, std::function<void(const QString &)> onConfirm);
    // A notice in the area's colours: "green", "red", "orange", "blue" or the default.
    static void snack(const QString &text, const QString &colour = {}, int durationMs = 4000);

signals:
    void changed();
    void voiceChannelsForgotten();

private:
    QObject *m_screen;
    UserService &m_users;
    QList<CommunityPtr> m_communities;
    std::optional<QString> m_selectedCommunityId;
    std::optional<QString> m_shownChannelId;
    QHash<QString, int> m_channelCounters;
    // Channel id → members, and the channels in the order they got their first member.
    QHash<QString, QList<VoiceMemberRecord>> m_voiceChannelMembers;
    QStringList m_voiceChannelOrder;
    std::optional<QString> m_joinedVoiceChannelId;
    std::optional<QString> m_joinedVoiceChannelName;
};
