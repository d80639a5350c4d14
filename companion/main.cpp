// tolvix-companion: the signed-in device a person on one machine does not have. It is an
// installation of its own (its own folder, its own signed-in user) on the application's backend
// folder: it signs in through the SMS-code road, reading the code from the backend's outbox, and
// approves the QR login code that the application shows, read from the screen or an image file.
//
// Each step is one line on standard output; a failure is one "Hata: ..." line on standard error
// and exit status 1 (2 for a command line that cannot be used).
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

#include "backend/backend_app.h"
#include "companion_options.h"
#include "foundation/failure.h"
#include "platform_plugins.h"
#include "foundation/log.h"
#include "main.h"
#include "phone_sign_in.h"
#include "qr_approval.h"
#include "foundation/scheduler.h"
#include "services/phone_auth_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"

namespace {

using companion::CompanionOptions;

constexpr qint64 screenWaitMs = 10000;
constexpr qint64 screenRetryMs = 500;

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void sayError(const QString &line)
{
    std::fprintf(stderr, "Hata: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

QString userLine()
{
    const std::shared_ptr<UserProfileRecord> &record = UserService::instance().userData();
    if (!record)
        return {};
    const QString name = (record->value(QStringLiteral("firstName")).toString() + QLatin1Char(' ')
                          + record->value(QStringLiteral("lastName")).toString())
                             .trimmed();
    const QString username = record->value(QStringLiteral("username")).toString();
    const QString phone = record->value(QStringLiteral("phoneNumber")).toString();
    return QStringLiteral("Kullanıcı: ") + name
        + (username.isEmpty() ? QString() : QStringLiteral(" (@") + username + ')')
        + (phone.isEmpty() ? QString() : QStringLiteral(", ") + PhoneAuthService::maskedPhone(phone));
}

QCoro::Task<QStringList> codesInImageFile(QString path)
{
    say(QStringLiteral("Görüntü okunuyor: ") + path);
    const QImage image(path);
    if (image.isNull())
        throw Failure(QStringLiteral("Görüntü okunamadı: ") + path);
    const QStringList texts = companion::qrTextsIn(image);
    if (texts.isEmpty())
        throw Failure(QStringLiteral("Görüntüde QR kod bulunamadı: ") + path);
    co_return texts;
}

// The window may still be opening: the screen is read again for a few seconds.
QCoro::Task<QStringList> codesOnScreen()
{
    say(QStringLiteral("Ekran okunuyor..."));
    for (qint64 waited = 0;; waited += screenRetryMs) {
        const QList<QImage> pictures = companion::grabScreens();
        if (pictures.isEmpty())
            throw Failure(
                QStringLiteral("Ekran okunamadı (bir X ekranı gerekir; görüntü dosyası için --image <dosya>)"));
        QStringList texts;
        for (const QImage &picture : pictures)
            texts << companion::qrTextsIn(picture);
        if (!texts.isEmpty())
            co_return texts;
        if (waited >= screenWaitMs)
            throw Failure(
                QStringLiteral("Ekranda QR kod bulunamadı (uygulamanın QR giriş ekranı açık ve görünür olmalı; "
                               "ekran okunamıyorsa ekran görüntüsünü --image <dosya> ile verin)"));
        co_await core::sleep(screenRetryMs);
    }
}

QCoro::Task<> run(CompanionOptions options, QString installationDir, QString backendDir)
{
    int status = 1;
    try {
        say(QStringLiteral("Kurulum klasörü: ") + installationDir);
        say(QStringLiteral("Arka uç klasörü: ") + backendDir);
        co_await backend::BackendApp::initializeApp(app::backendOptions());

        const companion::SignInResult signedIn = co_await companion::signIn(options.phoneNumber, options.names, say);
        switch (signedIn.road) {
        case companion::SignInRoad::reused:
            say(QStringLiteral("Kayıtlı oturum kullanılıyor"));
            break;
        case companion::SignInRoad::existingAccount:
            say(QStringLiteral("Giriş yapıldı: mevcut hesap, profil arka uçtan yüklendi"));
            break;
        case companion::SignInRoad::newAccount:
            say(QStringLiteral("Giriş yapıldı: yeni hesap, zorunlu profil tamamlandı"));
            break;
        }
        say(userLine());

        QStringList texts;
        if (options.imageFile.isEmpty())
            texts = co_await codesOnScreen();
        else
            texts = co_await codesInImageFile(options.imageFile);
        say(texts.size() == 1 ? QStringLiteral("QR kod bulundu")
                              : QStringLiteral("%1 QR kod bulundu").arg(texts.size()));
        co_await companion::approveLoginCode(texts, say);
        say(QStringLiteral("QR giriş onaylandı: uygulama ana ekrana geçer"));
        status = 0;
    } catch (const std::exception &e) {
        QString text = companion::plainText(failureText(e));
        if (text.contains(QStringLiteral("QR oturumu bulunamadı")))
            text += QStringLiteral(
                " (uygulama başka bir arka uç klasörü mü kullanıyor? TOLVIX_BACKEND_DIR ikisinde aynı olmalı)");
        sayError(text);
    } catch (...) {
        sayError(QStringLiteral("beklenmeyen hata"));
    }
    // Queued: when everything above ran before the event loop started, a direct exit is lost.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CompanionOptions options = companion::parseOptions(arguments);
    if (options.help) {
        std::fprintf(stdout, "%s", companion::usageText().toUtf8().constData());
        return 0;
    }
    if (!options.error.isEmpty()) {
        sayError(options.error);
        std::fprintf(stderr, "%s", companion::usageText().toUtf8().constData());
        return 2;
    }

    // Qt's platform is chosen before the application object exists: the X screen to read it, none
    // for an image file.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!options.imageFile.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            sayError(QStringLiteral("Ekran okunamıyor: DISPLAY tanımlı değil (görüntü dosyası için --image <dosya>)"));
            return 1;
        } else {
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }

    // The backend folder must be the application's, already made by it: a new empty one holds no
    // login code to approve.
    const QString backendDir = companion::backendDirOfTheApplication();
    if (!QFileInfo(backendDir).isDir()) {
        sayError(
            QStringLiteral("arka uç klasörü bulunamadı: ") + backendDir
            + QStringLiteral(" (önce uygulamayı başlatın: scripts/run; başka bir klasör için TOLVIX_BACKEND_DIR)"));
        return 1;
    }
    // This program's own installation, never the application's: an inherited
    // TOLVIX_INSTALLATION_DIR (the application's, when set in the same shell) is replaced.
    const QString installationDir = QDir::cleanPath(
        QDir(options.installationDir.isEmpty() ? companion::defaultInstallationDir() : options.installationDir)
            .absolutePath());
    qputenv("TOLVIX_INSTALLATION_DIR", installationDir.toUtf8());

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tolvix-companion"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tolvix"));
    // The device lists of the account name this installation as the companion it is.
    SessionManager::installationDeviceType() = QStringLiteral("companion");
    const bool verbose = options.verbose;
    core::setLogSink([verbose](const QString &line) {
        if (verbose)
            std::fprintf(stderr, "[tolvix] %s\n", line.toUtf8().constData());
    });
    registerPlatformPlugins();

    auto running = run(options, installationDir, backendDir);
    return application.exec();
}
