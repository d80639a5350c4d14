#include "app_loader.h"

#include <QLibrary>
#include <cstdio>

int startApplicationLibrary(const QString &libraryPath)
{
    using AppEntry = int (*)();
    // Held for the life of the process: App's code runs until the last window closes.
    static QLibrary app;
    app.setFileName(libraryPath);
    if (!app.load()) {
        std::fprintf(stderr, "tolvix2: cannot load the application library: %s\n", qPrintable(app.errorString()));
        return 2;
    }
    auto entry = reinterpret_cast<AppEntry>(app.resolve("tolvix_app_main"));
    if (!entry) {
        std::fprintf(stderr, "tolvix2: the application library has no entry point tolvix_app_main\n");
        return 2;
    }
    if (int failed = entry()) {
        std::fprintf(stderr, "tolvix2: the application did not start (code %d)\n", failed);
        return failed;
    }
    return 0;
}
