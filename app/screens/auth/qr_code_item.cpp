/*
 * Encodes a text into a QR symbol when the text changes and paints it over the item's whole area;
 * repaints and margin changes reuse the stored symbol.
 */
#include "qr_code_item.h"

#include <QPainter>

#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/registry.h"

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Cleared before encoding, so that an empty text or a failed encoding does not leave the
    // previous text's code on display.
    m_symbol = {};
    if (!text.isEmpty()) {
        try {
            m_symbol = platform::require<platform::QrImage>().encode(text);
        } catch (const std::exception &e) {
            core::log(QStringLiteral("❌ QR code could not be drawn: ") + failureText(e));
        }
    }
    emit textChanged();
    update();
}

void QrCodeItem::setQuietMargin(qreal margin)
{
    if (qFuzzyCompare(margin, m_quietMargin))
        return;
    m_quietMargin = margin;
    emit quietMarginChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    platform::paintQrSymbol(*painter, m_symbol, QRectF(0, 0, width(), height()), m_quietMargin);
}
