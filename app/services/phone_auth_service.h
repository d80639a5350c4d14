#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/auth.h"
#include "core/singleton.h"
#include "foundation/scheduler.h"

// Signs a person in by phone number and SMS code through the authentication service: sends a
// code (again with the service's resend token), arms a one-minute verification timeout once a
// code is on its way, turns the entered code into a sign-in and translates the service's error
// codes into Turkish texts. One pending verification at a time.
//
// The callbacks belong to the caller (they reach into its screen): the caller calls
// clearVerificationData() or dispose() when it goes away, and from then on nothing that arrives
// for an earlier request reaches them.
//
// Codes, verification ids and resend tokens never reach the log (only whether one is present);
// phone numbers show their last two digits.
class PhoneAuthService : public QObject, public core::Singleton<PhoneAuthService>
{
    Q_OBJECT

public:
    using TextCallback = std::function<void(const QString &text)>;
    using TimeoutCallback = std::function<void()>;

    static constexpr const char *countryPrefix = "+90";
    static constexpr qint64 autoRetrievalTimeoutMs = 60000;
    static constexpr qint64 verificationTimeoutMs = 60000;

    // Needs the default backend app; throws without it.
    explicit PhoneAuthService(core::SingletonKey);
    ~PhoneAuthService() override;

    // Asks the service to send a code to phoneNumber. Never fails: every failure reaches onError.
    // Completes once the service has taken the request (true) or an error was reported (false).
    QCoro::Task<bool> sendOTP(QString phoneNumber, TextCallback onCodeSent, TimeoutCallback onTimeout,
                              TextCallback onVerificationCompleted, TextCallback onError);
    // sendOTP again with the callbacks of the last request (and its resend token, when held).
    QCoro::Task<bool> resendOTP(QString phoneNumber);
    // Signs in with the code of the pending verification. Throws a Failure whose message is the
    // text for the person.
    QCoro::Task<backend::UserCredential> verifyOTP(QString smsCode);

    std::optional<backend::User> currentUser() const;

    // Ends the verification: the timeout, the verification data and the stored callbacks go.
    void dispose();
    void clearVerificationData();

    // The Turkish text for an error code of the authentication service.
    static QString _getErrorMessage(const QString &code);
    // "+90" in front of a number that does not begin with "+"; nothing else is changed.
    static QString formatPhoneNumber(const QString &phoneNumber);
    // For the log: every character but the last two hidden.
    static QString maskedPhone(const QString &phoneNumber);

    // Read by tests.
    const std::optional<QString> &verificationId() const { return m_verificationId; }
    const std::optional<int> &resendToken() const { return m_resendToken; }
    bool timeoutArmed() const { return m_timeoutTimer && m_timeoutTimer->isActive(); }

private:
    void _startTimeoutTimer();
    void _cancelTimeoutTimer();
    backend::PhoneVerificationCallbacks handlersFor(const QString &formattedPhone, TextCallback onCodeSent,
                                                    TextCallback onVerificationCompleted, TextCallback onError);
    QCoro::Task<> completeAutoVerification(backend::PhoneAuthCredential credential,
                                           TextCallback onVerificationCompleted, TextCallback onError);
    // A request's events count only while its generation is the current one.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    backend::Auth *m_auth;
    std::optional<QString> m_verificationId;
    std::optional<int> m_resendToken;
    core::TimerPtr m_timeoutTimer;
    TextCallback m_onCodeSent;
    TimeoutCallback m_onTimeout;
    TextCallback m_onVerificationCompleted;
    TextCallback m_onError;
    // Raised by clearVerificationData / dispose, so that events of earlier requests do nothing.
    quint64 m_generation = 0;
};
