#include "shaderless_layers.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace core {

namespace {

void dropBackgroundEffects(QQuickItem *item)
{
    if (!item->isVisible())
        return;
    // Controls and popups (a popup's item is a control) hold their background as a property;
    // only those are looked at, so no other item gets a layer object made for it.
    if (item->inherits("QQuickControl")) {
        if (auto *background = item->property("background").value<QQuickItem *>()) {
            QObject *layer = background->property("layer").value<QObject *>();
            if (layer && layer->property("effect").value<QQmlComponent *>())
                layer->setProperty("effect", QVariant::fromValue(static_cast<QQmlComponent *>(nullptr)));
        }
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        dropBackgroundEffects(child);
}

} // namespace

void drawControlBackgroundsWithoutShaders(QQuickWindow *window)
{
    // Set by the host's own choice or by QT_QUICK_BACKEND=software.
    const bool software = QQuickWindow::graphicsApi() == QSGRendererInterface::Software
        || QQuickWindow::sceneGraphBackend() == QLatin1String("software");
    if (!window || !software)
        return;
    // Items come and go (pages, popups, delegates): each frame's items are looked at on the GUI
    // thread before the frame is synchronised, which any render loop allows.
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [window] {
        dropBackgroundEffects(window->contentItem());
    });
}

} // namespace core
