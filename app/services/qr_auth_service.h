#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/singleton.h"
#include "services/user_service.h"

#include "backend/firestore.h"
#include "backend/qr_session_document.h"

// The QR login request a desktop shows: seven entries in this order (sessionId, timestamp,
// expirationTime, platform, status, type, version).
using QRLoginPayload = OrderedRecord;

// A login request and where it stands, as its qr_sessions document holds it: the document's field
// names and status words are the backend's (backend/qr_session_document.h).
using QRSessionStatus = backend::qr_sessions::Status;
using QRLoginRequest = backend::qr_sessions::SessionDocument;

// The QR login: the desktop makes a short-lived request, stores it as a qr_sessions document and
// shows it as a QR code; a signed-in device scans it, validates it against the stored document and
// approves or rejects it. The document is the only channel between the two devices.
class QRAuthService : public QObject, public core::Singleton<QRAuthService>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Takes the default backend app's database; throws when the backend is not initialised.
    explicit QRAuthService(core::SingletonKey);

    // A new request with a new session id, which becomes the current one; never fails.
    QRLoginPayload generateQRAuthData();
    // The compact JSON text of a new request (made as generateQRAuthData makes it).
    QString generateQRString();
    // The text the QR code carries: compact JSON, keys in payload order.
    static QString payloadText(const QRLoginPayload &payload);

    // Stores the request as its qr_sessions document. Throws "QR oturumu kaydedilemedi".
    QCoro::Task<> saveQRSession(QRLoginPayload payload);
    // Checks a scanned text and its stored document; answers {sessionId, sessionData, isValid}.
    // Throws "QR kod doğrulaması başarısız: " followed by the reason's text.
    QCoro::Task<QVariantMap> validateQRCode(QString scannedText);
    // Throws "QR onayı başarısız".
    QCoro::Task<> approveQRAuth(QString sessionId, QVariantMap userData);
    // Throws "QR reddi başarısız".
    QCoro::Task<> rejectQRAuth(QString sessionId);
    // Signs this installation in as the approver of its approved request sessionId, with the
    // request's secret (held only here). Throws "QR girişi tamamlanamadı" (the reason is logged).
    QCoro::Task<> redeemApproval(QString sessionId);
    // Marks the current request cancelled and forgets it; only logs a failure.
    QCoro::Task<> cancelCurrentSession();
    // The live states of the stored request (the current state first); a missing document is
    // not reported.
    using RequestHandler = std::function<void(const QRLoginRequest &request)>;
    backend::ListenerRegistration listenToQRSession(const QString &sessionId, const QObject *context,
                                                    RequestHandler onNext,
                                                    backend::DocumentReference::ErrorHandler onError = {});

    // What the approving device sends with its approval: the signed-in person's uid and names.
    // Throws "Bu özelliği kullanmak için giriş yapmalısınız" unless both the user record and the
    // session are there.
    static QVariantMap signedInApproverData();
    // The user record a desktop keeps from an approval's userData (the entries checked: text of
    // at most maxUserFieldLength characters, or null). Throws a Failure naming a bad entry.
    static constexpr int maxUserFieldLength = 256;
    static UserProfileRecord userRecordFromApproval(const QVariant &userData, const QDateTime &approvedAt);

    const std::optional<QString> &currentSessionId() const { return m_currentSessionId; }

    // A session id is 32 lower-case hexadecimal digits.
    static bool isWellFormedSessionId(const QVariant &sessionId);
    // At most the first 8 characters of a session id, for log lines: the whole id lets anyone
    // follow the login.
    static QString shortId(const QString &sessionId);

private:
    QString _generateSessionId() const;
    bool _isValidQRData(const OrderedRecord &data) const;
    backend::qr_sessions::DeviceInfo _getDeviceInfo() const;

    backend::Firestore &m_firestore;
    std::optional<QString> m_currentSessionId;
    QHash<QString, QString> m_secrets; // session id -> its one-time secret (the current request's)
};
