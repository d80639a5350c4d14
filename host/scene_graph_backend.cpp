#include "scene_graph_backend.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// A GPU on Linux shows up as a DRM render node. Without one, Mesa's OpenGL is a software
// rasteriser. Asking OpenGL itself would load that rasteriser (tens of MB) just to find out.
bool hasGpuRenderNode()
{
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

} // namespace

void chooseSceneGraphBackend()
{
    // A window's update request waits 5 ms before its frame is drawn: a wake-up of its own for
    // every frame (an idle screen with a countdown redraws once a second). Drawn at once, the
    // frame shares the wake-up of whatever asked for it. Read when the first frame is requested.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    if (!hasGpuRenderNode())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void chooseWindowSystemOptions()
{
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM") || qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    if (!hasGpuRenderNode())
        qputenv("QT_XCB_NO_MITSHM", "1");
}
