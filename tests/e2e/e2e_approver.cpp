// The approving installation of the end-to-end QR login test: a test driver around the real
// application library. It signs this installation in through the phone-code road (or not), runs
// the application's own start-up, opens the scanner through the navigator and answers the approval
// dialog as told. What happens is written to standard output, one "WORD<TAB>text" line per event:
//
//   e2e_approver approve|reject <phone> <first name> <last name> <username>
//   e2e_approver signed-out <session id to try to approve directly>
#include <QFile>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "app_entry.h"
#include "auth.h"
#include "backend_app.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "failure.h"
#include "folders.h"
#include "generated_plugin_registrant.h"
#include "log.h"
#include "main.h"
#include "scheduler.h"
#include "services/qr_auth_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"

namespace {
void report(const QString &word, const QString &text = {})
{
    std::fprintf(stdout, "%s\t%s\n", qPrintable(word), text.toUtf8().constData());
    std::fflush(stdout);
}

// Runs the event loop until ready() holds or timeoutMs pass.
QCoro::Task<bool> waitUntil(std::function<bool()> ready, qint64 timeoutMs)
{
    for (qint64 waited = 0; !ready(); waited += 50) {
        if (waited > timeoutMs)
            co_return false;
        co_await core::sleep(50);
    }
    co_return true;
}

QString smsCodeFor(const QString &phone)
{
    QFile outbox(platform::folders::smsOutboxFile());
    if (!outbox.open(QIODevice::ReadOnly))
        return {};
    QString code;
    for (const QString &line : QString::fromUtf8(outbox.readAll()).split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() == 3 && fields[1] == phone)
            code = fields[2].trimmed();
    }
    return code;
}

// The SMS-code road of the backend, as the phone sign-in screen walks it.
QCoro::Task<QString> signInWithPhone(QString phone)
{
    backend::Auth &auth = backend::Auth::instance();
    auto verificationId = std::make_shared<QString>();
    backend::PhoneVerificationCallbacks callbacks;
    callbacks.codeSent = [verificationId](const QString &id, std::optional<int>) { *verificationId = id; };
    callbacks.verificationFailed = [](const backend::AuthFailure &failure) {
        report(QStringLiteral("FAILED"), failureText(failure));
    };
    co_await auth.verifyPhoneNumber(phone, callbacks, 60000);
    // Named first: GCC 12 destroys the captures of a lambda written inside a co_await twice.
    const std::function<bool()> codeSent = [verificationId] { return !verificationId->isEmpty(); };
    const bool sent = co_await waitUntil(codeSent, 5000);
    if (!sent)
        throw Failure(QStringLiteral("no code was sent"));
    const backend::UserCredential credential = co_await auth.signInWithCredential(
        backend::PhoneAuthProvider::credential(*verificationId, smsCodeFor(phone)));
    co_return credential.user.uid;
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

UserProfileRecord profileRecord(const QStringList &arguments, const QString &uid)
{
    return UserProfileRecord{
        {QStringLiteral("firstName"), arguments.value(3)},
        {QStringLiteral("lastName"), arguments.value(4)},
        {QStringLiteral("username"), arguments.value(5)},
        {QStringLiteral("phoneNumber"), arguments.value(2)},
        {QStringLiteral("uid"), uid},
    };
}

// After the scanner's refusal: a direct approval, which the backend must refuse as well.
QCoro::Task<> tryForgedApproval(QString sessionId)
{
    const std::function<bool()> snackBarShown = [] { return !core::OverlayHost::instance().shownSnackBars().isEmpty(); };
    const bool answered = co_await waitUntil(snackBarShown, 20000);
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

QCoro::Task<> run(QStringList arguments)
{
    const QString mode = arguments.value(1);
    const bool signedIn = mode == QLatin1String("approve") || mode == QLatin1String("reject");
    try {
        if (signedIn) {
            co_await backend::BackendApp::initializeApp(app::backendOptions());
            const QString phone = arguments.value(2);
            const QString uid = co_await signInWithPhone(phone);
            co_await UserService::instance().initialize();
            co_await UserService::instance().saveUserData(profileRecord(arguments, uid));
            report(QStringLiteral("UID"), uid);
        }
        // The application's own start-up and root window.
        tolvix_app_main();
        const std::function<bool()> screenShown = [] { return core::Navigator::instance().depth() > 0; };
        const bool shown = co_await waitUntil(screenShown, 15000);
        if (!shown)
            throw Failure(QStringLiteral("the root window did not open"));
        if (signedIn) {
            const std::function<bool()> loggedIn = [] { return SessionManager::instance().isLoggedIn(); };
            const bool started = co_await waitUntil(loggedIn, 10000);
            if (!started)
                throw Failure(QStringLiteral("the session did not start"));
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
    registerGeneratedPlugins();
    // Never outlives its test.
    QTimer::singleShot(60000, &application, [] { QCoreApplication::exit(3); });
    auto running = run(application.arguments());
    return application.exec();
}
