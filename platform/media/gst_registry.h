#pragma once
#include <QString>
#include <QStringList>

// The application's own GStreamer plug-in registry.
//
// GStreamer's start-up checks every installed plug-in against its registry. Where the registry is
// missing or older than the plug-ins (a new machine, GStreamer upgraded) it loads every one of them
// first (about 250 files: seconds under load), and a call made meanwhile waits for all of it. So the
// application keeps a registry of its own in its cache folder, and in that case its start-up looks
// at the plug-ins the calls, sounds and cameras are made of only; the call preparation has the
// others looked at once a call has what it needs, and that writes the registry whole.
//
// The calls' plug-ins are reached through a folder of links to the installed files that comes first
// in the plug-in path on every start, so the registry always names them by the same path (a plug-in
// seen under another path would be loaded again to be checked) and GStreamer still sees an upgraded
// file as changed.
namespace media {

struct RegistryFolders
{
    QString cacheFolder;             // holds the registry and the folder of links
    QStringList systemPluginFolders; // where GStreamer looks for plug-ins by default
};

// GStreamer's default plug-in folders: the user's own and the installed ones.
QStringList defaultPluginFolders();

// Chooses the registry and the plug-in path for this process's GStreamer. Call it before anything
// starts GStreamer and while no other thread may read the environment. Where the environment
// already names a registry or a plug-in path, GStreamer is left as the environment chooses.
void useOwnRegistry(const RegistryFolders &folders);
void useOwnRegistry(const QString &cacheFolder);

// Whether GStreamer's start-up in this process looks (or looked) at the calls' plug-ins only.
bool registryStartsPartial();

// Called once GStreamer has started: whatever starts GStreamer next in this process (another
// library's start-up, the completion below) sees the whole plug-in path again.
void leavePartialStart();

// After a partial start-up: has GStreamer look at every installed plug-in and write the registry
// whole. Once per process; nothing to do after a whole start-up. Blocks while it scans.
void completeRegistry();

} // namespace media
