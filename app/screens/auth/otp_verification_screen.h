#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "foundation/scheduler.h"

// The page of the phone-number sign-in where the person enters the six-digit SMS code: asks for a
// code when it opens, counts down 60 seconds before a new code may be requested, verifies the
// code and leads a person with a stored `users` document to the main shell, anyone else to the
// mandatory profile. The view (OTPVerificationScreen.qml) creates it and calls start().
class OTPVerificationScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY phoneNumberChanged)
    Q_PROPERTY(QStringList codeDigits READ codeDigits NOTIFY codeDigitsChanged)
    Q_PROPERTY(int focusedBox READ focusedBox NOTIFY focusedBoxChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isResending READ isResending NOTIFY stateChanged)
    Q_PROPERTY(int resendCountdown READ resendCountdown NOTIFY stateChanged)
    Q_PROPERTY(bool canResend READ canResend NOTIFY stateChanged)
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY stateChanged)

public:
    static constexpr int codeLength = 6;
    static constexpr int resendSeconds = 60;

    explicit OTPVerificationScreenState(QObject *parent = nullptr);
    // Disposal: the countdown stops and the service's verification ends.
    ~OTPVerificationScreenState() override;

    QString phoneNumber() const { return m_phoneNumber; }
    void setPhoneNumber(const QString &phoneNumber);
    QStringList codeDigits() const { return m_controllers; }
    int focusedBox() const { return m_focusedBox; }
    bool isLoading() const { return m_isLoading; }
    bool isResending() const { return m_isResending; }
    int resendCountdown() const { return m_resendCountdown; }
    bool canResend() const { return m_resendCountdown <= 0 && !m_isResending; }
    QString resendLabel() const;
    bool hasError() const { return m_errorMessage.has_value(); }
    QString errorText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // The screen is first shown: a code is requested and the countdown starts.
    Q_INVOKABLE void start();
    // What the person typed or pasted into box index: digits only, at most one.
    Q_INVOKABLE void enterText(int index, const QString &text);
    // The person put the focus into a box (a click).
    Q_INVOKABLE void focusBox(int index);
    // "Doğrula" and "Kodu yeniden gönder".
    Q_INVOKABLE void verify();
    Q_INVOKABLE void resend();

    // The operations of the screen (C++ callers and tests).
    QCoro::Task<> _sendOTP();
    void _startResendTimer();
    void _onOTPChanged(const QString &value, int index);
    QString _getOTPCode() const;
    QCoro::Task<> _verifyOTP();
    QCoro::Task<> _handleVerificationSuccess();
    QCoro::Task<> _resendOTP();
    void _showSnackBar(const QString &message, bool isError);

signals:
    void phoneNumberChanged();
    void codeDigitsChanged();
    void focusedBoxChanged();
    void stateChanged();

private:
    void setFocusedBox(int index);
    void setErrorMessage(std::optional<QString> message);

    QString m_phoneNumber;
    QStringList m_controllers;
    int m_focusedBox = -1; // -1: no box has the focus
    bool m_isLoading = false;
    bool m_isResending = false;
    int m_resendCountdown = resendSeconds;
    core::TimerPtr m_resendTimer;
    std::optional<QString> m_errorMessage;
    bool m_started = false;
};
