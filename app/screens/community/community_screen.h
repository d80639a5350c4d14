#pragma once
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "foundation/scheduler.h"

// A map from key/value pairs: props("title", text, "rows", rows). Coroutines build their maps
// with it, since GCC 12 rejects string literals inside braced lists in a coroutine body.
inline void addProps(QVariantMap &) {}
template<class V, class... Rest>
void addProps(QVariantMap &map, const char *key, V &&value, Rest &&...rest)
{
    map.insert(QString::fromUtf8(key), QVariant(std::forward<V>(value)));
    addProps(map, std::forward<Rest>(rest)...);
}
template<class... A>
QVariantMap props(A &&...args)
{
    QVariantMap map;
    addProps(map, std::forward<A>(args)...);
    return map;
}

class VoiceChannelService;
class WebRTCCameraService;
class UserService;
class QQuickWindow;

// One channel of a community. Held by shared pointer: the column, the management sheet and the
// panel all look at the record inside its community, never at a copy.
struct ChannelRecord
{
    QString id;
    QString name;
    QString type; // "text" or "voice"
    QString icon; // Material icon name: "tag" or "volume_up"
    int memberCount = 0;
    bool isActive = false;
};
using ChannelPtr = std::shared_ptr<ChannelRecord>;

// One community of the rail, with its own channel list.
struct CommunityRecord
{
    QString id;
    QString name;
    std::optional<QString> description;
    QString icon;
    int memberCount = 0;
    bool isOwner = false;
    std::optional<bool> isPrivate;
    std::optional<QString> inviteCode; // a created community's code; none for an open one
    std::optional<QString> createdAt;
    std::optional<QVariantList> members; // MemberEntry maps
    QList<ChannelPtr> channels;
};
using CommunityPtr = std::shared_ptr<CommunityRecord>;

// A member of a voice channel as this screen lists it.
struct VoiceMemberRecord
{
    QString name;
    QString avatar;
    bool isMuted = false;
    bool isSpeaking = false;
};

// The streamers of the voice view, shared with the bulk watching page that shows the same list.
class StreamerList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the community screen")
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    using QObject::QObject;
    QVariantList entries() const { return m_entries; }
    void setEntries(QVariantList entries) { m_entries = std::move(entries); emit changed(); }
    void clear() { setEntries({}); }
signals:
    void changed();

private:
    QVariantList m_entries;
};

// The Communities area: the rail of communities, the selected community's channel column and the
// main area (public directory, welcome view, voice channel view or channel chat), with every
// dialog and sheet they open. Everything is in memory and lives as long as this object; the one
// thing that outlives it is a joined voice channel, which belongs to VoiceChannelService and is
// shown again by the next screen.
class CommunityScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rail READ rail NOTIFY changed)
    Q_PROPERTY(bool homeSelected READ homeSelected NOTIFY changed)
    Q_PROPERTY(bool showSidebar READ showSidebar NOTIFY changed)
    Q_PROPERTY(QString selectedServerId READ selectedServerIdText NOTIFY changed)
    Q_PROPERTY(QString selectedServerName READ _selectedServerName NOTIFY changed)
    Q_PROPERTY(QString selectedChannelId READ selectedChannelIdText NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    Q_PROPERTY(QString mainView READ mainView NOTIFY changed)
    Q_PROPERTY(QVariantList textChannels READ textChannels NOTIFY changed)
    Q_PROPERTY(QVariantList voiceChannels READ voiceChannels NOTIFY changed)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY changed)
    Q_PROPERTY(QString connectedVoiceChannelName READ connectedVoiceChannelNameText NOTIFY changed)
    Q_PROPERTY(QVariantMap shownChannel READ shownChannel NOTIFY changed)
    Q_PROPERTY(QString channelHeaderText READ channelHeaderText NOTIFY changed)
    Q_PROPERTY(bool userInShownChannel READ userInShownChannel NOTIFY changed)
    Q_PROPERTY(bool isAudioMuted READ isAudioMuted NOTIFY changed)
    Q_PROPERTY(int shownMemberCount READ shownMemberCount NOTIFY changed)
    Q_PROPERTY(QVariantList participants READ participants NOTIFY changed)
    Q_PROPERTY(int participantColumns READ participantColumns NOTIFY changed)
    Q_PROPERTY(QVariantList streamers READ streamerTiles NOTIFY changed)
    Q_PROPERTY(QVariantList watchedStreamers READ watchedStreamers NOTIFY changed)
    Q_PROPERTY(bool showCommunityPanel READ showCommunityPanel NOTIFY changed)
    Q_PROPERTY(bool isMobile READ _isMobile CONSTANT)
    Q_PROPERTY(QVariantMap panelCommunity READ panelCommunity NOTIFY changed)
    Q_PROPERTY(QVariantList panelChannels READ panelChannels NOTIFY changed)
    Q_PROPERTY(QVariantList activeMembers READ activeMembers NOTIFY changed)
    Q_PROPERTY(QVariantList managementChannels READ managementChannels NOTIFY changed)
    Q_PROPERTY(QVariantList publicCommunities READ publicCommunities CONSTANT)
    Q_PROPERTY(QQuickItem *keyTarget READ keyTarget WRITE setKeyTarget NOTIFY keyTargetChanged)

public:
    static constexpr int dragThreshold = 5;
    static constexpr int simulationIntervalMs = 2000;

    explicit CommunityScreenState(QObject *parent = nullptr);
    ~CommunityScreenState() override;

    // ---- reading (views and tests)
    QVariantList rail() const;
    bool homeSelected() const { return !_selectedServerId; }
    bool showSidebar() const { return _showSidebar; }
    QString selectedServerIdText() const { return _selectedServerId.value_or(QString()); }
    QString selectedChannelIdText() const { return _selectedChannelId.value_or(QString()); }
    std::optional<QString> selectedServerId() const { return _selectedServerId; }
    std::optional<QString> selectedChannelId() const { return _selectedChannelId; }
    QString _selectedServerName() const;
    QList<ChannelPtr> _selectedServerChannels() const;
    bool isOwner() const;
    QString mainView() const;
    QVariantList textChannels() const { return channelItems(QStringLiteral("text")); }
    QVariantList voiceChannels() const { return channelItems(QStringLiteral("voice")); }
    bool isConnected() const { return _connectedVoiceChannelId.has_value(); }
    std::optional<QString> connectedVoiceChannelId() const { return _connectedVoiceChannelId; }
    QString connectedVoiceChannelNameText() const { return _connectedVoiceChannelName.value_or(QString()); }
    QVariantMap shownChannel() const;
    QString channelHeaderText() const;
    bool userInShownChannel() const;
    bool isAudioMuted() const;
    int shownMemberCount() const;
    QVariantList participants() const;
    int participantColumns() const { return participantColumnsFor(int(participants().size())); }
    QVariantList streamerTiles() const;
    QVariantList watchedStreamers() const;
    bool showCommunityPanel() const { return _showCommunityPanel; }
    static bool _isMobile();
    QVariantMap panelCommunity() const;
    QVariantList panelChannels() const;
    QVariantList activeMembers() const;
    QVariantList managementChannels() const;
    static QVariantList publicCommunities();

    const QList<CommunityPtr> &servers() const { return _servers; }
    CommunityPtr selectedCommunity() const;
    QList<VoiceMemberRecord> _getActiveChannelMembers(const QString &channelId) const;
    QList<VoiceMemberRecord> _getAllActiveMembers() const;
    const QHash<QString, int> &channelCounters() const { return _channelCounters; }
    const QHash<QString, bool> &speakingUsers() const { return _speakingUsers; }
    bool isPushToTalkKeyDown() const { return _isPushToTalkKeyDown; }
    bool isPushToTalkActive() const { return _isPushToTalkActive; }
    bool simulationRunning() const { return _voiceActivityTimer && _voiceActivityTimer->isActive(); }
    StreamerList *streamerList() const { return _streamers; }
    const QSet<QString> &watchedStreamIds() const { return _watchedStreamIds; }
    QString displayName() const;

    // ---- pure rules
    static QString _generateInviteCode(qint64 nowMs);
    static QString formatInviteCodeInput(const QString &text);
    static QString _formatMemberCount(int count);
    static QString channelNameFromInput(const QString &typed);
    static int directoryColumns(double width);
    static double directoryAspect(double width);
    static int participantColumnsFor(int entries) { return entries > 8 ? 6 : 4; }
    static double panelWidth(double windowWidth);
    static QString _generateRandomInviteCode(qint64 nowMs);
    static QString inviteLink(const QString &code);
    static QString inviteLinkHost();
    static QStringList privateInviteCodes();
    // Where a dropped row lands: the position after the old one is taken out, or -1 to ignore.
    static int dropTarget(int oldIndex, int newIndex, int count);
    // The role sheet: the selected roles after ticking (checked) or unticking role.
    Q_INVOKABLE static QStringList toggleRole(const QStringList &selected, const QString &role, bool checked);
    // The member card's menu values for a role.
    Q_INVOKABLE static QStringList memberMenu(const QString &role);
    Q_INVOKABLE static QString formatCodeField(const QString &text) { return formatInviteCodeInput(text); }
    Q_INVOKABLE static QString memberCountText(int count) { return _formatMemberCount(count); }
    Q_INVOKABLE static int directoryColumnCount(double width) { return directoryColumns(width); }
    Q_INVOKABLE static double directoryCardAspect(double width) { return directoryAspect(width); }
    Q_INVOKABLE static double communityPanelWidth(double windowWidth) { return panelWidth(windowWidth); }
    Q_INVOKABLE static QVariantList roleTable();
    Q_INVOKABLE static QColor roleColor(const QString &role);

    // ---- the rail and communities
    Q_INVOKABLE void selectHome();
    Q_INVOKABLE void selectServer(const QString &id);
    Q_INVOKABLE void showAddCommunityDialog();
    Q_INVOKABLE void joinPublicCommunity(const QString &id);
    Q_INVOKABLE void copyInviteCode(const QString &code);
    void _createNewCommunity(const QString &name, const QString &description, bool isPrivate);
    void _joinCommunityWithCode(const QString &code);
    void _addPublicCommunity(const QVariantMap &entry);
    // Adds a joined community to the rail and selects it; false (and only selected) when it is
    // already there.
    bool _joinCommunity(const QString &id, const QString &name, const QString &icon, int memberCount,
                        std::optional<bool> isPrivate);
    QCoro::Task<> _leaveCommunity();

    // ---- the channel column
    Q_INVOKABLE void onDragUpdate(double deltaX);
    // A press on a channel row: a single tap acts once the double-click interval has passed
    // without a second one; a second press within it is a double tap.
    Q_INVOKABLE void channelPressed(const QString &channelId);
    void _onChannelTap(const QString &channelId);
    void _onChannelDoubleTap(const QString &channelId);
    Q_INVOKABLE void showServerMenu();
    Q_INVOKABLE void showAddChannelDialog(const QString &type);
    void _addNewChannel(const QString &name, const QString &type);
    Q_INVOKABLE void showChannelManagement();
    Q_INVOKABLE void moveChannel(int oldIndex, int newIndex);
    Q_INVOKABLE void deleteChannel(const QString &channelId);
    Q_INVOKABLE void openAudioSettings();
    Q_INVOKABLE void openChannelChat();

    // ---- the voice view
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
    QQuickItem *keyTarget() const { return _keyTarget; }
    void setKeyTarget(QQuickItem *item);

    // ---- information panel and settings
    Q_INVOKABLE void showCommunitySettings();
    Q_INVOKABLE void showInviteDialog();
    Q_INVOKABLE void showEditCommunityNameDialog();
    Q_INVOKABLE void showEditDescriptionDialog();
    Q_INVOKABLE void showChangeAvatarDialog();
    Q_INVOKABLE void generateInviteLink();
    Q_INVOKABLE void showPrivacySettings();
    Q_INVOKABLE void showDefaultRoleSettings();
    Q_INVOKABLE void copyText(const QString &text, const QString &notice);
    // False (nothing changed) for a blank name.
    bool renameSelectedCommunity(const QString &name);
    void setSelectedDescription(const QString &description);

    // ---- members
    Q_INVOKABLE void showMemberManagement();
    Q_INVOKABLE void roleFilterTapped(const QString &label);
    Q_INVOKABLE void handleMemberAction(const QString &value, const QVariantMap &member);
    Q_INVOKABLE void showInviteMemberDialog();
    Q_INVOKABLE void showBulkMemberActions();
    // A few messages that the member dialogs answer with (the view calls these).
    Q_INVOKABLE void snack(const QString &text, const QString &colour = {}, int durationMs = 4000);

    // Tests and the restored state put streamers in (nothing in the product adds any).
    void setStreamers(const QVariantList &streamers) { _streamers->setEntries(streamers); emit changed(); }

signals:
    void changed();
    void keyTargetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _initializeServicesOnly();
    void restoreJoinedChannel();
    QVariantList channelItems(const QString &type) const;
    ChannelPtr findSelectedChannel(const QString &id) const;
    void _addMemberToChannel(const QString &channelId, const QString &name);
    void _removeMemberFromChannel(const QString &channelId, const QString &name);
    void _activateAudioForChannel();
    void _startVoiceActivitySimulation();
    void _simulateVoiceActivity();
    void stopSimulation();
    void _handlePushToTalkStart();
    void _handlePushToTalkEnd();

    QCoro::Task<> _showAddCommunityDialog();
    QCoro::Task<> _showCreateCommunityDialog();
    QCoro::Task<> _showJoinWithCodeDialog();
    QCoro::Task<> _showInviteCodeDialog(QString name, QString code);
    QCoro::Task<> _joinPublicCommunity(QVariantMap entry);
    QCoro::Task<> _showServerMenu();
    QCoro::Task<> _showAddChannelDialog(QString type);
    QCoro::Task<> _deleteChannel(ChannelPtr channel);
    QCoro::Task<> _showCommunitySettings();
    QCoro::Task<> _showEditCommunityNameDialog();
    QCoro::Task<> _showEditDescriptionDialog();
    QCoro::Task<> _showMemberManagement();
    QCoro::Task<> _showInviteMemberDialog();
    QCoro::Task<> _showBulkMemberActions();
    QCoro::Task<> _showAdvancedRoleManagement(QVariantMap member);
    QCoro::Task<> _confirmMemberDialog(QString type, QVariantMap member);
    QCoro::Task<> _showTextDialog(QVariantMap options, std::function<void(const QString &)> onConfirm);
    QVariantMap screenArgs(QVariantMap properties = {}) const;

    VoiceChannelService &_voiceChannelService;
    WebRTCCameraService &_cameraService;
    UserService &_userService;
    std::optional<QString> _selectedServerId;
    std::optional<QString> _selectedChannelId;
    QVariantList _activeVideoStreams;
    // Channel id → members, in the order channels got their first member.
    QStringList _voiceChannelOrder;
    QHash<QString, QList<VoiceMemberRecord>> _voiceChannelMembers;
    QHash<QString, int> _channelCounters;
    std::optional<QString> _connectedVoiceChannelId;
    std::optional<QString> _connectedVoiceChannelName;
    StreamerList *_streamers = nullptr;
    QSet<QString> _watchedStreamIds;
    bool _showCommunityPanel = false;
    bool _showSidebar = true;
    bool _isPushToTalkKeyDown = false;
    bool _isPushToTalkActive = false;
    bool _isJoining = false;
    QHash<QString, bool> _speakingUsers;
    core::TimerPtr _voiceActivityTimer;
    QList<CommunityPtr> _servers;
    QPointer<QQuickItem> _keyTarget;
    QPointer<QQuickWindow> _filteredWindow;
    QString _pendingTapChannelId;
    core::TimerPtr _pendingTap;
};
