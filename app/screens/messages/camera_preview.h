/*
 * Declares a painted item that follows a camera controller's frames and tells the view, through
 * two signals, when the controller or the held frame changes.
 */
#pragma once
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace platform {
class CameraController;
}

// A camera controller's live picture, scaled to fit the item whole (black around it).
class CameraPreview : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY frameChanged)
public:
    explicit CameraPreview(QQuickItem *parent = nullptr);
    QObject *controller() const;
    void setController(QObject *controller);
    bool hasFrame() const { return !m_frame.isNull(); }
    void paint(QPainter *painter) override;

signals:
    void controllerChanged();
    void frameChanged();

private:
    // Not owned: the pointer turns null by itself when the controller is destroyed.
    QPointer<platform::CameraController> m_controller;
    // Null until the current controller has delivered a frame.
    QImage m_frame;
};
