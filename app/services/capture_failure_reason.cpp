/*
 * Turns a failed capture's code into a Turkish reason and joins that reason to a notice's lead. An
 * unknown code, another type of exception or a null pointer gives an empty reason, which leaves
 * the lead unchanged.
 */
#include "capture_failure_reason.h"

#include "foundation/failure.h"

QString captureFailureReason(std::exception_ptr failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const Failure &f) {
        const QString &code = f.code();
        const QString &message = f.message();
        // The code does not tell the two devices apart, so the message does: NotFoundError with
        // "video" in its message gives "Kamera bulunamadı", and without either word it is put down
        // to the microphone.
        const bool camera = message.contains(QLatin1String("camera"), Qt::CaseInsensitive)
            || message.contains(QLatin1String("video"), Qt::CaseInsensitive);
        if (code == QLatin1String("NotAllowedError"))
            return camera ? QStringLiteral("Kamera izni reddedildi") : QStringLiteral("Mikrofon izni reddedildi");
        if (code == QLatin1String("NotFoundError"))
            return camera ? QStringLiteral("Kamera bulunamadı") : QStringLiteral("Mikrofon bulunamadı");
        if (code == QLatin1String("NotReadableError"))
            return camera ? QStringLiteral("Kamera açılamadı") : QStringLiteral("Mikrofon açılamadı");
    } catch (...) {
    }
    return {};
}

QString withCaptureFailureReason(const QString &lead, const QString &reason)
{
    return reason.isEmpty() ? lead : lead + QStringLiteral(": ") + reason;
}
