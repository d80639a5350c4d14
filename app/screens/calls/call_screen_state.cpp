#include "call_screen_state.h"

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"

CallScreenState::CallScreenState(QObject *parent) : QObject(parent), m_webrtcService(&WebRTCService::instance())
{
    // The animations belong to a screen opened while the call connects, and end when it connects.
    m_pulseRunning = m_webrtcService->callState() == CallState::connecting;
    connect(m_webrtcService, &WebRTCService::changed, this, &CallScreenState::_onCallStateChanged);
    connect(m_webrtcService, &WebRTCService::callDurationChanged, this, &CallScreenState::timeShownChanged);
}

CallScreenState::~CallScreenState()
{
    // The options sheet names this screen's call: it goes with the screen.
    m_disposed = true; // the sheet's waiting coroutine resumes below and must act on nothing
    if (m_sheet && core::OverlayHost::hasInstance())
        core::OverlayHost::instance().finish(m_sheet.data());
}

void CallScreenState::setContactName(const QString &name)
{
    if (name == m_contactName)
        return;
    m_contactName = name;
    emit changed();
}

void CallScreenState::setContactAvatar(const QString &avatar)
{
    if (avatar == m_contactAvatar)
        return;
    m_contactAvatar = avatar;
    emit changed();
}

void CallScreenState::setIsOutgoing(bool outgoing)
{
    if (outgoing == m_isOutgoing)
        return;
    m_isOutgoing = outgoing;
    emit changed();
}

void CallScreenState::setPage(QQuickItem *page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit changed();
}

QString CallScreenState::duration() const
{
    return isConnected() ? m_webrtcService->getFormattedDuration() : QString();
}

void CallScreenState::_onCallStateChanged()
{
    const CallState state = callState();
    if (state == CallState::connected)
        m_pulseRunning = false;
    emit changed();
    emit timeShownChanged();
    if (state == CallState::disconnected || state == CallState::failed)
        closeScreen();
}

void CallScreenState::closeScreen()
{
    if (m_closing)
        return;
    core::Navigator &navigator = core::Navigator::instance();
    // Only this page, and only while it is the top one: a second close (a failure after a
    // disconnection, a notification after the end button) would pop the page beneath.
    if (!m_page || navigator.topItem() != m_page)
        return;
    m_closing = true;
    emit changed();
    navigator.pop();
}

void CallScreenState::runEngineStep(QCoro::Task<void> task, QString lead)
{
    [](QCoro::Task<void> step, QString failureLead) -> QCoro::Task<void> {
        try {
            co_await std::move(step);
        } catch (...) {
            core::log(failureLead + failureText(std::current_exception()));
        }
    }(std::move(task), std::move(lead));
}

void CallScreenState::toggleAudioMute()
{
    runEngineStep(m_webrtcService->toggleAudioMute(), QStringLiteral("Error toggling audio mute: "));
}

void CallScreenState::toggleSpeaker()
{
    // The platform's switch may fail after the flag was inverted: show the flag as it now is.
    QPointer<CallScreenState> self(this);
    [](QCoro::Task<void> step, QPointer<CallScreenState> screen) -> QCoro::Task<void> {
        try {
            co_await std::move(step);
        } catch (...) {
            core::log(QStringLiteral("Error toggling speaker: ") + failureText(std::current_exception()));
            if (screen)
                emit screen->changed();
        }
    }(m_webrtcService->toggleSpeaker(), self);
}

void CallScreenState::endCall()
{
    runEngineStep(m_webrtcService->endCall(), QStringLiteral("Error ending call: "));
    closeScreen();
}

void CallScreenState::showSnackBar(const QString &text, const QColor &background)
{
    core::SnackBar snackBar;
    snackBar.text = text;
    snackBar.background = background;
    snackBar.durationMs = 4000;
    core::OverlayHost::instance().showSnackBar(snackBar);
}

void CallScreenState::openSheet(const QString &typeName, const QVariantMap &properties)
{
    if (m_sheet)
        return;
    runSheet(typeName, properties);
}

QCoro::Task<void> CallScreenState::runSheet(QString typeName, QVariantMap properties)
{
    QPointer<CallScreenState> self(this);
    try {
        core::OverlayHost &overlays = core::OverlayHost::instance();
        QCoro::Task<QVariant> shown = overlays.showBottomSheet(core::Screen::type(typeName, properties));
        m_sheet = overlays.topOverlay(); // the sheet just opened
        const QVariant answer = co_await std::move(shown);
        if (!self || m_disposed)
            co_return;
        m_sheet.clear();
        if (answer.typeId() == QMetaType::QString)
            onSheetAnswer(answer.toString());
    } catch (...) {
        core::log(QStringLiteral("Error showing call options: ") + failureText(std::current_exception()));
        if (self)
            m_sheet.clear();
    }
}
