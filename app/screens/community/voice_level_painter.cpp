/*
 * Draws the two layers of a voice level meter: a filled bar with an optional highlight, and a
 * faint grid. Each setter drops a value equal to the stored one, and otherwise stores it, notifies
 * and calls update(), so painting happens later from the stored members. The paint methods change
 * no members.
 */
#include "voice_level_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

VoiceLevelPainter::VoiceLevelPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void VoiceLevelPainter::changedInput()
{
    emit inputsChanged();
    update();
}

void VoiceLevelPainter::setLevel(double level)
{
    // An equal value stops here, so a binding that keeps writing the same level causes neither a
    // notification nor a repaint.
    if (level == m_level)
        return;
    m_level = level;
    changedInput();
}

void VoiceLevelPainter::setIsAboveThreshold(bool above)
{
    if (above == m_above)
        return;
    m_above = above;
    changedInput();
}

void VoiceLevelPainter::setAnimationValue(double value)
{
    if (value == m_animation)
        return;
    m_animation = value;
    changedInput();
}

void VoiceLevelPainter::setPrimaryColor(const QColor &color)
{
    if (color == m_primary)
        return;
    m_primary = color;
    changedInput();
}

void VoiceLevelPainter::paint(QPainter *painter)
{
    const double w = width();
    const double h = height();
    // Levels outside 0 to 100 are clamped: at a width of 200, level 50 gives a bar of 100 and
    // level 130 gives 200, never wider than the item.
    const double barWidth = w * std::clamp(m_level, 0.0, 100.0) / 100.0;
    if (barWidth <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    // The gradient spans the whole box: a low bar is green, only a full bar reaches red.
    QLinearGradient gradient(0, 0, w, 0);
    gradient.setColorAt(0.0, QColor(0x4C, 0xAF, 0x50));
    gradient.setColorAt(0.3, QColor(0xFF, 0xEB, 0x3B));
    gradient.setColorAt(0.7, QColor(0xFF, 0x98, 0x00));
    gradient.setColorAt(1.0, QColor(0xF4, 0x43, 0x36));
    painter->setBrush(gradient);
    painter->drawRoundedRect(QRectF(0, 10, barWidth, std::max(0.0, h - 20)), 4, 4);

    // Drawn after the bar, so it lies over it, and starts 5 units higher and ends 5 lower. The
    // opacity follows the animation: 0.5 gives 0.15.
    if (m_above && m_animation > 0) {
        QColor highlight = m_primary;
        highlight.setAlphaF(std::clamp(0.3 * m_animation, 0.0, 1.0));
        painter->setBrush(highlight);
        painter->drawRoundedRect(QRectF(0, 5, barWidth, std::max(0.0, h - 10)), 6, 6);
    }
}

VoiceLevelGridPainter::VoiceLevelGridPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void VoiceLevelGridPainter::setOutlineColor(const QColor &color)
{
    if (color == m_outline)
        return;
    m_outline = color;
    emit outlineColorChanged();
    update();
}

void VoiceLevelGridPainter::paint(QPainter *painter)
{
    QColor line = m_outline;
    // Replaces whatever alpha the outline colour had; the change is made on a copy, so the
    // property keeps its own.
    line.setAlphaF(0.2);
    painter->setPen(QPen(line, 1));
    const double w = width();
    const double h = height();
    for (double fraction : {0.2, 0.4, 0.6, 0.8})
        painter->drawLine(QPointF(w * fraction, 0), QPointF(w * fraction, h));
    painter->drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
}
