// The approving device of the QR login tests, in a process of its own (its own installation on
// the test's backend folder, given by TOLVIX_BACKEND_DIR and TOLVIX_INSTALLATION_DIR). It signs
// in through the phone-code road and approves the request with its user's data:
//
//   qr_test_approver <session id> <phone number> <first name> <last name> <username>
//
// Exit code 0 when the approval was written; the failure is printed otherwise.
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "auth.h"
#include "await_task.h"
#include "backend_app.h"
#include "failure.h"
#include "folders.h"
#include "services/qr_auth_service.h"
#include "temp_backend.h"

namespace {

QString latestCode(const QString &phoneNumber)
{
    QFile outbox(platform::folders::smsOutboxFile());
    QString code;
    if (outbox.open(QIODevice::ReadOnly))
        for (const QByteArray &line : outbox.readAll().split('\n'))
            if (const QList<QByteArray> parts = line.split('\t'); parts.size() == 3 && parts[1] == phoneNumber.toUtf8())
                code = QString::fromUtf8(parts[2]);
    return code;
}

backend::User signIn(const QString &phoneNumber)
{
    QString verificationId;
    backend::PhoneVerificationCallbacks callbacks;
    callbacks.codeSent = [&](const QString &id, std::optional<int>) { verificationId = id; };
    test_support::awaitTask(backend::Auth::instance().verifyPhoneNumber(phoneNumber, callbacks, -1));
    return test_support::awaitTask(backend::Auth::instance().signInWithCredential(
                                       backend::PhoneAuthProvider::credential(verificationId, latestCode(phoneNumber))))
        .user;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: qr_test_approver <session id> <phone> <first> <last> <username>\n");
        return 2;
    }
    try {
        test_support::awaitTask(backend::BackendApp::initializeApp(TempBackend::testOptions()));
        const backend::User user = signIn(args[2]);
        const QVariantMap userData{
            {"uid", user.uid},           {"phoneNumber", args[2]}, {"firstName", args[3]},
            {"lastName", args[4]},       {"username", args[5]},    {"email", QVariant::fromValue(nullptr)},
            {"timestamp", QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
        };
        test_support::awaitTask(QRAuthService::instance().approveQRAuth(args[1], userData));
        std::printf("%s\n", qPrintable(user.uid));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(failureText(e)));
        return 1;
    }
}
