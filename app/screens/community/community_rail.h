#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/property_notifier.h"
#include "core/record_list_model.h"
#include "screens/community/community_records.h"
#include "services/voice_channel_control.h"

class CommunitySelection;

// The rail of joined communities and which one is selected, with everything that brings a
// community in or takes it out: the add, create, join-with-code and invite-code dialogs, the
// public directory shown while no community is selected, and leaving with its undo. Leaving a
// community first leaves its joined voice channel, through the voice channel it is given.
class CommunityRail : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the community screen")
    Q_PROPERTY(RecordListModel *communities READ communities CONSTANT)
    Q_PROPERTY(bool homeSelected READ homeSelected NOTIFY homeSelectedChanged)
    Q_PROPERTY(QString selectedServerId READ selectedServerIdText NOTIFY selectedServerIdChanged)
    Q_PROPERTY(QString selectedServerName READ _selectedServerName NOTIFY selectedServerNameChanged)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY isOwnerChanged)
    Q_PROPERTY(QVariantList publicCommunities READ publicCommunities CONSTANT)

public:
    CommunityRail(CommunitySelection &selection, VoiceChannelControl &voiceChannel, QObject *parent);

    RecordListModel *communities() const { return m_communities; }
    bool homeSelected() const;
    QString selectedServerIdText() const;
    QString _selectedServerName() const;
    bool isOwner() const;
    const QList<CommunityPtr> &servers() const;
    CommunityPtr selectedCommunity() const;
    static QVariantList publicCommunities();
    // The rail's rows as the view shows them.
    QVariantList railRows() const;
    void sync();

    // ---- pure rules
    static QString _generateInviteCode(qint64 nowMs);
    static QString formatInviteCodeInput(const QString &text);
    static QString _formatMemberCount(int count);
    static int directoryColumns(double width);
    static double directoryAspect(double width);
    static QStringList privateInviteCodes();
    Q_INVOKABLE static QString formatCodeField(const QString &text) { return formatInviteCodeInput(text); }
    Q_INVOKABLE static QString memberCountText(int count) { return _formatMemberCount(count); }
    Q_INVOKABLE static int directoryColumnCount(double width) { return directoryColumns(width); }
    Q_INVOKABLE static double directoryCardAspect(double width) { return directoryAspect(width); }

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

signals:
    void homeSelectedChanged();
    void selectedServerIdChanged();
    void selectedServerNameChanged();
    void isOwnerChanged();

private:
    QCoro::Task<> _showAddCommunityDialog();
    QCoro::Task<> _showCreateCommunityDialog();
    QCoro::Task<> _showJoinWithCodeDialog();
    QCoro::Task<> _showInviteCodeDialog(QString name, QString code);
    QCoro::Task<> _joinPublicCommunity(QVariantMap entry);
    void select(std::optional<QString> id);

    CommunitySelection &m_selection;
    // Gone only when its service is reset (tests) while the screen still stands.
    QPointer<VoiceChannelControl> m_voiceChannel;
    RecordListModel *m_communities;
    PropertyNotifier m_notifier{this};
};
