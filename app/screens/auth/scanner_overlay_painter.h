#pragma once
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The scanner's viewfinder: the picture outside a 250-wide circle in the middle is darkened,
// and white corner marks frame the square around the circle.
class ScannerOverlayPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr qreal windowSide = 250;
    static constexpr qreal barLength = 32;
    static constexpr qreal barThickness = 4;

    explicit ScannerOverlayPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    // The square window of an area of this size.
    static QRectF window(const QSizeF &area);
    // The whole area minus the circle inscribed in the window (even-odd fill).
    static QPainterPath mask(const QSizeF &area);
    // The eight corner marks, two per corner, each a path of its own.
    static QList<QPainterPath> cornerBars(const QSizeF &area);
    static void paintOverlay(QPainter &painter, const QSizeF &area);
};
