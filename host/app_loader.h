#pragma once
#include <QString>

// Loads the application library at libraryPath and runs its entry point tolvix_app_main, which
// builds the root window. Answers 0 on success; otherwise writes why to standard error and
// answers the exit status the host should end with.
int startApplicationLibrary(const QString &libraryPath);
