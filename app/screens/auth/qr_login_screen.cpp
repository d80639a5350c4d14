#include "qr_login_screen.h"

#include "backend/backend_values.h"
#include "backend/text_kind.h"
#include "build_settings.h"
#include "core/navigator.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "services/qr_auth_service.h"
#include "screens/auth/sign_in_finish.h"
#include "foundation/unexpected_failure.h"

namespace {

const QString statusScanPrompt = QStringLiteral("QR kodu mobil uygulama ile tarayın");

} // namespace

using backend::isText;

QRLoginScreenState::QRLoginScreenState(QObject *parent) : QObject(parent) {}

QRAuthService &QRLoginScreenState::qrAuthService()
{
    return QRAuthService::instance();
}

QRLoginScreenState::~QRLoginScreenState()
{
    // The shown request's document is left as it is: the next generation cancels it.
    _stopListeningAndCountdown();
}

QString QRLoginScreenState::serviceWebAddress()
{
    return QString::fromUtf8(build_settings::serviceWebAddress);
}

QString QRLoginScreenState::formatRemaining(int seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void QRLoginScreenState::checkPlatform()
{
    _checkPlatform();
}

QCoro::Task<> QRLoginScreenState::_checkPlatform()
{
    // Every platform shows the code; nothing to test.
    co_await _generateNewQR();
}

void QRLoginScreenState::generateNewQR()
{
    if (m_isLoading)
        return;
    _generateNewQR();
}

void QRLoginScreenState::goBack()
{
    core::Navigator::instance().pushReplacement(core::Screen::type(QStringLiteral("LoginScreen")));
}

void QRLoginScreenState::_stopListeningAndCountdown()
{
    m_sessionSubscription.remove();
    if (m_expirationTimer) {
        m_expirationTimer->cancel();
        m_expirationTimer.reset();
    }
}

QCoro::Task<> QRLoginScreenState::cancelIfCurrent(QPointer<QRAuthService> service, QString sessionId)
{
    if (service && service->currentSessionId() == sessionId)
        co_await service->cancelCurrentSession();
}

QCoro::Task<> QRLoginScreenState::_generateNewQR()
{
    QPointer<QRLoginScreenState> self(this);
    m_isLoading = true;
    m_isExpired = false;
    m_isApproving = false;
    m_statusMessage = QStringLiteral("QR kod oluşturuluyor...");
    emit changed();
    try {
        // Stop listening before the previous document is cancelled, so that its cancellation is
        // never reported to the new code.
        _stopListeningAndCountdown();
        // Held weakly: the screen may be gone when a wait ends, and the service with it in tests.
        QPointer<QRAuthService> service(&qrAuthService());
        co_await service->cancelCurrentSession();
        if (!self || !service)
            co_return;

        QRLoginPayload payload = service->generateQRAuthData();
        const QString text = QRAuthService::payloadText(payload);
        const QString sessionId = payload.value(QStringLiteral("sessionId")).toString();
        co_await service->saveQRSession(std::move(payload));
        if (!self) {
            // Closed while the request was being stored: nobody will show or cancel it.
            co_await cancelIfCurrent(service, sessionId);
            co_return;
        }

        m_qrData = text;
        m_sessionId = sessionId;
        m_isLoading = false;
        m_statusMessage = statusScanPrompt;
        emit changed();
        _listenToSession();
        _startExpirationTimer();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The previous code has been cancelled by now: show the placeholder, not a dead code.
        m_qrData.reset();
        m_sessionId.reset();
        m_isLoading = false;
        m_statusMessage = QStringLiteral("QR kod oluşturulamadı: ") + failureText(e);
        emit changed();
    } catch (...) {
        core::logUnexpected(QStringLiteral("making a QR code"));
    }
}

void QRLoginScreenState::_listenToSession()
{
    if (!m_sessionId)
        return;
    m_sessionSubscription = qrAuthService().listenToQRSession(
        *m_sessionId, this, [this](const QRLoginRequest &request) { _onSessionChange(request); },
        [this](const auto &failure) { _onSessionError(failure.toString()); });
}

void QRLoginScreenState::_onSessionChange(const QRLoginRequest &request)
{
    switch (request.status) {
    case QRSessionStatus::approved:
        _handleApproval(request);
        break;
    case QRSessionStatus::rejected:
        _handleRejection();
        break;
    case QRSessionStatus::cancelled:
        _handleCancellation();
        break;
    case QRSessionStatus::pending:
    case QRSessionStatus::unknown:
        break;
    }
}

void QRLoginScreenState::_onSessionError(const QString &failure)
{
    core::log(QStringLiteral("❌ QR session listener error: ") + failure);
    m_sessionSubscription.remove();
    m_statusMessage = QStringLiteral("QR oturumu dinlenemedi: ") + failure;
    emit changed();
}

void QRLoginScreenState::_startExpirationTimer()
{
    if (m_expirationTimer)
        m_expirationTimer->cancel();
    m_remainingSeconds = codeLifetimeSeconds;
    m_expirationTimer = core::scheduler().periodic(1000, this, [this](core::Timer &) { _onCountdownTick(); });
}

void QRLoginScreenState::_onCountdownTick()
{
    --m_remainingSeconds;
    if (m_remainingSeconds > 0) {
        m_timeRemaining = formatRemaining(m_remainingSeconds);
        emit changed();
        return;
    }
    m_expirationTimer->cancel();
    m_expirationTimer.reset();
    m_isExpired = true;
    m_timeRemaining = QStringLiteral("0:00");
    m_statusMessage = QStringLiteral("QR kodu süresi doldu. Yeni kod oluşturun.");
    emit changed();
    // The listener stays attached: the cancellation comes back through it. A newer request of
    // this installation (another login screen's) is not this screen's to cancel.
    if (m_sessionId)
        cancelIfCurrent(&qrAuthService(), *m_sessionId);
}

UserProfileRecord QRLoginScreenState::mergedWithStored(const UserProfileRecord *stored, UserProfileRecord approved)
{
    const QString uid = QStringLiteral("uid");
    if (!stored || !isText(stored->value(uid)) || stored->value(uid) != approved.value(uid))
        return approved;
    // The same person signing in again: what was edited here stays; only what is missing is added.
    UserProfileRecord merged = *stored;
    for (const QString &key : approved.keys())
        if (!merged.contains(key) || backend::isNull(merged.value(key)))
            merged.insert(key, approved.value(key));
    return merged;
}

QCoro::Task<> QRLoginScreenState::_handleApproval(QRLoginRequest request)
{
    // An approval that arrives after the code ended (expired, rejected, cancelled) or while one
    // is being applied signs nobody in.
    if (m_isExpired || m_isApproving)
        co_return;
    QPointer<QRLoginScreenState> self(this);
    m_isApproving = true;
    m_statusMessage = QStringLiteral("Giriş onaylandı! Yönlendiriliyor...");
    emit changed();
    try {
        UserProfileRecord approved = QRAuthService::userRecordFromApproval(request.userData, core::scheduler().now());
        if (!m_sessionId)
            throw Failure(QStringLiteral("QR oturumu bulunamadı"));
        // This installation signs in for itself with the request's secret; from here on it is
        // signed in like any other, with a session of its own.
        co_await qrAuthService().redeemApproval(*m_sessionId);
        UserProfileRecord record = mergedWithStored(UserService::instance().userData().get(), std::move(approved));
        co_await UserService::instance().saveUserData(std::move(record));
        co_await sign_in::finish(this, sign_in::ShellEntry::AsOnlyScreen);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_isApproving = false;
        m_statusMessage = QStringLiteral("Giriş işlemi başarısız: ") + failureText(e);
        emit changed();
    } catch (...) {
        core::logUnexpected(QStringLiteral("the QR approval"));
    }
}

void QRLoginScreenState::_handleRejection()
{
    m_statusMessage = QStringLiteral("Giriş reddedildi. Yeni QR kod oluşturun.");
    m_isExpired = true;
    emit changed();
}

void QRLoginScreenState::_handleCancellation()
{
    // A cancelled request can change no more: nothing further to listen to.
    m_sessionSubscription.remove();
    m_statusMessage = QStringLiteral("QR oturumu iptal edildi. Yeni QR kod oluşturun.");
    m_isExpired = true;
    emit changed();
}
