/*
 * Gets from pictures to an approved login in separate steps: grabbing the screens, decoding their
 * QR texts, then trying those texts against the QR service. The steps share no state here; the
 * caller passes each result on, and must have a user signed in before the approval.
 */
#include "qr_approval.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "scanner/barcode_scanner.h"
#include "foundation/failure.h"
#include "services/qr_auth_service.h"

namespace companion {

QString plainText(const QString &failureText)
{
    // Works on a copy because remove() edits in place; each occurrence goes, so "Exception:
    // Exception: x" becomes "x".
    return QString(failureText).remove(QStringLiteral("Exception: "));
}

QStringList qrTextsIn(const QImage &image)
{
    QStringList texts;
    for (const platform::Barcode &code : platform::decodeBarcodes(image))
        if (code.format == QLatin1String("QRCode") && code.rawValue && !code.rawValue->isEmpty())
            texts << *code.rawValue;
    return texts;
}

QList<QImage> grabScreens()
{
    QList<QImage> pictures;
    for (QScreen *screen : QGuiApplication::screens()) {
        // Window 0: the whole screen, whatever window shows the code.
        const QImage picture = screen->grabWindow(0).toImage();
        // A screen that yields no picture is skipped, so one unreadable screen does not spoil the
        // others.
        if (!picture.isNull())
            pictures << picture;
    }
    return pictures;
}

QCoro::Task<QString> approveLoginCode(QStringList texts, StepReporter report)
{
    QRAuthService &qrAuth = QRAuthService::instance();
    QStringList refusals;
    QString sessionId;
    // A throwing text is noted and the next one tried; once one is valid, earlier refusals are
    // dropped.
    for (const QString &text : texts) {
        try {
            const QVariantMap result = co_await qrAuth.validateQRCode(text);
            if (result.value(QStringLiteral("isValid")).toBool()) {
                sessionId = result.value(QStringLiteral("sessionId")).toString();
                break;
            }
        } catch (const std::exception &e) {
            refusals << plainText(failureText(e));
        }
    }
    // Also catches a valid result without a session id. Refusals "a" and "b" read "a; b".
    if (sessionId.isEmpty())
        throw Failure(refusals.isEmpty() ? QStringLiteral("QR kod bulunamadı") : refusals.join(QStringLiteral("; ")));
    report(QStringLiteral("QR kod doğrulandı: oturum ") + QRAuthService::shortId(sessionId) + QStringLiteral("..."));

    // The scanner's own rule and data: only a signed-in device approves.
    const QVariantMap approver = QRAuthService::signedInApproverData();
    try {
        co_await qrAuth.approveQRAuth(sessionId, approver);
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("QR işlemi başarısız: ") + plainText(failureText(e)));
    }
    co_return sessionId;
}

} // namespace companion
