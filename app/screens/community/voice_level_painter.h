#pragma once
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The bar of the voice level meter: a rounded bar from the left edge to level / 100 of the width
// with a green-yellow-orange-red gradient over the whole box, and, while the level is above the
// threshold, a highlight in the primary colour that fades in with animationValue.
class VoiceLevelPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY inputsChanged)
    Q_PROPERTY(bool isAboveThreshold READ isAboveThreshold WRITE setIsAboveThreshold NOTIFY inputsChanged)
    Q_PROPERTY(double animationValue READ animationValue WRITE setAnimationValue NOTIFY inputsChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor WRITE setPrimaryColor NOTIFY inputsChanged)

public:
    explicit VoiceLevelPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    double level() const { return m_level; }
    void setLevel(double level);
    bool isAboveThreshold() const { return m_above; }
    void setIsAboveThreshold(bool above);
    double animationValue() const { return m_animation; }
    void setAnimationValue(double value);
    QColor primaryColor() const { return m_primary; }
    void setPrimaryColor(const QColor &color);

signals:
    void inputsChanged();

private:
    void changedInput();
    double m_level = 0;
    bool m_above = false;
    double m_animation = 0;
    QColor m_primary;
};

// The meter's grid: vertical lines at 20, 40, 60 and 80 % of the width and one horizontal line at
// half the height, 1 unit wide, in the outline colour at 20 %.
class VoiceLevelGridPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor NOTIFY outlineColorChanged)

public:
    explicit VoiceLevelGridPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    QColor outlineColor() const { return m_outline; }
    void setOutlineColor(const QColor &color);

signals:
    void outlineColorChanged();

private:
    QColor m_outline;
};
