/*
 * Runs phone sign-in by SMS code. sendOTP keeps the caller's callbacks and starts the verification
 * with the handlers from handlersFor; codeSent then stores the verification id and resend token
 * and starts the timeout, after which verifyOTP can pair that id with the typed code and sign in.
 * When the backend verifies by itself, completeAutoVerification signs in instead. The handlers,
 * sendOTP and completeAutoVerification note m_generation when they begin, and
 * clearVerificationData raises it, so late results of an abandoned request no longer reach its
 * callbacks.
 */
#include "phone_auth_service.h"

#include <QPointer>
#include <QStringList>
#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>
#include <utility>

#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/masked.h"
#include "auth/phone_verification.h"
#include "foundation/registry.h"
#include "foundation/unexpected_failure.h"

namespace {

// The log says whether a secret is there, never what it is.
QString presence(bool present)
{
    return present ? QStringLiteral("present") : QStringLiteral("null");
}

QString typeNameOf(const std::exception &e)
{
    // typeid on the reference gives the type actually thrown, not std::exception. The demangled
    // copy is allocated with malloc, hence std::free; if demangling fails, the raw name is used.
    // "St13runtime_error" becomes "std::runtime_error".
    const char *mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString currentStackTrace()
{
    // Holds the stack at the moment of the call, at most 32 frames. Called from a catch block, it
    // shows the way to that handler and not to the throw, whose frames are already unwound.
    void *frames[32];
    const int count = backtrace(frames, 32);
    // One allocation holds the array and its strings, so only the array is freed. It is null when
    // memory runs out; the loop then does nothing and the trace is empty.
    std::unique_ptr<char *, void (*)(void *)> symbols(backtrace_symbols(frames, count), std::free);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i)
        lines << QStringLiteral("#%1 %2").arg(i).arg(QString::fromLocal8Bit(symbols.get()[i]));
    return lines.join(QLatin1Char('\n'));
}

QString textOr(const std::optional<QString> &value, const QString &fallback)
{
    return value ? *value : fallback;
}

// Matched by _getErrorMessage against the whole code, first match first, so a second entry with
// the same code would never be used. The texts are UTF-8 and have to be read with fromUtf8.
const std::pair<const char *, const char *> errorTexts[] = {
    {"invalid-phone-number", "Geçersiz telefon numarası formatı. Lütfen +90 ile başlayan 13 haneli numara girin."},
    {"too-many-requests", "Çok fazla deneme yapıldı. Lütfen 1 saat sonra tekrar deneyin."},
    {"invalid-verification-code", "Geçersiz doğrulama kodu. Lütfen 6 haneli kodu kontrol edin."},
    {"invalid-verification-id", "Geçersiz doğrulama ID'si. Lütfen yeni kod isteyin."},
    {"code-expired", "Doğrulama kodu süresi doldu. Lütfen yeni kod isteyin."},
    {"missing-verification-code", "Doğrulama kodu girilmedi"},
    {"missing-verification-id", "Doğrulama ID'si bulunamadı"},
    {"quota-exceeded", "SMS kotası aşıldı. Lütfen daha sonra tekrar deneyin."},
    {"app-not-authorized", "Uygulama Firebase Console'da Phone Auth için yetkilendirilmemiş"},
    {"missing-app-credential", "Firebase konfigürasyonu eksik"},
    {"session-expired", "Oturum süresi doldu. Lütfen yeniden giriş yapın."},
    {"credential-already-in-use", "Bu telefon numarası zaten kullanımda"},
    {"operation-not-allowed", "Telefon doğrulaması Firebase Console'da aktif değil"},
    {"weak-password", "Şifre çok zayıf"},
    {"network-request-failed", "İnternet bağlantısı hatası. Lütfen bağlantınızı kontrol edin."},
    {"web-context-cancelled", "Web platformunda telefon doğrulaması iptal edildi"},
    {"captcha-check-failed", "reCAPTCHA doğrulaması başarısız"},
    {"billing-not-enabled", "Firebase projede faturalandırma aktif değil"},
    {"project-not-whitelisted", "Proje SMS gönderimi için yetkilendirilmemiş"},
};

// The one extra log line of a few verification failures.
QString failureHint(const QString &code)
{
    if (code == QLatin1String("too-many-requests"))
        return QStringLiteral("❌ TOO MANY REQUESTS - Firebase quota exceeded");
    if (code == QLatin1String("invalid-phone-number"))
        return QStringLiteral("❌ INVALID PHONE NUMBER - Format issue");
    if (code == QLatin1String("app-not-authorized"))
        return QStringLiteral("❌ APP NOT AUTHORIZED - Firebase Console setup issue");
    if (code == QLatin1String("quota-exceeded"))
        return QStringLiteral("❌ QUOTA EXCEEDED - SMS quota limit reached");
    return {};
}

// Lets resendOTP pass a callback on even after clearVerificationData has emptied it: a null one
// becomes a function that does nothing.
PhoneAuthService::TextCallback orNothing(PhoneAuthService::TextCallback callback)
{
    return callback ? std::move(callback) : [](const QString &) {};
}

} // namespace

PhoneAuthService::PhoneAuthService(core::SingletonKey) : m_auth(&backend::Auth::instance()) {}

PhoneAuthService::~PhoneAuthService()
{
    // The timer's callback captures this, so the timer must not outlive the service.
    _cancelTimeoutTimer();
}

// A code without an entry in the table is still shown to the user, unchanged, after a general
// lead.
QString PhoneAuthService::_getErrorMessage(const QString &code)
{
    for (const auto &[errorCode, text] : errorTexts)
        if (code == QLatin1String(errorCode))
            return QString::fromUtf8(text);
    return QStringLiteral("Telefon doğrulama hatası: ") + code;
}

// Only the first character decides: a number that starts with a plus passes unchanged, and another
// gets countryPrefix in front. Nothing else is stripped or checked.
QString PhoneAuthService::formatPhoneNumber(const QString &phoneNumber)
{
    return phoneNumber.startsWith(QLatin1Char('+')) ? phoneNumber : QLatin1String(countryPrefix) + phoneNumber;
}

QString PhoneAuthService::maskedPhone(const QString &phoneNumber)
{
    return core::masked(phoneNumber);
}

std::optional<backend::User> PhoneAuthService::currentUser() const
{
    return m_auth->currentUser();
}

// True means that the request was handed over without an error, not that a code has arrived:
// onCodeSent tells that, and may come later.
QCoro::Task<bool> PhoneAuthService::sendOTP(QString phoneNumber, TextCallback onCodeSent, TimeoutCallback onTimeout,
                                            TextCallback onVerificationCompleted, TextCallback onError)
{
    // Kept for resendOTP, and m_onTimeout also for the timer. The handlers made below hold copies
    // of the other callbacks instead of reading these members.
    m_onCodeSent = onCodeSent;
    m_onTimeout = onTimeout;
    m_onVerificationCompleted = onVerificationCompleted;
    m_onError = onError;

    // The service may be destroyed while the coroutine waits; the QPointer then reads null, so the
    // catch block can check before it touches a member.
    QPointer<PhoneAuthService> self(this);
    const quint64 generation = m_generation;
    // Whether an error reached this request's onError while it was handed over.
    auto errorReported = std::make_shared<bool>(false);
    // The flag is shared and not a plain local, because the handlers keep this function and may
    // call it after the coroutine has ended. It is set even when the caller gave no onError.
    TextCallback reportError = [onError, errorReported](const QString &text) {
        *errorReported = true;
        if (onError)
            onError(text);
    };

    try {
        const QString formatted = formatPhoneNumber(phoneNumber);
        const std::optional<backend::User> user = m_auth->currentUser();
        core::log(QStringLiteral("📱 PHONE AUTH DEBUG INFO:"));
        core::log(QStringLiteral("📱 Original phone: ") + maskedPhone(phoneNumber));
        core::log(QStringLiteral("📱 Formatted phone: ") + maskedPhone(formatted));
        core::log(QStringLiteral("📱 Platform: Mobile"));
        core::log(QStringLiteral("📱 Firebase Auth instance: ") + backend::Auth::typeName());
        core::log(QStringLiteral("📱 Current user: ") + (user ? core::masked(user->uid) : QStringLiteral("None")));

        // Called inside the try, so an exception from here is reported like a failed send, and the
        // backend is not asked at all.
        platform::require<platform::PhoneVerificationSupport>().ensureOffered();
        // m_resendToken is the one an earlier codeSent stored, or empty when none was given or it
        // has been cleared.
        co_await m_auth->verifyPhoneNumber(formatted,
                                           handlersFor(formatted, onCodeSent, onVerificationCompleted, reportError),
                                           autoRetrievalTimeoutMs, m_resendToken);
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ SEND OTP CRITICAL ERROR:"));
        core::log(QStringLiteral("❌ Error: ") + failureText(e));
        core::log(QStringLiteral("❌ Error type: ") + typeNameOf(e));
        core::log(QStringLiteral("❌ Stack trace: ") + currentStackTrace());
        // A request that was cleared meanwhile, or whose service is gone, still counts as failed,
        // but its onError is not called.
        if (self && self->isCurrent(generation))
            reportError(QStringLiteral("OTP gönderimi başarısız: ") + failureText(e));
        else
            *errorReported = true;
    }
    // Also false when verificationFailed reported an error during the wait although
    // verifyPhoneNumber itself did not throw.
    co_return !*errorReported;
}

backend::PhoneVerificationCallbacks PhoneAuthService::handlersFor(const QString &formattedPhone,
                                                                  TextCallback onCodeSent,
                                                                  TextCallback onVerificationCompleted,
                                                                  TextCallback onError)
{
    // Each handler carries this number and returns at once when isCurrent rejects it. The handlers
    // capture this as a plain pointer, so none may run after the service is destroyed.
    const quint64 generation = m_generation;
    backend::PhoneVerificationCallbacks handlers;
    handlers.context = this;

    handlers.codeSent = [this, generation, formattedPhone, onCodeSent](const QString &verificationId,
                                                                       std::optional<int> resendToken) {
        if (!isCurrent(generation))
            return;
        core::log(QStringLiteral("📲 ✅ SUCCESS: OTP code sent successfully"));
        core::log(QStringLiteral("📲 Verification ID: ") + presence(!verificationId.isEmpty()));
        core::log(QStringLiteral("📲 Resend token: ") + presence(resendToken.has_value()));
        core::log(QStringLiteral("📲 Phone: ") + maskedPhone(formattedPhone));
        // State is stored and the timer started before onCodeSent runs, so a callback that calls
        // verifyOTP finds the id, and the effect of one that calls clearVerificationData is not
        // overwritten afterwards.
        m_verificationId = verificationId;
        m_resendToken = resendToken;
        _startTimeoutTimer();
        if (onCodeSent)
            onCodeSent(QStringLiteral("OTP kod gönderildi"));
    };

    handlers.codeAutoRetrievalTimeout = [this, generation](const QString &verificationId) {
        if (!isCurrent(generation))
            return;
        core::log(QStringLiteral("⏰ Code auto-retrieval timeout: ") + presence(!verificationId.isEmpty()));
        // Replaces the id from codeSent, and verifyOTP uses this one from then on. The caller is
        // not told: m_onTimeout belongs to this class's own timer.
        m_verificationId = verificationId;
    };

    handlers.verificationFailed = [this, generation, formattedPhone, onError](const backend::AuthFailure &failure) {
        if (!isCurrent(generation))
            return;
        core::log(QStringLiteral("❌ VERIFICATION FAILED - DETAILED ERROR:"));
        core::log(QStringLiteral("❌ Error code: ") + failure.code());
        core::log(QStringLiteral("❌ Error message: ") + failure.message());
        core::log(QStringLiteral("❌ Error details: ") + failure.toString());
        core::log(QStringLiteral("❌ Phone number used: ") + maskedPhone(formattedPhone));
        if (const QString hint = failureHint(failure.code()); !hint.isEmpty())
            core::log(hint);
        // The caller gets the mapped Turkish text, while the raw code and message go only to the
        // log. A code the table does not know is the exception, as it is part of the text.
        if (onError)
            onError(_getErrorMessage(failure.code()));
    };

    handlers.verificationCompleted = [this, generation, onVerificationCompleted,
                                      onError](const backend::PhoneAuthCredential &credential) {
        if (!isCurrent(generation))
            return;
        core::log(QStringLiteral("✅ Auto-verification completed"));
        core::log(QStringLiteral("✅ Credential: ") + credential.providerId);
        // Started without being awaited, so nobody would receive its exceptions. That is why the
        // coroutine ends in a catch-all that logs them.
        completeAutoVerification(credential, onVerificationCompleted, onError);
    };
    return handlers;
}

QCoro::Task<> PhoneAuthService::completeAutoVerification(backend::PhoneAuthCredential credential,
                                                         TextCallback onVerificationCompleted, TextCallback onError)
{
    QPointer<PhoneAuthService> self(this);
    const quint64 generation = m_generation;
    try {
        const backend::UserCredential signedIn = co_await m_auth->signInWithCredential(credential);
        // The sign-in has already taken place here. If the request was cleared meanwhile, only the
        // callback is withheld; the sign-in is not undone.
        if (!self || !self->isCurrent(generation))
            co_return;
        core::log(QStringLiteral("✅ Auto-verification sign-in successful: ") + core::masked(signedIn.user.uid));
        if (onVerificationCompleted)
            onVerificationCompleted(QStringLiteral("Auto-verified: ") + signedIn.user.uid);
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Auto-verification failed: ") + failureText(e));
        if (self && self->isCurrent(generation) && onError)
            onError(QStringLiteral("Auto-verification failed: ") + failureText(e));
    } catch (...) {
        core::logUnexpected(QStringLiteral("automatic verification"));
    }
}

QCoro::Task<bool> PhoneAuthService::resendOTP(QString phoneNumber)
{
    // The token decides only this log line: without one the request is sent as well, like a first
    // one.
    if (m_resendToken)
        core::log(QStringLiteral("🔄 Resending OTP..."));
    // sendOTP takes its arguments by value, so the stored callbacks are copied before it
    // overwrites the same members. m_onTimeout needs no replacement, because the timer tests it
    // for null.
    co_return co_await sendOTP(phoneNumber, orNothing(m_onCodeSent), m_onTimeout, orNothing(m_onVerificationCompleted),
                               orNothing(m_onError));
}

// Makes no generation check: the outcome goes to the awaiting caller, as a result or an exception,
// even if clearVerificationData ran meanwhile.
QCoro::Task<backend::UserCredential> PhoneAuthService::verifyOTP(QString smsCode)
{
    QPointer<PhoneAuthService> self(this);
    try {
        // The id comes from codeSent or codeAutoRetrievalTimeout. Before either has run, or after
        // clearVerificationData, there is nothing to pair the code with.
        if (!m_verificationId)
            throw Failure(QStringLiteral("Verification ID not found. Please request OTP again."));
        core::log(QStringLiteral("🔐 Verifying OTP: ") + presence(!smsCode.isEmpty()));
        core::log(QStringLiteral("🔐 Verification ID: ") + presence(true));
        const backend::PhoneAuthCredential credential =
            backend::PhoneAuthProvider::credential(*m_verificationId, smsCode);
        core::log(QStringLiteral("🔐 Phone Auth Credential created"));

        backend::UserCredential signedIn = co_await m_auth->signInWithCredential(credential);
        core::log(QStringLiteral("✅ OTP verification successful: ") + core::masked(signedIn.user.uid));
        core::log(QStringLiteral("✅ User phone: ")
                  + (signedIn.user.phoneNumber ? maskedPhone(*signedIn.user.phoneNumber) : QStringLiteral("null")));
        core::log(QStringLiteral("✅ User email: ") + textOr(signedIn.user.email, QStringLiteral("null")));
        // Only a successful sign-in stops the timer: after a wrong code it runs on, and a retry
        // has what is left of the same time. The service may have gone during the wait, hence the
        // check.
        if (self)
            self->_cancelTimeoutTimer();
        co_return signedIn;
    } catch (const backend::AuthFailure &failure) {
        core::log(QStringLiteral("❌ OTP verification failed: ") + failure.code() + QStringLiteral(" - ")
                  + failure.message());
        core::log(QStringLiteral("❌ Error details: ") + failure.toString());
        // The caller sees a text it can show in place of the backend's code: code-expired arrives
        // as "Doğrulama kodu süresi doldu. Lütfen yeni kod isteyin."
        throw Failure(_getErrorMessage(failure.code()));
    } catch (const std::exception &e) {
        // A sign-in that failed is reported as failed, whoever else may be signed in.
        core::log(QStringLiteral("❌ OTP verification error: ") + failureText(e));
        core::log(QStringLiteral("❌ Error type: ") + typeNameOf(e));
        throw Failure(QStringLiteral("OTP doğrulama hatası: ") + failureText(e));
    }
}

// At most one timer runs: another codeSent, as after a resend, cancels the old one and counts the
// full time anew.
void PhoneAuthService::_startTimeoutTimer()
{
    _cancelTimeoutTimer();
    // Firing only informs the caller; the verification id stays stored, so verifyOTP can still be
    // tried. m_onTimeout is read at that moment, so the callback of the latest sendOTP is the one
    // called.
    m_timeoutTimer = core::scheduler().singleShot(verificationTimeoutMs, this, [this] {
        core::log(QStringLiteral("⏰ OTP verification timeout"));
        if (m_onTimeout)
            m_onTimeout();
    });
}

void PhoneAuthService::_cancelTimeoutTimer()
{
    // Without a timer this does nothing, so it may be called repeatedly, as dispose does.
    if (m_timeoutTimer)
        m_timeoutTimer->cancel();
    m_timeoutTimer.reset();
}

// Forgets the current request: verifyOTP then throws until a new id arrives, and resendOTP sends
// without a token and with callbacks that do nothing.
void PhoneAuthService::clearVerificationData()
{
    m_verificationId.reset();
    m_resendToken.reset();
    _cancelTimeoutTimer();
    m_onCodeSent = nullptr;
    m_onTimeout = nullptr;
    m_onVerificationCompleted = nullptr;
    m_onError = nullptr;
    // Handlers made earlier hold the old number and now return early. Otherwise a late codeSent
    // would store an id and start the timer again after they were cleared above.
    ++m_generation;
}

// Leaves the object usable: a later sendOTP takes up the raised generation and works as a first
// request.
void PhoneAuthService::dispose()
{
    _cancelTimeoutTimer();
    clearVerificationData();
}
