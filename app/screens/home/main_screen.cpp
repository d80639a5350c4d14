/*
 * Keeps the state behind the application's frame: the selected area, the sidebar, the call pill
 * and the way out. Selecting an area or setting the host leads to showArea, which replaces the one
 * live area screen. Call and voice channel signals all end in rebuilt, after which the view reads
 * the indicator getters again, and these compute their answer from the services each time. A
 * refused pop first leads back to area 0 and from there to the exit question.
 */
#include "main_screen.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include "core/form_factor.h"
#include "core/freed_memory.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/provided.h"
#include "core/screen.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "screens/home/call_indicator.h"
#include "services/user_service.h"
#include "services/voice_channel_service.h"
#include "services/webrtc_service.h"

namespace {

// One area of the application; its position in the list is the index that m_selectedIndex holds.
struct NavigationItem
{
    QString icon;       // not selected (outlined form)
    QString activeIcon; // selected (filled form)
    QString label;
    QString description;
    QString screenType;
};

// Built once on first use. The order matters: the selected index points into this list, and
// onPopRefused treats index 0 as the place to return to before leaving. A new area needs only an
// entry here, with a screen type that can be created.
const QList<NavigationItem> &navigationItemList()
{
    static const QList<NavigationItem> items = {
        {QStringLiteral("chat_bubble_outline"), QStringLiteral("chat_bubble"), QStringLiteral("Mesajlar"),
         QStringLiteral("Özel mesajlar ve sohbetler"), QStringLiteral("MessagesScreen")},
        {QStringLiteral("people_outline"), QStringLiteral("people"), QStringLiteral("Topluluklar"),
         QStringLiteral("Sesli sohbet, gruplar ve topluluklar"), QStringLiteral("CommunityScreen")},
        {QStringLiteral("storefront"), QStringLiteral("store"), QStringLiteral("Pazaryeri"),
         QStringLiteral("Alışveriş ve ürünler"), QStringLiteral("MarketplaceScreen")},
        {QStringLiteral("person_outline"), QStringLiteral("person"), QStringLiteral("Profil"),
         QStringLiteral("Hesap ve ayarlar"), QStringLiteral("ProfileScreen")},
    };
    return items;
}

// Desktops (macOS, Windows, Linux) get the desktop layout.
class BuildFormFactor : public core::FormFactor
{
public:
    bool isDesktop() const override
    {
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN) || defined(Q_OS_LINUX)
        return true;
#else
        return false;
#endif
    }
};

// Reads both services afresh, so nothing is cached here that could go stale between two signals.
CallIndicatorInput currentCallInput()
{
    const WebRTCService &calls = WebRTCService::instance();
    const VoiceChannelService &voice = VoiceChannelService::instance();
    CallIndicatorInput input;
    input.callState = calls.callState();
    input.callType = calls.callType();
    input.remoteUserName = calls.remoteUserName();
    input.remoteUserAvatar = calls.remoteUserAvatar();
    input.formattedDuration = calls.getFormattedDuration();
    // Only a fully connected channel counts; while one is still being joined, the pill keeps
    // describing the call.
    input.inVoiceChannel = voice.channelState() == VoiceChannelState::connected;
    input.channelName = voice.currentChannelName();
    return input;
}

} // namespace

// The layout is chosen once, here; isDesktop is a constant property, so a form factor registered
// later does not change this object.
MainScreenState::MainScreenState(QObject *parent) : QObject(parent), m_isDesktop(platformIsDesktop())
{
    // The call engine's changes rebuild the frame; so do the voice channel's, so that leaving the
    // channel from the pill updates it.
    connect(&WebRTCService::instance(), &WebRTCService::changed, this, &MainScreenState::_onCallStateChanged);
    // The duration has its own signal, and the pill's subtitle shows it while a call is connected.
    connect(&WebRTCService::instance(), &WebRTCService::callDurationChanged, this,
            &MainScreenState::_onCallStateChanged);
    connect(&VoiceChannelService::instance(), &VoiceChannelService::changed, this,
            &MainScreenState::_onCallStateChanged);
    // A profile edit shows in the sidebar's footer at once.
    connect(&UserService::instance(), &UserService::userDataChanged, this, &MainScreenState::userChanged);
}

MainScreenState::~MainScreenState()
{
    // The pointer is null if the area has already been destroyed elsewhere, which prevents a
    // second delete.
    if (m_currentArea)
        delete m_currentArea.data();
}

bool MainScreenState::platformIsDesktop()
{
    // Static, so that the fallback outlives this call when it is handed on by reference.
    static BuildFormFactor build;
    return core::providedOr<core::FormFactor>(build).isDesktop();
}

QStringList MainScreenState::areaScreenTypes()
{
    QStringList types;
    for (const NavigationItem &item : navigationItemList())
        types << item.screenType;
    return types;
}

// The screen type is left out: the view gets only what it displays, and screens are created in
// showArea.
QVariantList MainScreenState::navigationItems() const
{
    QVariantList list;
    for (const NavigationItem &item : navigationItemList()) {
        list << QVariantMap{
            {QStringLiteral("icon"), item.icon},
            {QStringLiteral("activeIcon"), item.activeIcon},
            {QStringLiteral("label"), item.label},
            {QStringLiteral("description"), item.description},
        };
    }
    return list;
}

void MainScreenState::setAreaHost(QQuickItem *host)
{
    if (host == m_areaHost)
        return;
    // Stored before showArea runs, because that reads it. A null host therefore removes the
    // current area and creates none.
    m_areaHost = host;
    emit areaHostChanged();
    showArea();
}

// Only the selected area's screen exists: the previous one is disposed and the new one made afresh.
void MainScreenState::showArea()
{
    if (QQuickItem *previous = m_currentArea) {
        // Cleared first, so that currentArea no longer returns the outgoing screen while it is
        // being taken down.
        m_currentArea = nullptr;
        // deleteLater only takes effect once control is back in the event loop. Hiding and
        // detaching the old screen now keeps it from showing beside the new one, and the delay
        // lets a handler of that screen which led here finish.
        previous->setVisible(false);
        previous->setParentItem(nullptr);
        previous->deleteLater();
        // Once the previous area is gone (its deletion was posted first), what it held goes back.
        QMetaObject::invokeMethod(
            this, [engine = QPointer<QQmlEngine>(qmlEngine(previous))] { core::releaseFreedMemory(engine); },
            Qt::QueuedConnection);
    }
    QQmlEngine *engine = m_areaHost ? qmlEngine(m_areaHost) : nullptr;
    if (engine) {
        // If creation throws, the failure is logged and m_currentArea stays null: the selected
        // index remains and the frame shows no area until the next successful showArea.
        try {
            m_currentArea = core::createScreenItem(
                *engine, core::Screen::type(navigationItemList().at(m_selectedIndex).screenType), m_areaHost);
        } catch (const std::exception &e) {
            core::log(QStringLiteral("❌ Cannot show area: ") + failureText(e));
        }
    }
    // Sent on failure and without a host too, since the previous area is gone in those cases as
    // well.
    emit currentAreaChanged();
}

QString MainScreenState::userFullName() const
{
    return UserService::instance().fullName();
}

QString MainScreenState::userInitials() const
{
    return UserService::instance().initials();
}

// This getter and the five below each describe the indicator anew and pick one field. They agree
// with each other as long as the services do not change between the reads.
bool MainScreenState::showCallIndicator() const
{
    return describeCallIndicator(currentCallInput()).visible;
}

bool MainScreenState::indicatorShowsVoiceChannel() const
{
    return describeCallIndicator(currentCallInput()).showsVoiceChannel;
}

QString MainScreenState::indicatorBadge() const
{
    return describeCallIndicator(currentCallInput()).badge;
}

QString MainScreenState::indicatorTitle() const
{
    return describeCallIndicator(currentCallInput()).title;
}

QString MainScreenState::indicatorSubtitle() const
{
    return describeCallIndicator(currentCallInput()).subtitle;
}

QString MainScreenState::indicatorIcon() const
{
    return describeCallIndicator(currentCallInput()).icon;
}

void MainScreenState::_selectTab(int index)
{
    // With four areas, 0 to 3 are accepted. Selecting the current area again does nothing, so its
    // screen is not thrown away and rebuilt.
    if (index < 0 || index >= navigationItemList().size() || index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    // Sent before showArea, so handlers of this signal still find the previous area in place.
    emit selectedIndexChanged();
    showArea();
}

void MainScreenState::_expandSidebar()
{
    if (m_isSidebarExpanded)
        return;
    m_isSidebarExpanded = true;
    emit sidebarExpandedChanged();
    // Off the desktop, expanding also asks the view for the drawer. Because of the early return
    // above, a further request is made only after _collapseSidebar has reset the flag.
    if (!m_isDesktop)
        _showMobileDrawer();
}

void MainScreenState::_collapseSidebar()
{
    if (!m_isSidebarExpanded)
        return;
    m_isSidebarExpanded = false;
    emit sidebarExpandedChanged();
}

void MainScreenState::pointerLeftSidebar()
{
    // Not withdrawn when the pointer comes back: the sidebar then collapses under it.
    core::scheduler().singleShot(sidebarCollapseDelayMs, this, [this] { _collapseSidebar(); });
}

void MainScreenState::_showMobileDrawer()
{
    emit drawerRequested();
}

void MainScreenState::onPopRefused()
{
    // From area 2, for example, the first refused pop selects area 0 and the second asks whether
    // to leave.
    if (m_selectedIndex == 0)
        _showExitDialog();
    else
        _selectTab(0);
}

void MainScreenState::_showExitDialog()
{
    // The returned task is dropped: the coroutine carries on by itself once the question is
    // answered.
    exitDialog();
}

QCoro::Task<> MainScreenState::exitDialog()
{
    // The answer may come after this object has been destroyed, so a guarded pointer is taken
    // before the wait and checked after it.
    QPointer<MainScreenState> self(this);
    core::Confirmation question;
    question.title = QStringLiteral("Çıkış Yap");
    question.message = QStringLiteral("Uygulamadan çıkmak istediğinize emin misiniz?");
    question.verb = QStringLiteral("Çıkış Yap");
    const bool leave = co_await core::OverlayHost::instance().confirm(question);
    if (!self || !leave)
        co_return;
    core::Navigator &navigator = core::Navigator::instance();
    // With a page below the shell, leaving means going back to it; the window stays open.
    if (navigator.canPop()) {
        navigator.pop();
        co_return;
    }
    // Nothing below the shell: leaving it means leaving the application, not an empty window.
    if (QQuickItem *stack = navigator.stackView(); stack && stack->window())
        stack->window()->close();
}

void MainScreenState::_onCallStateChanged()
{
    emit rebuilt();
}

void MainScreenState::endFromIndicator()
{
    // Decided by the same rule that fills the pill, at the moment of the press, so the button ends
    // what the pill describes.
    if (describeCallIndicator(currentCallInput()).showsVoiceChannel)
        VoiceChannelService::instance().leaveChannel();
    else
        WebRTCService::instance().endCall();
}

void MainScreenState::openCallScreen()
{
    const WebRTCService &calls = WebRTCService::instance();
    // Name and avatar are read when the pill is pressed; missing ones get the defaults of
    // callScreenFor.
    const CallScreenRequest request = callScreenFor(calls.callType(), calls.remoteUserName(), calls.remoteUserAvatar());
    core::Navigator::instance().push(core::Screen::type(request.typeName, request.properties));
}
