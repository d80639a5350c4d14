/*
 * Turns the companion's command line into a CompanionOptions value and supplies the help text and
 * folder paths that go with it. The parser walks the arguments once and hands a problem back as
 * Turkish text in the error field, so the caller has to look there before using the rest. The help
 * text asks the same function for the default folder as other callers do. The folders are worked
 * out anew on each call, and none is created here.
 */
#include "companion_options.h"

#include <QDir>
#include <QStandardPaths>

namespace companion {

CompanionOptions parseOptions(const QStringList &arguments)
{
    CompanionOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString *target = nullptr;
        // Help does not end the loop: a later unknown option still sets error while help is
        // already true.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (argument == QLatin1String("--verbose")) {
            options.verbose = true;
            continue;
        }
        if (argument == QLatin1String("--phone"))
            target = &options.phoneNumber;
        else if (argument == QLatin1String("--first-name"))
            target = &options.names.firstName;
        else if (argument == QLatin1String("--last-name"))
            target = &options.names.lastName;
        else if (argument == QLatin1String("--username"))
            target = &options.names.username;
        else if (argument == QLatin1String("--installation-dir"))
            target = &options.installationDir;
        else if (argument == QLatin1String("--image"))
            target = &options.imageFile;
        if (!target) {
            options.error = QStringLiteral("bilinmeyen seçenek: ") + argument;
            return options;
        }
        // The value is the next argument, and taking it moves the index on. With "--phone 123
        // --verbose", index 1 takes index 2 and the loop resumes at 3.
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
            options.error = argument + QStringLiteral(" bir değer ister");
            return options;
        }
        *target = arguments[++i];
    }
    // A value of only spaces passes the check in the loop and is caught here. Trimming serves the
    // test alone; the stored number keeps its spaces.
    if (options.phoneNumber.trimmed().isEmpty())
        options.error = QStringLiteral("telefon numarası boş");
    return options;
}

QString usageText()
{
    return QStringLiteral(
               "Kullanım: tolvix-companion [seçenekler]\n"
               "Uygulamanın QR giriş ekranındaki kodu, SMS koduyla giriş yapmış ikinci bir kurulum olarak onaylar.\n"
               "\n"
               "  --image <dosya>             kodu ekran yerine bir görüntü dosyasından okur\n"
               "  --phone <numara>            SMS ile giriş yapılacak numara (varsayılan +905551234567)\n"
               "  --first-name <ad>           yeni hesabın profili için ad (varsayılan Yardımcı)\n"
               "  --last-name <soyad>         yeni hesabın profili için soyad (varsayılan Cihaz)\n"
               "  --username <kullanıcı adı>  yeni hesabın kullanıcı adı (varsayılan yardimci)\n"
               "  --installation-dir <klasör> bu programın kendi kurulum klasörü\n"
               "                              (varsayılan ")
        + defaultInstallationDir()
        + QStringLiteral(
               ")\n"
               "  --verbose                   uygulama kayıt satırlarını da yazar\n"
               "  --help                      bu metni yazar\n"
               "\n"
               "Kayıtlı oturumu hâlâ geçerliyse onu kullanır: telefon numarası ve adlar yalnızca ilk girişte geçer.\n"
               "Arka uç klasörü uygulamanınkidir: TOLVIX_BACKEND_DIR ya da varsayılan klasör.\n");
}

// GenericDataLocation does not depend on the application's name, so the path is the same before
// and after that is set.
QString defaultInstallationDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tolvix/companion"));
}

QString backendDirOfTheApplication()
{
    // The rule of the platform's folders (which create the folder when asked for it).
    const QString configured = qEnvironmentVariable("TOLVIX_BACKEND_DIR");
    // A variable set to nothing counts as unset. A relative path is resolved against the working
    // directory: "../data" in /srv/app gives /srv/data.
    if (!configured.isEmpty())
        return QDir::cleanPath(QDir(configured).absolutePath());
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tolvix/backend"));
}

} // namespace companion
