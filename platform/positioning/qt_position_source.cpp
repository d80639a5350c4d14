/*
 * Answers location questions either from the system's default source or from an NMEA source named
 * at construction; an empty name selects the former. The availability check and the position
 * request both go through makeSource(), and each call builds a source of its own that ends with
 * the call, so only the name is shared between them. A position request turns the source's signals
 * into one awaited outcome: a position, an error or a time-out.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QFile>
#include <QNmeaPositionInfoSource>
#include <QTcpSocket>
#include <QUrl>

#include "foundation/failure.h"
#include "positioning/positioning.h"
#include "foundation/signal_wait.h"

namespace platform {

namespace {
const QString geoclueService = QStringLiteral("org.freedesktop.GeoClue2");

QString sourceErrorText(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("Konum erişimi reddedildi");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("Konum kaynağı kapandı");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("Konum zamanında alınamadı");
    case QGeoPositionInfoSource::UnknownSourceError:
    default:
        return QStringLiteral("Konum kaynağı hatası");
    }
}
} // namespace

QtPositionSource::QtPositionSource(QString nmeaSource) : m_nmeaSource(std::move(nmeaSource)) {}

std::unique_ptr<QtPositionSource> QtPositionSource::fromEnvironment()
{
    const QString nmea = qEnvironmentVariable("TOLVIX_NMEA_SOURCE");
    if (nmea.isEmpty())
        return std::make_unique<QtPositionSource>();
    return std::make_unique<QtPositionSource>(nmea);
}

QGeoPositionInfoSource *QtPositionSource::makeSource(QObject *parent) const
{
    if (usesDefaultSource())
        return QGeoPositionInfoSource::createDefaultSource(parent);
    const QUrl address(m_nmeaSource);
    if (address.scheme() == QLatin1String("socket")) {
        auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, parent);
        auto *socket = new QTcpSocket(source);
        socket->connectToHost(address.host(), quint16(address.port()));
        source->setDevice(socket);
        return source;
    }
    const QString path = address.isLocalFile() ? address.toLocalFile() : m_nmeaSource;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    // A recorded file is played back at the pace of its own time stamps.
    auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
    // The file becomes the source's child before release() gives up ownership, so it is deleted
    // with the source; after a failed open the unique_ptr still owns it.
    file->setParent(source);
    source->setDevice(file.release());
    return source;
}

bool QtPositionSource::geoclueAvailable()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(geoclueService))
        return true;
    // A service that is not running but that the bus can start on demand counts as available too.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(geoclueService);
}

QCoro::Task<bool> QtPositionSource::isLocationServiceEnabled()
{
    if (usesDefaultSource() && !geoclueAvailable())
        co_return false;
    // This source has no parent, so the unique_ptr deletes it; it is made only to ask which
    // methods it supports.
    std::unique_ptr<QGeoPositionInfoSource> source(makeSource(nullptr));
    co_return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> QtPositionSource::checkPermission()
{
    co_return LocationPermission::always;
}

QCoro::Task<LocationPermission> QtPositionSource::requestPermission()
{
    co_return LocationPermission::always;
}

QCoro::Task<GeoPosition> QtPositionSource::getCurrentPosition(qint64 timeLimitMs)
{
    if (usesDefaultSource() && !geoclueAvailable())
        throw Failure(QStringLiteral("Konum servisi yok"), QStringLiteral("no-service"));
    // The source lives in a holder object, so that it is released however the wait ends.
    auto holder = std::make_unique<QObject>();
    QGeoPositionInfoSource *source = makeSource(holder.get());
    if (!source)
        throw Failure(QStringLiteral("Konum kaynağı bulunamadı"), QStringLiteral("no-source"));
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    struct Outcome
    {
        bool done = false;
        QGeoPositionInfo info;
        std::optional<QGeoPositionInfoSource::Error> error;
    };
    // Shared between this coroutine and the signal handlers. The first usable answer sets done,
    // and later signals then change nothing.
    auto outcome = std::make_shared<Outcome>();
    QObject *context = holder.get();
    // Both signals are connected before the update is requested, so an answer given inside
    // requestUpdate() is not missed.
    const WaitUntil waiting{context, [outcome] { return outcome->done; },
                            [source, outcome](QObject *listener, const std::function<void()> &check) {
                                QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, listener,
                                                 [outcome, check](const QGeoPositionInfo &info) {
                                                     // An invalid position is passed over and the wait
                                                     // goes on, so one unusable reading does not end the
                                                     // request.
                                                     if (outcome->done || !info.isValid())
                                                         return;
                                                     outcome->done = true;
                                                     outcome->info = info;
                                                     check();
                                                 });
                                QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, listener,
                                                 [outcome, check](QGeoPositionInfoSource::Error error) {
                                                     if (outcome->done)
                                                         return;
                                                     outcome->done = true;
                                                     outcome->error = error;
                                                     check();
                                                 });
                                // The source's own limit is left wide: the scheduler's limit decides.
                                source->requestUpdate(0);
                            },
                            timeLimitMs};
    co_await waiting;
    // No handler recorded an answer, so the time limit ended the wait. A time-out of the source
    // itself arrives as an error instead and is thrown below with the code "source-error", though
    // its text is the same.
    if (!outcome->done)
        throw Failure(QStringLiteral("Konum zamanında alınamadı"), QStringLiteral("timeout"));
    if (outcome->error)
        throw Failure(sourceErrorText(*outcome->error), QStringLiteral("source-error"));
    const QGeoCoordinate coordinate = outcome->info.coordinate();
    co_return GeoPosition{coordinate.latitude(), coordinate.longitude()};
}

} // namespace platform
