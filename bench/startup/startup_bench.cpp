// Start-up benchmark: from process start to the first frame that shows the QR login screen, and
// the resident memory once its code is shown. It starts the application as the host does (the
// host's plug-ins, the App entry point) on a fresh backend and installation folder, so it measures
// a clean first start. One run per process; print one line:
//
//   first_frame_ms=<n> rss_mb=<n> platform=<QPA platform>
//
// Run it offscreen (QT_QPA_PLATFORM=offscreen) and under Xvfb (xvfb-run); run-startup-bench runs both.
// `startup_bench default-registry` starts GStreamer with its default registry instead of the
// program's own.
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <unistd.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

#include "app_entry.h"
#include "core/navigator.h"
#include "core/root_window.h"
#include "media/gst_registry.h"
#include "platform_plugins.h"
#include "scene_graph_backend.h"

namespace {

// Milliseconds since this process started, from the kernel's start time.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray statText = stat.readAll();
    // Fields after the command name (which may hold spaces) start after the last ')'.
    const QList<QByteArray> fields = statText.mid(statText.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22: starttime
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    return (upSeconds - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

bool textShown(QQuickItem *item, const QString &text)
{
    if (!item->isVisible())
        return false;
    if (item->property("text").toString() == text)
        return true;
    for (QQuickItem *child : item->childItems())
        if (textShown(child, text))
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir folders;
    qputenv("TOLVIX_BACKEND_DIR", folders.filePath(QStringLiteral("backend")).toUtf8());
    qputenv("TOLVIX_INSTALLATION_DIR", folders.filePath(QStringLiteral("installation")).toUtf8());

    chooseWindowSystemOptions();
    // The host's own registry choice (it is made before the application object), unless asked
    // for GStreamer's default registry: the program before it kept one, for a comparison.
    const bool defaultRegistry = argc > 1 && qstrcmp(argv[1], "default-registry") == 0;
    QGuiApplication::setApplicationName(QStringLiteral("tolvix2"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tolvix"));
    if (!defaultRegistry)
        media::useOwnRegistry(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                              + QStringLiteral("/gstreamer-1.0"));
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The host's own choice of renderer, so the figures are the program's.
    chooseSceneGraphBackend();
    registerPlatformPlugins();
    if (tolvix_app_main() != 0)
        return 1;

    double firstFrameMs = -1;
    bool reported = false;
    // The window appears once start-up has run; then every swapped frame is looked at.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &application, [&] {
        QQuickWindow *window = core::rootEngine() && !core::rootEngine()->rootObjects().isEmpty()
            ? qobject_cast<QQuickWindow *>(core::rootEngine()->rootObjects().constFirst()) : nullptr;
        if (!window)
            return;
        watch.stop();
        QObject::connect(window, &QQuickWindow::frameSwapped, &application, [&, window] {
            const core::Navigator::Page *top = core::Navigator::instance().top();
            if (firstFrameMs < 0 && top && top->screen.name() == QLatin1String("QRLoginScreen"))
                firstFrameMs = msSinceProcessStart();
            if (!reported && firstFrameMs >= 0 && textShown(window->contentItem(), QStringLiteral("QR kodu telefonunuzla tarayın"))) {
                std::printf("first_frame_ms=%.0f rss_mb=%.1f platform=%s\n", firstFrameMs, residentMb(),
                            qPrintable(QGuiApplication::platformName()));
                std::fflush(stdout);
                reported = true;
                QCoreApplication::quit();
            }
        }, Qt::QueuedConnection);
        window->update();
    });
    watch.start(1);
    // Under valgrind (callgrind for instruction counts) the program runs some fifty times slower.
    const int timeoutSeconds = RUNNING_ON_VALGRIND ? 600 : 20;
    QTimer::singleShot(timeoutSeconds * 1000, &application, [timeoutSeconds] {
        std::fprintf(stderr, "startup_bench: the QR login screen did not show within %d s\n", timeoutSeconds);
        QCoreApplication::exit(1);
    });
    return application.exec();
}
