#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <qcoro/qcorotask.h>

#include "core/property_notifier.h"
#include "screens/community/community_channels.h"
#include "screens/community/community_members.h"
#include "screens/community/community_rail.h"
#include "screens/community/community_records.h"
#include "screens/community/community_selection.h"
#include "screens/community/community_settings.h"
#include "screens/community/community_voice.h"

class WebRTCCameraService;
class QQuickWindow;

// The Communities area: the rail of communities, the selected community's channel column and the
// main area (public directory, welcome view, voice channel view or channel chat), with every
// dialog and sheet they open. Each of these is a part of its own that the view binds to; the
// parts share the selection (communities, the selected one, its channels) and know no sibling.
// This object owns them, passes on what one asks of another, decides what the main area shows
// and routes the push-to-talk key.
// Everything is in memory and lives as long as this object; the one thing that outlives it is a
// joined voice channel, which belongs to VoiceChannelService and is shown again by the next screen.
class CommunityScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommunityRail *rail READ rail CONSTANT)
    Q_PROPERTY(ChannelColumn *channels READ channels CONSTANT)
    Q_PROPERTY(CommunityVoice *voice READ voice CONSTANT)
    Q_PROPERTY(CommunitySettings *settings READ settings CONSTANT)
    Q_PROPERTY(CommunityMembers *members READ members CONSTANT)
    Q_PROPERTY(bool showSidebar READ showSidebar NOTIFY showSidebarChanged)
    Q_PROPERTY(QString mainView READ mainView NOTIFY mainViewChanged)
    Q_PROPERTY(QQuickItem *keyTarget READ keyTarget WRITE setKeyTarget NOTIFY keyTargetChanged)

public:
    static constexpr int dragThreshold = 5;

    explicit CommunityScreenState(QObject *parent = nullptr);
    ~CommunityScreenState() override;

    CommunityRail *rail() const { return m_rail; }
    ChannelColumn *channels() const { return m_channels; }
    CommunityVoice *voice() const { return m_voice; }
    CommunitySettings *settings() const { return m_settings; }
    CommunityMembers *members() const { return m_members; }
    bool showSidebar() const { return m_showSidebar; }
    QString mainView() const;

    // Brings every part's lists and properties up to date after a change: only what changed
    // is signalled.
    void refresh();

    Q_INVOKABLE void onDragUpdate(double deltaX);
    // A few messages that the dialogs answer with (the view calls these).
    Q_INVOKABLE void snack(const QString &text, const QString &colour = {}, int durationMs = 4000);

    QQuickItem *keyTarget() const { return m_keyTarget; }
    void setKeyTarget(QQuickItem *item);

signals:
    void showSidebarChanged();
    void mainViewChanged();
    void keyTargetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _initializeServicesOnly();

    WebRTCCameraService &m_cameraService;
    CommunitySelection *m_selection;
    CommunityRail *m_rail = nullptr;
    ChannelColumn *m_channels = nullptr;
    CommunityVoice *m_voice = nullptr;
    CommunitySettings *m_settings = nullptr;
    CommunityMembers *m_members = nullptr;
    bool m_showSidebar = true;
    QPointer<QQuickItem> m_keyTarget;
    QPointer<QQuickWindow> m_filteredWindow;
    PropertyNotifier m_notifier{this};
};
