#pragma once
#include <QString>
#include <QVariantMap>
#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

// The platform's positioning: whether a location service is there, the location permission and
// the device's current position.
namespace platform {

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

struct GeoPosition
{
    double latitude = 0;
    double longitude = 0;
};

class Positioning
{
public:
    static constexpr const char *kind = "positioning";
    virtual ~Positioning() = default;

    virtual QCoro::Task<bool> isLocationServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // The position with the best accuracy the device offers. Throws Failure when the source fails or
    // gives no position within timeLimitMs (on the scheduler).
    virtual QCoro::Task<GeoPosition> getCurrentPosition(qint64 timeLimitMs) = 0;
};

// Qt Positioning: the system's default source, which on Linux is GeoClue and counts as off while
// no GeoClue service is on the system bus; or an NMEA source: a recorded file (played back) or a
// TCP stream ("socket://host:port"). Linux has no location permission: it answers granted.
class QtPositionSource : public Positioning
{
public:
    QtPositionSource() = default;
    // nmeaSource: a file path, a "file:" address or "socket://host:port".
    explicit QtPositionSource(QString nmeaSource);

    // The NMEA source of TOLVIX_NMEA_SOURCE when set, else the system's default source.
    static std::unique_ptr<QtPositionSource> fromEnvironment();

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> getCurrentPosition(qint64 timeLimitMs) override;

    // Whether a GeoClue service answers on the system bus.
    static bool geoclueAvailable();

private:
    bool usesDefaultSource() const { return m_nmeaSource.isEmpty(); }
    // A new source owned by parent, or nullptr.
    class QGeoPositionInfoSource *makeSource(QObject *parent) const;
    QString m_nmeaSource;
};

} // namespace platform
