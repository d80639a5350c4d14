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
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <future>
#include <thread>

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
#include "scanner/barcode_scanner.h"
#include "screens/auth/qr_scanner_screen.h"
#include "services/qr_auth_service.h"
#include "screens/profile/profile_screen.h"
#include "services/admin_service.h"
#include "services/session_manager.h"

namespace {
// Never outlives its test.
constexpr int lifeMs = 60000;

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

// What the scanner page's camera delivered, for the diagnostics of a scan that never came: lines
// on standard error as it happens, and the last frame kept as a picture.
struct ScannerWatch
{
    QElapsedTimer sincePush;
    int frames = 0;
    QPointer<QRScannerScreenState> state;
    QPointer<platform::ScannerController> controller;
};
ScannerWatch &scannerWatch()
{
    static ScannerWatch watch;
    return watch;
}
void trace(const QString &line)
{
    std::fprintf(stderr, "[approver] [scanner %lld ms] %s\n", scannerWatch().sincePush.elapsed(),
                 line.toUtf8().constData());
}

void attachToController()
{
    ScannerWatch &watch = scannerWatch();
    platform::ScannerController *controller = watch.state ? watch.state->scannerController() : nullptr;
    if (!controller || controller == watch.controller)
        return;
    watch.controller = controller;
    trace(QStringLiteral("controller made"));
    QObject::connect(controller, &platform::ScannerController::frameChanged, controller, [controller] {
        const int frames = ++scannerWatch().frames;
        if (frames == 1 || frames % 20 == 0)
            trace(QStringLiteral("frame %1 (%2x%3)")
                      .arg(frames)
                      .arg(controller->lastFrame().width())
                      .arg(controller->lastFrame().height()));
    });
    QObject::connect(controller, &platform::ScannerController::detected, controller,
                     [](const platform::BarcodeCapture &capture) {
                         trace(QStringLiteral("detected %1 code(s)").arg(capture.barcodes.size()));
                     });
    QObject::connect(controller, &platform::ScannerController::failed, controller,
                     [](const QString &message) { trace(QStringLiteral("camera failed: ") + message); });
}

QCoro::Task<> watchTheScanner()
{
    scannerWatch().sincePush.start();
    const std::function<bool()> pageShown = [] {
        QQuickItem *page = core::Navigator::instance().topItem();
        return page && page->findChild<QRScannerScreenState *>();
    };
    const bool shown = co_await companion::waitUntil(pageShown, 20000);
    if (!shown) {
        trace(QStringLiteral("the scanner page did not show"));
        co_return;
    }
    QRScannerScreenState *state = core::Navigator::instance().topItem()->findChild<QRScannerScreenState *>();
    scannerWatch().state = state;
    trace(QStringLiteral("page shown"));
    QObject::connect(state, &QRScannerScreenState::changed, state, attachToController);
    attachToController();
}

// One line of what the scanner saw, with its last frame decoded once more (on a thread of its own,
// given 10 s: a decode that never ends is worth saying too) and kept as a picture.
QString whatTheScannerSaw()
{
    const ScannerWatch &watch = scannerWatch();
    if (!watch.state)
        return QStringLiteral("no scanner page");
    QString line = QStringLiteral("body %1, %2 frame(s)").arg(watch.state->body()).arg(watch.frames);
    if (!watch.controller)
        return line + QStringLiteral(", no camera");
    line += QStringLiteral(", %1 decoded%2, %3")
                .arg(watch.controller->framesDecoded())
                .arg(watch.controller->isDecoding() ? QStringLiteral(" (one decoding now)") : QString())
                .arg(watch.controller->isRunning() ? QStringLiteral("running") : QStringLiteral("stopped"));
    const QImage frame = watch.controller->lastFrame();
    if (frame.isNull())
        return line;
    const QString path =
        QDir::temp().filePath(QStringLiteral("e2e-approver-frame-%1.png").arg(QCoreApplication::applicationPid()));
    frame.save(path);
    auto decoded = std::make_shared<std::promise<int>>();
    std::future<int> codes = decoded->get_future();
    QElapsedTimer decoding;
    decoding.start();
    std::thread([decoded, frame] { decoded->set_value(int(platform::decodeBarcodes(frame).size())); }).detach();
    if (codes.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return line + QStringLiteral(", the last frame's decode takes over 10 s, kept as ") + path;
    return line
        + QStringLiteral(", last frame %1 code(s) in %2 ms, kept as %3")
              .arg(codes.get())
              .arg(decoding.elapsed())
              .arg(path);
}

// After the scanner's refusal: a direct approval, which the backend must refuse as well.
QCoro::Task<> tryForgedApproval(QString sessionId)
{
    // The screen answers the scan with a snack bar, or shows its error view when the camera fails;
    // the bound is only for a hang (this process ends at lifeMs anyway).
    const std::function<bool()> answeredOrFailed = [] {
        const ScannerWatch &watch = scannerWatch();
        return !core::OverlayHost::instance().shownSnackBars().isEmpty()
            || (watch.state && watch.state->body() == QLatin1String("error"));
    };
    const bool answered = co_await companion::waitUntil(answeredOrFailed, lifeMs);
    if (!answered || core::OverlayHost::instance().shownSnackBars().isEmpty()) {
        report(QStringLiteral("SAW"), whatTheScannerSaw());
        throw Failure(answered ? QStringLiteral("the scanner failed: ") + scannerWatch().state->errorMessage()
                               : QStringLiteral("no answer to the scan"));
    }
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
    AdminService::apiSettings().baseUrl = adminApiBase;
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
        watchTheScanner();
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
    core::setLogSink([](const QString &line) { std::fprintf(stderr, "[approver] %s\n", line.toUtf8().constData()); });
    registerPlatformPlugins();
    QTimer::singleShot(lifeMs, &application, [] { QCoreApplication::exit(3); });
    auto running = run(application.arguments());
    return application.exec();
}
