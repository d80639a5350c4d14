#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/property_notifier.h"
#include "core/record_list_model.h"
#include "foundation/scheduler.h"
#include "screens/community/community_records.h"
#include "services/voice_channel_control.h"

class CommunitySelection;
namespace core {
class Navigator;
}

// The voice view: joining and leaving a voice channel through the voice-channel service, who is
// in which channel, the participants' tiles with the speaking simulation, push-to-talk, the
// streamers and the sliding community panel. Who is in which channel is kept with the selection,
// where the channel column and the information panel read it too. It works through the voice
// channel and the navigator it is given.
class CommunityVoice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the community screen")
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(
        QString connectedVoiceChannelName READ connectedVoiceChannelNameText NOTIFY connectedVoiceChannelNameChanged)
    Q_PROPERTY(QString channelHeaderText READ channelHeaderText NOTIFY channelHeaderTextChanged)
    Q_PROPERTY(bool userInShownChannel READ userInShownChannel NOTIFY userInShownChannelChanged)
    Q_PROPERTY(bool isAudioMuted READ isAudioMuted NOTIFY isAudioMutedChanged)
    Q_PROPERTY(int shownMemberCount READ shownMemberCount NOTIFY shownMemberCountChanged)
    Q_PROPERTY(RecordListModel *participants READ participants CONSTANT)
    Q_PROPERTY(int participantColumns READ participantColumns NOTIFY participantColumnsChanged)
    Q_PROPERTY(RecordListModel *streamers READ streamers CONSTANT)
    Q_PROPERTY(RecordListModel *watchedStreamers READ watchedStreamers CONSTANT)
    Q_PROPERTY(bool showCommunityPanel READ showCommunityPanel NOTIFY showCommunityPanelChanged)
    // The channel a join is under way for (empty: none): its view shows the join as it runs.
    Q_PROPERTY(QString joiningChannelId READ joiningChannelId NOTIFY joiningChannelIdChanged)

public:
    static constexpr int simulationIntervalMs = 2000;

    CommunityVoice(CommunitySelection &selection, VoiceChannelControl &voiceChannel, core::Navigator &navigator,
                   QObject *parent);
    ~CommunityVoice() override;

    bool isConnected() const;
    std::optional<QString> connectedVoiceChannelId() const;
    QString connectedVoiceChannelNameText() const;
    QString channelHeaderText() const;
    bool userInShownChannel() const;
    bool isAudioMuted() const;
    int shownMemberCount() const;
    RecordListModel *participants() const { return m_participants; }
    int participantColumns() const { return participantColumnsFor(m_participants->count()); }
    RecordListModel *streamers() const { return m_streamers; }
    RecordListModel *watchedStreamers() const { return m_watchedStreamers; }
    bool showCommunityPanel() const { return m_showCommunityPanel; }
    QString joiningChannelId() const { return m_joiningChannelId; }
    // The rows as the view shows them.
    QVariantList participantRows() const;
    QVariantList streamerTiles() const;
    QVariantList watchedStreamerRows() const;
    void sync();

    QList<VoiceMemberRecord> _getActiveChannelMembers(const QString &channelId) const;
    const QHash<QString, bool> &speakingUsers() const { return m_speakingUsers; }
    bool isPushToTalkKeyDown() const { return m_isPushToTalkKeyDown; }
    bool isPushToTalkActive() const { return m_isPushToTalkActive; }
    bool simulationRunning() const { return m_voiceActivityTimer && m_voiceActivityTimer->isActive(); }
    StreamerList *streamerList() const { return m_streamerList; }

    // ---- pure rules
    static int participantColumnsFor(int entries) { return entries > 8 ? 6 : 4; }
    static double panelWidth(double windowWidth);
    Q_INVOKABLE static double communityPanelWidth(double windowWidth) { return panelWidth(windowWidth); }

    Q_INVOKABLE void joinShownChannel();
    Q_INVOKABLE void leaveShownChannel();
    Q_INVOKABLE void leaveConnectedChannel();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleCommunityPanel();
    Q_INVOKABLE void closeCommunityPanel();
    Q_INVOKABLE void toggleStreamWatching(const QString &streamerId);
    Q_INVOKABLE void openBulkWatchingWindow();
    QCoro::Task<> _joinVoiceChannel(ChannelPtr channel);
    QCoro::Task<> _leaveVoiceChannel(QString channelId, QString channelName, ChannelPtr record = {});
    // The screen's key handler; true when the event was push-to-talk's (and is not delivered on).
    bool _handleKeyEvent(int key, bool pressed, bool autoRepeat, bool textInputFocused);
    // A channel joined by an earlier screen is still open in the service: shown as joined.
    void restoreJoinedChannel();
    // Tests and the restored state put streamers in (nothing in the product adds any).
    void setStreamers(const QVariantList &streamers);

signals:
    void isConnectedChanged();
    void connectedVoiceChannelNameChanged();
    void channelHeaderTextChanged();
    void userInShownChannelChanged();
    void isAudioMutedChanged();
    void shownMemberCountChanged();
    void participantColumnsChanged();
    void showCommunityPanelChanged();
    void joiningChannelIdChanged();

private:
    void _addMemberToChannel(const QString &channelId, const QString &name);
    void _removeMemberFromChannel(const QString &channelId, const QString &name);
    void _activateAudioForChannel();
    void _startVoiceActivitySimulation();
    void _simulateVoiceActivity();
    void stopSimulation();
    void _handlePushToTalkStart();
    void _handlePushToTalkEnd();

    CommunitySelection &m_selection;
    // Gone only when its service is reset (tests) while the screen still stands.
    QPointer<VoiceChannelControl> m_voiceChannel;
    core::Navigator &m_navigator;
    RecordListModel *m_participants;
    RecordListModel *m_streamers;
    RecordListModel *m_watchedStreamers;
    QVariantList m_activeVideoStreams;
    StreamerList *m_streamerList = nullptr;
    QSet<QString> m_watchedStreamIds;
    bool m_showCommunityPanel = false;
    bool m_isPushToTalkKeyDown = false;
    bool m_isPushToTalkActive = false;
    QString m_joiningChannelId;
    void setJoiningChannelId(const QString &id);
    QHash<QString, bool> m_speakingUsers;
    core::TimerPtr m_voiceActivityTimer;
    PropertyNotifier m_notifier{this};
};
