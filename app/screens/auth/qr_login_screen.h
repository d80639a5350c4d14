#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "backend/listener_registration.h"
#include "backend/qr_session_document.h"
#include "backend/shared_rules.h"
#include "foundation/scheduler.h"
#include "services/user_service.h"

class QRAuthService;
using QRLoginRequest = backend::qr_sessions::SessionDocument;

// The desktop's sign-in: shows one login request as a QR code with a five-minute countdown and
// listens to its document until a signed-in device approves it (the approving user's data
// becomes this installation's user record and the main shell the only page), rejects it, or the
// request is cancelled. Made by QRLoginScreen.qml; it lives and dies with the view.
class QRLoginScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString qrData READ qrData NOTIFY changed)
    Q_PROPERTY(QString sessionId READ sessionId NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isExpired READ isExpired NOTIFY changed)
    Q_PROPERTY(QString timeRemaining READ timeRemaining NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY changed)
    Q_PROPERTY(QString serviceWebAddress READ serviceWebAddress CONSTANT)

public:
    // The countdown runs as long as the request lives.
    static constexpr int codeLifetimeSeconds = int(backend::rules::qrRequestLifetimeMs / 1000);

    explicit QRLoginScreenState(QObject *parent = nullptr);
    ~QRLoginScreenState() override;

    QString qrData() const { return m_qrData.value_or(QString()); }
    QString sessionId() const { return m_sessionId.value_or(QString()); }
    bool isLoading() const { return m_isLoading; }
    bool isExpired() const { return m_isExpired; }
    QString timeRemaining() const { return m_timeRemaining; }
    QString statusMessage() const { return m_statusMessage; }
    bool hasCode() const { return m_qrData.has_value(); }
    static QString serviceWebAddress();

    // The screen was first shown: make the first code.
    Q_INVOKABLE void checkPlatform();
    // The action button: a new code replaces the shown one (ignored while one is being made).
    Q_INVOKABLE void generateNewQR();
    // The app bar's back arrow: the login screen replaces this one.
    Q_INVOKABLE void goBack();

    // The record an approval leaves: the approved one, or, for the person already stored here, the
    // stored record with only its missing entries taken from the approval.
    static UserProfileRecord mergedWithStored(const UserProfileRecord *stored, UserProfileRecord approved);
    // "4:59" for 299 seconds.
    static QString formatRemaining(int seconds);

signals:
    void changed();

private:
    QCoro::Task<> _checkPlatform();
    QCoro::Task<> _generateNewQR();
    void _listenToSession();
    void _startExpirationTimer();
    void _onCountdownTick();
    void _onSessionChange(const QRLoginRequest &request);
    void _onSessionError(const QString &failure);
    QCoro::Task<> _handleApproval(QRLoginRequest request);
    void _handleRejection();
    void _handleCancellation();
    void _stopListeningAndCountdown();
    // Cancels the request with this id when it is still this installation's current one.
    static QCoro::Task<> cancelIfCurrent(QPointer<QRAuthService> service, QString sessionId);

    // The service is asked for when needed: it cannot exist without the backend, and the screen
    // must still show why a code cannot be made.
    static QRAuthService &qrAuthService();
    std::optional<QString> m_qrData;
    std::optional<QString> m_sessionId;
    core::TimerPtr m_expirationTimer;
    backend::ListenerRegistration m_sessionSubscription;
    bool m_isLoading = false;
    bool m_isExpired = false;
    bool m_isApproving = false;
    int m_remainingSeconds = codeLifetimeSeconds;
    QString m_timeRemaining = QStringLiteral("5:00");
    QString m_statusMessage = QStringLiteral("QR kodu mobil uygulama ile tarayın");
};
