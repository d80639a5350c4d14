// The approving device of the QR login tests, in a process of its own (its own installation on
// the test's backend folder, given by TOLVIX_BACKEND_DIR and TOLVIX_INSTALLATION_DIR). It signs
// in through the phone-code road and approves the request with its user's data:
//
//   qr_test_approver <session id> <phone number> <first name> <last name> <username>
//
// Exit code 0 when the approval was written; the failure is printed otherwise.
#include <QGuiApplication>
#include <cstdio>

#include "backend/auth.h"
#include "await_task.h"
#include "backend/backend_app.h"
#include "foundation/failure.h"
#include "desktop/folders.h"
#include "services/qr_auth_service.h"
#include "temp_backend.h"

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
        const backend::User user = TempBackend::signInWithPhone(args[2]);
        const QVariantMap userData{
            {"uid", user.uid},
            {"phoneNumber", args[2]},
            {"firstName", args[3]},
            {"lastName", args[4]},
            {"username", args[5]},
            {"email", QVariant::fromValue(nullptr)},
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
