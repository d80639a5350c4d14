#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QQuickStyle>
#include <cstdio>

#include "generated_plugin_registrant.h"

namespace {
using AppEntry = int (*)();

QString appLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/libApp.so"));
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tolvix2"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tolvix"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    registerGeneratedPlugins();

    QLibrary app(appLibraryPath());
    if (!app.load()) {
        std::fprintf(stderr, "tolvix2: cannot load the application library: %s\n",
                     qPrintable(app.errorString()));
        return 2;
    }
    auto entry = reinterpret_cast<AppEntry>(app.resolve("tolvix_app_main"));
    if (!entry) {
        std::fprintf(stderr, "tolvix2: the application library has no entry point tolvix_app_main\n");
        return 2;
    }
    if (int failed = entry())
        return failed;
    return application.exec();
}
