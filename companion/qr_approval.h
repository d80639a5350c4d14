#pragma once
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "phone_sign_in.h"

// Approving a desktop's QR login from a picture of it, as the scanner page approves what its
// camera reads, for a program without a camera page.
namespace companion {

// The texts of the QR codes in an image, read with the scanner's decoder, in the order found.
QStringList qrTextsIn(const QImage &image);

// One picture of each screen of the display (empty without a display to read).
QList<QImage> grabScreens();

// Checks the texts in order as the scanner checks a scanned text, and approves the first that is a
// pending login request of this application with the signed-in user's data, through the same
// service call as the scanner's approval. Answers the approved request's session id. Throws a
// Failure with the reason (every refusal's text when none is approvable).
QCoro::Task<QString> approveLoginCode(QStringList texts, StepReporter report);

// A failure's text for the person: without the "Exception: " markers.
QString plainText(const QString &failureText);

} // namespace companion
