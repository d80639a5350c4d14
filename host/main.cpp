// tolvix2: the desktop host. It makes the application object, registers the platform plug-ins,
// loads the application library App at run time (it is not linked to it), runs App's entry and
// then the event loop until the last window goes (closed, destroyed from outside, or on a signal).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "app_loader.h"
#include "media/gst_registry.h"
#include "platform_plugins.h"
#include "scene_graph_backend.h"
#include "window_lifetime.h"

namespace {
QString appLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/libApp.so"));
}

// ---- window capture for the host's own test (TOLVIX_HOST_CAPTURE=<file.png>): after the first
// frame and a settling delay, the window is saved as a PNG, the visible texts with their window
// rectangles are written beside it (<file.png>.texts, one "text<TAB>x y w h" a line) and the
// process ends. This is host machinery only; the application library reads no environment.

void collectTexts(QQuickItem *item, QTextStream &out)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    const QVariant text = item->property("text");
    if (text.metaType().id() == QMetaType::QString && !text.toString().isEmpty() && item->inherits("QQuickText")) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        out << text.toString().replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\t' << int(r.x()) << ' ' << int(r.y())
            << ' ' << int(r.width()) << ' ' << int(r.height()) << '\n';
    }
    for (QQuickItem *child : item->childItems())
        collectTexts(child, out);
}

bool capture(QQuickWindow *window, const QString &path)
{
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path))
        return false;
    QFile file(path + QStringLiteral(".texts"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    collectTexts(window->contentItem(), out);
    return true;
}

void captureWhenShown(const QString &path, int delayMs)
{
    auto *poll = new QTimer(qApp);
    poll->start(50);
    QObject::connect(poll, &QTimer::timeout, [poll, path, delayMs] {
        QQuickWindow *window = nullptr;
        for (QWindow *candidate : QGuiApplication::topLevelWindows())
            if (auto *quick = qobject_cast<QQuickWindow *>(candidate); quick && quick->isVisible())
                window = quick;
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(delayMs, window, [window, path] {
            const bool saved = capture(window, path);
            if (!saved)
                std::fprintf(stderr, "tolvix2: cannot write the capture %s\n", qPrintable(path));
            QCoreApplication::exit(saved ? 0 : 3);
        });
    });
}
// ---- sounds for the host's exit test (TOLVIX_HOST_PLAY_SOUNDS=1): once the window shows, the
// application's two notification sounds are started through its own sound service, as a chat and a
// voice channel start them; the test then closes the window and times the exit.
void playSoundsWhenShown()
{
    auto *poll = new QTimer(qApp);
    poll->start(50);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(candidate);
            QQmlEngine *engine = quick && quick->isVisible() ? qmlEngine(quick) : nullptr;
            if (!engine)
                continue;
            poll->stop();
            poll->deleteLater();
            const int type = qmlTypeId("Tolvix", 1, 0, "SoundService");
            QObject *sounds = type >= 0 ? engine->singletonInstance<QObject *>(type) : nullptr;
            const bool started = sounds && QMetaObject::invokeMethod(sounds, "startMessageSound")
                && QMetaObject::invokeMethod(sounds, "startChannelJoinSound");
            if (!started)
                std::fprintf(stderr, "tolvix2: the sound service cannot be reached\n");
            return;
        }
    });
}
} // namespace

int main(int argc, char *argv[])
{
    chooseWindowSystemOptions();
    // Named before the application object: the media registry's place in the cache folder is
    // chosen before any thread runs.
    QGuiApplication::setApplicationName(QStringLiteral("tolvix2"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tolvix"));
    media::useOwnRegistry(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                          + QStringLiteral("/gstreamer-1.0"));
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tolvix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvix2"));
    // Closing the one window ends the process: there is nothing to save, every store is written
    // when it changes.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    endWithTheLastWindow();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    chooseSceneGraphBackend();

    registerPlatformPlugins();

    const QString capturePath = qEnvironmentVariable("TOLVIX_HOST_CAPTURE");
    if (!capturePath.isEmpty())
        captureWhenShown(capturePath, qEnvironmentVariableIntValue("TOLVIX_HOST_CAPTURE_DELAY_MS") ?: 700);

    if (qEnvironmentVariableIntValue("TOLVIX_HOST_PLAY_SOUNDS") == 1)
        playSoundsWhenShown();

    if (int failed = startApplicationLibrary(appLibraryPath()))
        return failed;
    return application.exec();
}
