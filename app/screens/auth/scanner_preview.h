#pragma once
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace platform {
class ScannerController;
}

// The scanner's camera picture: the controller's newest frame, scaled to cover the item and
// cropped around its centre.
class ScannerPreview : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY controllerChanged)
public:
    explicit ScannerPreview(QQuickItem *parent = nullptr);
    QObject *controller() const;
    void setController(QObject *controller);
    void paint(QPainter *painter) override;

signals:
    void controllerChanged();

private:
    QPointer<platform::ScannerController> m_controller;
};
