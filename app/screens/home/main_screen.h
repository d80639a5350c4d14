#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "foundation/scheduler.h"

// The signed-in application's frame: a sidebar with the four areas and the selected area's
// screen beside it, with a floating call indicator while a call is in progress. Desktops get the
// hover-expanding sidebar; other platforms an icon rail, a drawer and a quick-access tab.
class MainScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isSidebarExpanded READ isSidebarExpanded NOTIFY sidebarExpandedChanged)
    Q_PROPERTY(bool isDesktop READ isDesktop CONSTANT)
    Q_PROPERTY(QVariantList navigationItems READ navigationItems CONSTANT)
    // Where the selected area's screen is placed; set by the view.
    Q_PROPERTY(QQuickItem *areaHost READ areaHost WRITE setAreaHost NOTIFY areaHostChanged)
    Q_PROPERTY(QQuickItem *currentArea READ currentArea NOTIFY currentAreaChanged)
    Q_PROPERTY(QString userFullName READ userFullName NOTIFY userChanged)
    Q_PROPERTY(QString userInitials READ userInitials NOTIFY userChanged)
    // The floating call indicator, as of the last rebuild.
    Q_PROPERTY(bool showCallIndicator READ showCallIndicator NOTIFY rebuilt)
    Q_PROPERTY(bool indicatorShowsVoiceChannel READ indicatorShowsVoiceChannel NOTIFY rebuilt)
    Q_PROPERTY(QString indicatorBadge READ indicatorBadge NOTIFY rebuilt)
    Q_PROPERTY(QString indicatorTitle READ indicatorTitle NOTIFY rebuilt)
    Q_PROPERTY(QString indicatorSubtitle READ indicatorSubtitle NOTIFY rebuilt)
    // "group", "videocam" or "phone"
    Q_PROPERTY(QString indicatorIcon READ indicatorIcon NOTIFY rebuilt)

public:
    static constexpr int sidebarAnimationMs = 300;
    static constexpr int sidebarCollapseDelayMs = 500;

    explicit MainScreenState(QObject *parent = nullptr);
    ~MainScreenState() override;

    // Desktops (macOS, Windows, Linux) get the desktop layout, unless a test registered another
    // core::FormFactor.
    static bool platformIsDesktop();

    int selectedIndex() const { return m_selectedIndex; }
    bool isSidebarExpanded() const { return m_isSidebarExpanded; }
    bool isDesktop() const { return m_isDesktop; }
    QVariantList navigationItems() const;
    // The QML type of each area's screen, in area order.
    static QStringList areaScreenTypes();

    QQuickItem *areaHost() const { return m_areaHost; }
    void setAreaHost(QQuickItem *host);
    QQuickItem *currentArea() const { return m_currentArea; }

    QString userFullName() const;
    QString userInitials() const;

    bool showCallIndicator() const;
    bool indicatorShowsVoiceChannel() const;
    QString indicatorBadge() const;
    QString indicatorTitle() const;
    QString indicatorSubtitle() const;
    QString indicatorIcon() const;

    Q_INVOKABLE void _selectTab(int index);
    Q_INVOKABLE void _expandSidebar();
    Q_INVOKABLE void _collapseSidebar();
    // The pointer left the desktop sidebar: it collapses a little later.
    Q_INVOKABLE void pointerLeftSidebar();
    Q_INVOKABLE void _showMobileDrawer();
    // A pop request the shell refused: area 0 asks whether to leave, other areas go to area 0.
    Q_INVOKABLE void onPopRefused();
    Q_INVOKABLE void _showExitDialog();
    // The indicator's end button: leaves the voice channel or ends the call (not awaited).
    Q_INVOKABLE void endFromIndicator();
    // The indicator's pill: opens the call's screen again.
    Q_INVOKABLE void openCallScreen();

signals:
    void selectedIndexChanged();
    void sidebarExpandedChanged();
    void userChanged();
    void areaHostChanged();
    void currentAreaChanged();
    // Something the frame shows changed (call state, user record): the view reads it again.
    void rebuilt();
    void drawerRequested();

private:
    void _onCallStateChanged();
    QCoro::Task<> exitDialog();
    void showArea();

    int m_selectedIndex = 0;
    bool m_isSidebarExpanded = false;
    bool m_isDesktop = true;
    QPointer<QQuickItem> m_areaHost;
    QPointer<QQuickItem> m_currentArea;
};
