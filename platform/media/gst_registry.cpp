#include "gst_registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <mutex>

#include <gst/gst.h>

#ifndef TOLVIX_GST_PLUGIN_FOLDER
#define TOLVIX_GST_PLUGIN_FOLDER "/usr/lib/x86_64-linux-gnu/gstreamer-1.0"
#endif

namespace media {

namespace {

// The plug-in files of calls (capture, connection, DTLS, codecs, the far end's decoders), of
// sounds and of the cameras and scanner (the screen's source, the test camera's clips), including the device providers behind the device lists:
// what may run in the seconds before the registry is whole.
const char *const earlyPluginFiles[] = {
    "libgstcoreelements.so",
    "libgstapp.so",
    "libgstaudioconvert.so",
    "libgstaudioresample.so",
    "libgstaudiotestsrc.so",
    "libgstvideotestsrc.so",
    "libgstvideoconvertscale.so",
    "libgstvideorate.so",
    "libgstvolume.so",
    "libgstwebrtcdsp.so",
    "libgstpulseaudio.so",
    "libgstvideo4linux2.so",
    "libgstwebrtc.so",
    "libgstnice.so",
    "libgstrtpmanager.so",
    "libgstrtp.so",
    "libgstsrtp.so",
    "libgstdtls.so",
    "libgstopus.so",
    "libgstvpx.so",
    "libgstplayback.so",
    "libgsttypefindfunctions.so",
    "libgstautodetect.so",
    "libgstwavparse.so",
    "libgstjpeg.so",
    "libgstximagesrc.so",
    "libgstmatroska.so",
};

const char *const registryVariables[] = {"GST_REGISTRY", "GST_REGISTRY_1_0"};
const char *const pluginPathVariables[] = {"GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0"};
// Read by GStreamer before GST_PLUGIN_SYSTEM_PATH: set for the partial start-up only.
const char *const partialPathVariable = "GST_PLUGIN_SYSTEM_PATH_1_0";

bool partialStart = false;

template<size_t N> bool anySet(const char *const (&names)[N])
{
    for (const char *name : names)
        if (qEnvironmentVariableIsSet(name))
            return true;
    return false;
}

// Later than the registry: a plug-in folder or file whose inode changed after the registry was
// written (installed, replaced, removed). The change time, not the modification time: a package
// installs files with the time they were built.
bool changedSince(const QFileInfo &entry, const QDateTime &written)
{
    return entry.metadataChangeTime() > written;
}

bool registryIsCurrent(const QString &registryFile, const QStringList &pluginFolders)
{
    const QFileInfo registry(registryFile);
    if (!registry.exists() || registry.size() == 0)
        return false;
    const QDateTime written = registry.lastModified();
    for (const QString &folder : pluginFolders) {
        const QFileInfo folderInfo(folder);
        if (!folderInfo.exists())
            continue;
        if (changedSince(folderInfo, written))
            return false;
        const QFileInfoList plugins = QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files);
        for (const QFileInfo &plugin : plugins)
            if (changedSince(plugin, written))
                return false;
    }
    return true;
}

// The installed file of a plug-in: the first folder of the path that has it, as GStreamer's own
// search would take it.
QString installedPlugin(const QString &fileName, const QStringList &pluginFolders)
{
    for (const QString &folder : pluginFolders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile())
            return QFileInfo(path).canonicalFilePath();
    }
    return {};
}

// One link per early plug-in to its installed file; a link to a file no longer installed, or to
// another file than the one now installed, is made again or removed.
void updateLinks(const QString &linkFolder, const QStringList &pluginFolders)
{
    QDir links(linkFolder);
    QStringList wanted;
    for (const char *fileName : earlyPluginFiles) {
        const QString name = QString::fromLatin1(fileName);
        const QString target = installedPlugin(name, pluginFolders);
        const QString link = links.filePath(name);
        const QFileInfo current(link);
        if (current.isSymLink() && current.symLinkTarget() == target && !target.isEmpty()) {
            wanted << name;
            continue;
        }
        if (current.isSymLink() || current.exists())
            QFile::remove(link);
        if (!target.isEmpty() && QFile::link(target, link))
            wanted << name;
    }
    for (const QString &entry : links.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (!wanted.contains(entry))
            QFile::remove(links.filePath(entry));
}

} // namespace

QStringList defaultPluginFolders()
{
    return {QDir::homePath() + QStringLiteral("/.local/share/gstreamer-1.0/plugins"),
            QStringLiteral(TOLVIX_GST_PLUGIN_FOLDER)};
}

void useOwnRegistry(const RegistryFolders &folders)
{
    if (anySet(registryVariables) || anySet(pluginPathVariables))
        return;
    const QString linkFolder = QDir(folders.cacheFolder).filePath(QStringLiteral("early-plugins"));
    if (!QDir().mkpath(linkFolder))
        return; // no cache folder: GStreamer keeps its own registry
    updateLinks(linkFolder, folders.systemPluginFolders);

    const QString registryFile = QDir(folders.cacheFolder).filePath(QStringLiteral("registry.bin"));
    const QStringList wholePath = QStringList{linkFolder} + folders.systemPluginFolders;
    partialStart = !registryIsCurrent(registryFile, folders.systemPluginFolders);
    qputenv("GST_REGISTRY_1_0", QFile::encodeName(registryFile));
    qputenv("GST_PLUGIN_SYSTEM_PATH", QFile::encodeName(wholePath.join(QDir::listSeparator())));
    if (partialStart)
        qputenv(partialPathVariable, QFile::encodeName(linkFolder));
}

void useOwnRegistry(const QString &cacheFolder)
{
    useOwnRegistry(RegistryFolders{cacheFolder, defaultPluginFolders()});
}

bool registryStartsPartial()
{
    return partialStart;
}

void leavePartialStart()
{
    // unsetenv, unlike setenv, never reallocates the environment: safe beside threads reading it.
    if (partialStart)
        unsetenv(partialPathVariable);
}

void completeRegistry()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (partialStart)
            gst_update_registry();
    });
}

} // namespace media
