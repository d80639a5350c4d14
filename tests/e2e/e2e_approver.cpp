// The approving installation of the end-to-end QR login test: a test driver around the real
// application library. It signs this installation in through the phone-code road as
// tolvix-companion does (or not), runs the application's own start-up, opens the scanner through
// the navigator and answers the approval dialog as told. What happens is written to standard
// output, one "WORD<TAB>text" line per event:
//
//   e2e_approver approve|reject <phone> <first name> <last name> <username>
//   e2e_approver signed-out <session id to try to approve directly>
//   e2e_approver pay <phone> <first name> <last name> <username> <amount> <description> <admin API base>
//     (the profile's wallet card sends one payment request to the administration server)
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "app_entry.h"
#include "backend/backend_app.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "platform_plugins.h"
#include "foundation/log.h"
#include "main.h"
#include "phone_sign_in.h"
#include "foundation/scheduler.h"
#include "services/qr_auth_service.h"
#include "screens/profile/profile_screen.h"
#include "services/session_manager.h"

namespace {
void report(const QString &word, const QString &text = {})
{
    std::fprintf(stdout, "%s\t%s\n", qPrintable(word), text.toUtf8().constData());
    std::fflush(stdout);
}

void answerApprovalDialogs(const QString &mode)
{
    auto &overlays = core::OverlayHost::instance();
    QObject::connect(&overlays, &core::OverlayHost::overlaysChanged, &overlays, [mode, &overlays] {
        core::OverlayEntry *top = overlays.topOverlay();
        if (!top || top->name() != QLatin1String("QRApprovalDialog") || top->property("answered").toBool())
            return;
        top->setProperty("answered", true);
        report("DIALOG", top->screen().properties.value(QStringLiteral("sessionIdPreview")).toString());
        // Answered a moment later, as a person would, once the dialog is drawn.
        QTimer::singleShot(300, top, [&overlays, top, mode] {
            if (overlays.topOverlay() == top)
                overlays.close(mode == "approve");
        });
    });
    QObject::connect(&overlays, &core::OverlayHost::snackBarChanged, &overlays, [&overlays] {
        if (const core::SnackBar *snackBar = overlays.currentSnackBar())
            report("SNACK", snackBar->text);
    });
}

// After the scanner's refusal: a direct approval, which the backend must refuse as well.
QCoro::Task<> tryForgedApproval(QString sessionId)
{
    const std::function<bool()> snackBarShown = [] { return !core::OverlayHost::instance().shownSnackBars().isEmpty(); };
    const bool answered = co_await companion::waitUntil(snackBarShown, 20000);
    if (!answered)
        throw Failure(QStringLiteral("no answer to the scan"));
    QString outcome = QStringLiteral("approved");
    try {
        const QVariantMap userData{{QStringLiteral("uid"), QStringLiteral("someone-else")}};
        co_await QRAuthService::instance().approveQRAuth(sessionId, userData);
    } catch (const std::exception &e) {
        outcome = failureText(e);
    }
    report(QStringLiteral("FORGED"), outcome);
}

// The wallet card's request, from this installation's signed-in user.
QCoro::Task<> sendPaymentRequest(QString amount, QString description, QString adminApiBase)
{
    ProfileScreenState::setAdminApiBaseUrlForTesting(adminApiBase);
    ProfileScreenState profile;
    co_await profile._submitPaymentRequest(amount, description);
    report(QStringLiteral("PAID"), amount);
    QCoreApplication::exit(0);
}

QCoro::Task<> run(QStringList arguments)
{
    const QString mode = arguments.value(1);
    const bool paying = mode == QLatin1String("pay");
    const bool signedIn = paying || mode == QLatin1String("approve") || mode == QLatin1String("reject");
    try {
        if (signedIn) {
            co_await backend::BackendApp::initializeApp(app::backendOptions());
            const companion::ProfileNames names{arguments.value(3), arguments.value(4), arguments.value(5)};
            const companion::StepReporter step = [](const QString &line) { report(QStringLiteral("STEP"), line); };
            const companion::SignInResult signedIn = co_await companion::signIn(arguments.value(2), names, step);
            report(QStringLiteral("UID"), signedIn.uid);
        }
        if (paying) {
            co_await sendPaymentRequest(arguments.value(6), arguments.value(7), arguments.value(8));
            co_return;
        }
        // The application's own start-up and root window.
        tolvix_app_main();
        const std::function<bool()> screenShown = [] { return core::Navigator::instance().depth() > 0; };
        const bool shown = co_await companion::waitUntil(screenShown, 15000);
        if (!shown)
            throw Failure(QStringLiteral("the root window did not open"));
        if (signedIn) {
            const std::function<bool()> loggedIn = [] { return SessionManager::instance().isLoggedIn(); };
            const bool started = co_await companion::waitUntil(loggedIn, 10000);
            if (!started)
                throw Failure(QStringLiteral("the session did not start"));
        }
        if (!signedIn) {
            // The login page sends itself on to the QR login page by replacing the top page: the
            // scanner goes on top only after that, or it would be the page replaced.
            const std::function<bool()> onQrLogin = [] {
                const core::Navigator::Page *top = core::Navigator::instance().top();
                return top && top->screen.name() == QLatin1String("QRLoginScreen");
            };
            const bool redirected = co_await companion::waitUntil(onQrLogin, 15000);
            if (!redirected)
                throw Failure(QStringLiteral("the login page did not open the QR login"));
        }
        answerApprovalDialogs(mode);
        core::Navigator::instance().pushNamed(QStringLiteral("/qr-scanner"));
        report(QStringLiteral("SCANNER"));
        if (!signedIn)
            co_await tryForgedApproval(arguments.value(2));
    } catch (const std::exception &e) {
        report(QStringLiteral("ERROR"), failureText(e));
        QCoreApplication::exit(2);
    }
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tolvix2"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tolvix"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    core::setLogSink([](const QString &line) {
        std::fprintf(stderr, "[approver] %s\n", line.toUtf8().constData());
    });
    registerPlatformPlugins();
    // Never outlives its test.
    QTimer::singleShot(60000, &application, [] { QCoreApplication::exit(3); });
    auto running = run(application.arguments());
    return application.exec();
}
