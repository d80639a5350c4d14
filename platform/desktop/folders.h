#pragma once
#include <QString>

// Where this installation keeps its files. Only the platform layer decides this; the application
// asks here. Every folder is created (owner-only) on first request.
//
// - backendFolder(): the backend stand-in's store and SMS outbox, shared by every installation of
//   the user on this machine (so a desktop and an approving device can meet). TOLVIX_BACKEND_DIR
//   points it elsewhere (tests, a private backend).
// - installationFolder(): this installation's preferences and signed-in user. TOLVIX_INSTALLATION_DIR
//   points it elsewhere (tests, a second installation on the same machine).
// - documentsFolder(): the application documents folder of this installation.
// - assetsFolder(): the application's assets ("sounds/message.wav", "images/logo.png", ...), the one
//   place every layer asks: TOLVIX_ASSETS_DIR when set, else the installed assets beside the program
//   ("assets/" or "../share/tolvix2/assets/"), else the source tree's (a program run from its build
//   folder).
namespace platform::folders {

QString backendFolder();
QString installationFolder();
QString documentsFolder();
QString assetsFolder();
// assetsFolder()'s choice from its three candidates, in order: configured (empty: not set), the
// installed folders beside programDir, then sourceAssets (empty: unknown).
QString chooseAssetsFolder(const QString &configured, const QString &programDir, const QString &sourceAssets);

// Files inside those folders.
QString preferencesFile();     // installationFolder()/preferences.ini
QString signedInUserFile();    // installationFolder()/signed_in_user.json
QString installationIdFile();  // installationFolder()/installation_id
QString backendDatabaseFile(); // backendFolder()/backend.sqlite
QString smsOutboxFile();       // backendFolder()/sms_outbox.txt

// Whether signedInUserFile() holds a sign-in kept from an earlier run: known before the backend
// starts, which then checks it (it may have been revoked meanwhile).
bool signedInUserStored();

// Creates path (and its parents) readable only by its owner; false when that fails.
bool ensurePrivateFolder(const QString &path);

} // namespace platform::folders
