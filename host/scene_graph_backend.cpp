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
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    if (!hasGpuRenderNode())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
