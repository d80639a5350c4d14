/*
 * Drives the code entry of the phone sign-in: six one-digit boxes feed one joined code, which goes
 * to PhoneAuthService and, once accepted, leads to a session and the next screen. Input runs from
 * enterText through _onOTPChanged, which moves the focus and starts _verifyOTP when the last box
 * completes the code. A typed code and the service's own completion callback meet in
 * _handleVerificationSuccess. The coroutines watch the object through a QPointer, since the screen
 * can be destroyed while they wait. The phone number has to be set before start(), which requests
 * the code for it.
 */
#include "otp_verification_screen.h"

#include <QPointer>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/masked.h"
#include "services/firebase_firestore_service.h"
#include "services/phone_auth_service.h"
#include "services/session_manager.h"
#include "screens/auth/sign_in_finish.h"
#include "services/user_service.h"
#include "foundation/unexpected_failure.h"

namespace {

// The sign-in screens show a failure's message without the "Exception: " lead-in.
QString withoutExceptionPrefix(QString text)
{
    // Every occurrence goes, not only one at the start; a text without it comes back unchanged.
    return text.remove(QStringLiteral("Exception: "));
}

core::Screen mandatoryProfileScreen(const QString &phoneNumber)
{
    return core::Screen::type(QStringLiteral("MandatoryProfileScreen"), {{QStringLiteral("phoneNumber"), phoneNumber}});
}

} // namespace

// The list begins with six empty strings, so indexes 0 to 5 can be read and assigned before
// anything is typed.
OTPVerificationScreenState::OTPVerificationScreenState(QObject *parent)
    : QObject(parent), m_controllers(codeLength, QString())
{
}

OTPVerificationScreenState::~OTPVerificationScreenState()
{
    if (m_resendTimer)
        m_resendTimer->cancel();
    // Asking first keeps the teardown from creating the service just to dispose of it.
    if (PhoneAuthService::hasInstance())
        PhoneAuthService::instance().dispose();
}

void OTPVerificationScreenState::setPhoneNumber(const QString &phoneNumber)
{
    if (phoneNumber == m_phoneNumber)
        return;
    m_phoneNumber = phoneNumber;
    emit phoneNumberChanged();
}

QString OTPVerificationScreenState::resendLabel() const
{
    if (m_resendCountdown <= 0)
        return QStringLiteral("Kodu yeniden gönder");
    // With 42 seconds left this gives "Yeniden gönder (42)".
    return QStringLiteral("Yeniden gönder (%1)").arg(m_resendCountdown);
}

void OTPVerificationScreenState::start()
{
    // A repeated call would request a second code and restart the countdown.
    if (m_started)
        return;
    m_started = true;
    // The task is not awaited: a QCoro task runs at once up to its first wait, so the countdown
    // starts without waiting for the service's answer.
    _sendOTP();
    _startResendTimer();
}

void OTPVerificationScreenState::setFocusedBox(int index)
{
    if (index == m_focusedBox)
        return;
    m_focusedBox = index;
    emit focusedBoxChanged();
}

void OTPVerificationScreenState::setErrorMessage(std::optional<QString> message)
{
    // The signal goes out even for an equal message. Callers rely on that: they change m_isLoading
    // or m_isResending first and let this one call announce both.
    m_errorMessage = std::move(message);
    emit stateChanged();
}

void OTPVerificationScreenState::focusBox(int index)
{
    if (index >= 0 && index < codeLength)
        setFocusedBox(index);
}

void OTPVerificationScreenState::enterText(int index, const QString &text)
{
    if (index < 0 || index >= codeLength)
        return;
    // Only ASCII digits count, while QChar::isDigit would also accept those of other scripts. A
    // pasted "a47" becomes "47" and then "4"; the rest is not spread over the following boxes.
    QString digits;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    const QString value = digits.left(1);
    // A refused character leaves the box as it was, and an unchanged box reports no change.
    if (value == m_controllers[index]) {
        // The signal is still sent so that a view bound to codeDigits can read the stored digit
        // again and drop the refused character.
        emit codeDigitsChanged();
        return;
    }
    _onOTPChanged(value, index);
}

void OTPVerificationScreenState::_onOTPChanged(const QString &value, int index)
{
    // The index is not checked here: enterText has done so, and a direct caller must pass 0 to 5.
    m_controllers[index] = value;
    emit codeDigitsChanged();

    bool verifyNow = false;
    // A digit in box 2 moves the focus to box 3; one in box 5 takes the focus away and asks for
    // verification. Emptying box 3 steps back to box 2, while emptying box 0 leaves the focus
    // alone.
    if (value.size() == 1) {
        if (index < codeLength - 1) {
            setFocusedBox(index + 1);
        } else {
            setFocusedBox(-1);
            verifyNow = true;
        }
    } else if (value.isEmpty() && index > 0) {
        setFocusedBox(index - 1);
    }
    if (m_errorMessage)
        setErrorMessage(std::nullopt);
    // The attempt starts after the clearing above so that its own outcome stays visible. From the
    // last box an incomplete code would only set the message that this same change clears.
    if (verifyNow && _getOTPCode().size() == codeLength)
        _verifyOTP();
}

QString OTPVerificationScreenState::_getOTPCode() const
{
    // Empty boxes add nothing, so a gap shortens the result: 1, 2, empty, 4, 5, 6 gives "12456".
    // Its size of 5 is how callers recognise an incomplete code.
    return m_controllers.join(QString());
}

QCoro::Task<> OTPVerificationScreenState::_sendOTP()
{
    QPointer<OTPVerificationScreenState> self(this);
    auto onCodeSent = [self](const QString &text) {
        if (!self)
            return;
        self->setErrorMessage(std::nullopt);
        self->_showSnackBar(text, false);
    };
    auto onTimeout = [self] {
        if (self)
            self->_showSnackBar(QStringLiteral("Doğrulama kodu süresi doldu"), true);
    };
    auto onVerificationCompleted = [self](const QString &) {
        if (self)
            self->_handleVerificationSuccess();
    };
    auto onError = [self](const QString &text) {
        if (!self)
            return;
        self->m_isLoading = false;
        self->setErrorMessage(text);
        self->_showSnackBar(text, true);
    };
    try {
        co_await PhoneAuthService::instance().sendOTP(m_phoneNumber, onCodeSent, onTimeout, onVerificationCompleted,
                                                      onError);
    } catch (const std::exception &e) {
        // Only the service's creation can fail here (no backend app); sendOTP itself reports
        // through onError.
        onError(QStringLiteral("OTP gönderimi başarısız: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("sending the code"));
    }
}

void OTPVerificationScreenState::_startResendTimer()
{
    m_resendCountdown = resendSeconds;
    // Without this a restart could leave two timers counting the same number down.
    if (m_resendTimer)
        m_resendTimer->cancel();
    m_resendTimer = core::scheduler().periodic(1000, this, [this](core::Timer &timer) {
        --m_resendCountdown;
        // The sixtieth tick brings the counter from 1 to 0 and ends the timer; the signal after it
        // lets the view see canResend turn true.
        if (m_resendCountdown <= 0)
            timer.cancel();
        emit stateChanged();
    });
    emit stateChanged();
}

void OTPVerificationScreenState::verify()
{
    _verifyOTP();
}

void OTPVerificationScreenState::resend()
{
    _resendOTP();
}

QCoro::Task<> OTPVerificationScreenState::_verifyOTP()
{
    const QString code = _getOTPCode();
    // verify() can be called with boxes still empty, so the length is tested here as well as in
    // _onOTPChanged.
    if (code.size() != codeLength) {
        setErrorMessage(QStringLiteral("Lütfen 6 haneli kodu eksiksiz girin"));
        co_return;
    }
    m_isLoading = true;
    setErrorMessage(std::nullopt);

    QPointer<OTPVerificationScreenState> self(this);
    try {
        // The line records only that a code is present and masks the number.
        core::log(QStringLiteral("🔐 Verifying OTP: present for phone: ")
                  + PhoneAuthService::maskedPhone(m_phoneNumber));
        const backend::UserCredential signedIn = co_await PhoneAuthService::instance().verifyOTP(code);
        core::log(QStringLiteral("✅ OTP verification result: ") + core::masked(signedIn.user.uid));
        if (!self)
            co_return;
        // This handles its own exceptions, so the handler below deals with a failed verifyOTP, not
        // with a failed sign-in afterwards.
        co_await _handleVerificationSuccess();
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ OTP verification failed: ") + failureText(e));
        if (!self)
            co_return;
        m_isLoading = false;
        setErrorMessage(withoutExceptionPrefix(failureText(e)));
        _showSnackBar(*m_errorMessage, true);
    } catch (...) {
        core::logUnexpected(QStringLiteral("code verification"));
    }
}

QCoro::Task<> OTPVerificationScreenState::_handleVerificationSuccess()
{
    QPointer<OTPVerificationScreenState> self(this);
    const QString phoneNumber = m_phoneNumber;
    try {
        // A failure here reaches the outer handler, which shows the message and keeps the person
        // on this page.
        co_await SessionManager::instance().completeSignIn();
        if (!self)
            co_return;
        if (const std::optional<backend::User> user = PhoneAuthService::instance().currentUser()) {
            // Failures while loading or storing the document are only logged. Control then falls
            // through to the mandatory profile, as it does for a missing or empty document.
            try {
                const std::optional<QVariantMap> document =
                    co_await FirebaseFirestoreService::instance().getUserData(user->uid);
                if (document && !document->isEmpty()) {
                    co_await UserService::instance().saveUserData(UserProfileRecord::fromVariantMap(*document));
                    core::log(QStringLiteral("✅ Existing user data loaded from Firestore"));
                    if (self)
                        sign_in::openMainShell(sign_in::ShellEntry::ByRouteName);
                    // Without this return the mandatory profile would replace the shell just
                    // opened.
                    co_return;
                }
            } catch (const std::exception &e) {
                core::log(QStringLiteral("⚠️ Error loading user data from Firestore: ") + failureText(e));
            }
        }
        if (self)
            core::Navigator::instance().pushReplacement(mandatoryProfileScreen(phoneNumber));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_isLoading = false;
        setErrorMessage(QStringLiteral("Giriş işlemi başarısız: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("the sign-in after verification"));
    }
}

QCoro::Task<> OTPVerificationScreenState::_resendOTP()
{
    // The countdown blocks early requests, and the flag blocks a second press while the first is
    // still waiting.
    if (m_resendCountdown > 0 || m_isResending)
        co_return;
    m_isResending = true;
    setErrorMessage(std::nullopt);

    QPointer<OTPVerificationScreenState> self(this);
    try {
        const bool accepted = co_await PhoneAuthService::instance().resendOTP(m_phoneNumber);
        if (!self)
            co_return;
        // A refused request restarts the 60 seconds too; after an exception the counter stays at
        // 0, so another press can follow at once.
        _startResendTimer();
        // A refused request already showed its error; it is not also announced as sent. The
        // answer to the press shows now, not behind older notices still waiting their turn.
        if (accepted) {
            core::OverlayHost::instance().clearSnackBars();
            _showSnackBar(QStringLiteral("Kod yeniden gönderildi"), false);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setErrorMessage(withoutExceptionPrefix(failureText(e)));
        _showSnackBar(*m_errorMessage, true);
    } catch (...) {
        core::logUnexpected(QStringLiteral("resending the code"));
    }
    m_isResending = false;
    emit stateChanged();
}

void OTPVerificationScreenState::_showSnackBar(const QString &message, bool isError)
{
    core::Theme &theme = core::Theme::instance();
    core::SnackBar snackBar;
    snackBar.text = message;
    snackBar.background = isError ? theme.error() : theme.primary();
    snackBar.floating = true;
    core::OverlayHost::instance().showSnackBar(snackBar);
}
