#pragma once
#include <QImage>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

class QPainter;

// A small, made-up street map (parks, blocks, a pond, roads, streets, dashes, points of interest)
// that a location card shows when the static map image cannot be loaded. The picture depends
// only on the size: every paint starts its own generator from the same seed.
class RealisticMapPainter
{
public:
    static constexpr std::uint64_t seed = 42;

    void paint(QPainter &painter, const QSizeF &size) const;
    // The map alone on a transparent image of that size.
    QImage render(const QSize &size) const;
};

// A fixed-seed generator of reals in [0, 1) (SplitMix64): the same seed gives the same sequence
// on every machine and every build, which the map's identical repaints rely on.
class SeededRandom
{
public:
    explicit SeededRandom(std::uint64_t seed) : m_state(seed) {}
    double nextDouble();

private:
    std::uint64_t m_state;
};

// The painter as an item of the location card.
class RealisticMap : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit RealisticMap(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};
