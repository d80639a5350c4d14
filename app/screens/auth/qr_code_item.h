#pragma once
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "images/qr_image.h"

// Draws the QR code of a text: square black modules on white with a quiet margin, error
// correction level L and the version chosen by the text's length.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal quietMargin READ quietMargin WRITE setQuietMargin NOTIFY quietMarginChanged)
    // The symbol's size in modules (0 while nothing can be drawn).
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal quietMargin() const { return m_quietMargin; }
    void setQuietMargin(qreal margin);
    int moduleCount() const { return m_symbol.size; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void quietMarginChanged();

private:
    QString m_text;
    qreal m_quietMargin = 10;
    platform::QrSymbol m_symbol;
};
