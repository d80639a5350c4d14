#pragma once
#include <QHash>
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
#include "foundation/scheduler.h"
#include "screens/community/community_records.h"
#include "services/voice_channel_control.h"

class CommunitySelection;
namespace core {
class Navigator;
}

// The selected community's channel column: its text and voice channels, which one is shown,
// taps and double taps on them, the community menu, adding, reordering and deleting channels,
// and the pages the column opens. What it asks of the other parts (a voice channel to join, the
// settings, the members, leaving) it signals; the screen passes it on. It reads the voice channel
// it is given (a muted person shows muted in the channel's row) and opens pages through the
// navigator it is given.
class ChannelColumn : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the community screen")
    Q_PROPERTY(RecordListModel *textChannels READ textChannels CONSTANT)
    Q_PROPERTY(RecordListModel *voiceChannels READ voiceChannels CONSTANT)
    Q_PROPERTY(RecordListModel *managementChannels READ managementChannels CONSTANT)
    Q_PROPERTY(QString selectedChannelId READ selectedChannelIdText NOTIFY selectedChannelIdChanged)
    Q_PROPERTY(QVariantMap shownChannel READ shownChannel NOTIFY shownChannelChanged)

public:
    ChannelColumn(CommunitySelection &selection, VoiceChannelControl &voiceChannel, core::Navigator &navigator,
                  QObject *parent);
    ~ChannelColumn() override;

    RecordListModel *textChannels() const { return m_textChannels; }
    RecordListModel *voiceChannels() const { return m_voiceChannels; }
    RecordListModel *managementChannels() const { return m_managementChannels; }
    QString selectedChannelIdText() const;
    std::optional<QString> selectedChannelId() const;
    QVariantMap shownChannel() const;
    const QHash<QString, int> &channelCounters() const;
    // The rows as the column and the management sheet show them.
    QVariantList channelRows(const QString &type) const;
    QVariantList managementRows() const;
    void sync();

    // ---- pure rules
    static QString channelNameFromInput(const QString &typed);
    // Where a dropped row lands: the position after the old one is taken out, or -1 to ignore.
    static int dropTarget(int oldIndex, int newIndex, int count);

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

signals:
    void selectedChannelIdChanged();
    void shownChannelChanged();
    // Requests to the other parts.
    void voiceChannelChosen(ChannelPtr channel);
    void communitySettingsChosen();
    void memberManagementChosen();
    void leaveChosen();

private:
    QCoro::Task<> _showServerMenu();
    QCoro::Task<> _showAddChannelDialog(QString type);
    QCoro::Task<> _deleteChannel(ChannelPtr channel);

    CommunitySelection &m_selection;
    // Gone only when its service is reset (tests) while the screen still stands.
    QPointer<VoiceChannelControl> m_voiceChannel;
    core::Navigator &m_navigator;
    RecordListModel *m_textChannels;
    RecordListModel *m_voiceChannels;
    RecordListModel *m_managementChannels;
    QString m_pendingTapChannelId;
    core::TimerPtr m_pendingTap;
    PropertyNotifier m_notifier{this};
};
