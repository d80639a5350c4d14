/*
 * Resolves where the program keeps its files, taking an environment override first and a standard
 * per-user location otherwise. The backend, installation and documents lookups pass through
 * ensured(), so asking for a path also creates the folder and sets its mode. The file helpers join
 * a name onto such a folder and create no file. No path is cached, so a changed variable takes
 * effect on the next call. The assets lookup only picks among candidates and creates nothing.
 */
#include "desktop/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::folders {
namespace {

// A relative value is resolved against the working directory: "../b" seen from "/home/a" gives
// "/home/b". Unset and empty variables both give an empty string, which callers read as not set.
QString fromEnvironment(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : QDir::cleanPath(QDir(value).absolutePath());
}

// The path comes back whether or not the folder could be made, so it is no proof that the folder
// exists.
QString ensured(const QString &path)
{
    ensurePrivateFolder(path);
    return path;
}

QString xdgDataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

bool ensurePrivateFolder(const QString &path)
{
    // mkpath() also succeeds for an existing folder, so the mode below is applied again on each
    // call.
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString backendFolder()
{
    QString path = fromEnvironment("TOLVIX_BACKEND_DIR");
    if (path.isEmpty())
        path = QDir(xdgDataHome()).filePath(QStringLiteral("tolvix/backend"));
    return ensured(path);
}

QString installationFolder()
{
    QString path = fromEnvironment("TOLVIX_INSTALLATION_DIR");
    if (path.isEmpty())
        path = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                   .filePath(QStringLiteral("tolvix/tolvix2"));
    return ensured(path);
}

QString documentsFolder()
{
    const QString installation = fromEnvironment("TOLVIX_INSTALLATION_DIR");
    // With the override "/tmp/b" the documents go to "/tmp/b/documents"; without it they sit under
    // the data location, while installationFolder() uses the config location.
    const QString path = installation.isEmpty()
        ? QDir(xdgDataHome()).filePath(QStringLiteral("tolvix/tolvix2/documents"))
        : QDir(installation).filePath(QStringLiteral("documents"));
    return ensured(path);
}

QString chooseAssetsFolder(const QString &configured, const QString &programDir, const QString &sourceAssets)
{
    if (!configured.isEmpty())
        return configured;
    const QDir program(programDir);
    // For a program in "/opt/x/bin" this tries "/opt/x/bin/assets", then
    // "/opt/x/share/tolvix2/assets". Only these two are tested for existence.
    for (const QString &candidate :
         {program.filePath(QStringLiteral("assets")), program.filePath(QStringLiteral("../share/tolvix2/assets"))}) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    if (!sourceAssets.isEmpty())
        return sourceAssets;
    return QDir::cleanPath(program.filePath(QStringLiteral("assets")));
}

QString assetsFolder()
{
#ifdef TOLVIX_SOURCE_ASSETS_DIR
    // A program run from its build folder uses the source tree's assets.
    const QString sourceAssets = QStringLiteral(TOLVIX_SOURCE_ASSETS_DIR);
#else
    const QString sourceAssets;
#endif
    return chooseAssetsFolder(fromEnvironment("TOLVIX_ASSETS_DIR"), QCoreApplication::applicationDirPath(),
                              sourceAssets);
}

QString preferencesFile()
{
    return QDir(installationFolder()).filePath(QStringLiteral("preferences.ini"));
}
QString signedInUserFile()
{
    return QDir(installationFolder()).filePath(QStringLiteral("signed_in_user.json"));
}
QString installationIdFile()
{
    return QDir(installationFolder()).filePath(QStringLiteral("installation_id"));
}
QString backendDatabaseFile()
{
    return QDir(backendFolder()).filePath(QStringLiteral("backend.sqlite"));
}
QString smsOutboxFile()
{
    return QDir(backendFolder()).filePath(QStringLiteral("sms_outbox.txt"));
}

bool signedInUserStored()
{
    // size() is 0 for a missing file, so missing and empty both count as not signed in.
    return QFileInfo(signedInUserFile()).size() > 0;
}

} // namespace platform::folders
