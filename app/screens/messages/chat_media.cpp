/*
 * Builds the map addresses and image sources of a chat and loads the pictures behind them. For a
 * location, the map provider parses the point back out of the image source and hands a response
 * object to the UI thread, which fetches the picture with the key added. Failures are counted per
 * point, and the count goes into the next source, so a later card asks again. Local pictures pass
 * a file check before they are read, and web pages open through a replaceable opener.
 */
#include "chat_media.h"

#include <QHash>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QThread>
#include <cmath>

#include "foundation/bounded_image.h"
#include "ui/emoji_text.h"
#include "build_settings.h"
#include "core/provided.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

namespace chat_media {
namespace {

// There is no in-app web view on this platform: the system's browser opens the page.
class SystemBrowser : public UrlOpener
{
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

constexpr qint64 fetchTimeoutMs = 15000;

QString pointText(double latitude, double longitude)
{
    return coordinateText(latitude) + QLatin1Char(',') + coordinateText(longitude);
}

QString staticMapUrlBody(double latitude, double longitude)
{
    const QString point = pointText(latitude, longitude);
    // Joined with + and not arg(), which would take the "%7" of "%7C" (an encoded "|") for a place
    // marker. The point appears twice, as the centre and as the marker.
    return mapSettings().staticMapBaseUrl + QStringLiteral("/maps/api/staticmap?center=") + point
        + QStringLiteral("&zoom=16&size=320x220&maptype=roadmap&markers=color:red%7Csize:mid%7C") + point
        + QStringLiteral("&style=feature:poi|element:labels|visibility:off"
                         "&style=feature:transit|element:labels|visibility:off");
}

// Failed fetches per point (UI thread only). A failure is an empty image that Qt's image cache
// keeps under its address, so the next card of that point asks under a new one.
QHash<QString, int> &failedMapFetches()
{
    static QHash<QString, int> failures;
    return failures;
}

// One static map fetch. It lives on the UI thread (where its network manager is); the image loader
// thread only waits for finished().
class StaticMapResponse : public QQuickImageResponse
{
public:
    StaticMapResponse(double latitude, double longitude, QSize requestedSize)
        : m_latitude(latitude), m_longitude(longitude), m_requestedSize(requestedSize)
    {
    }

    void start()
    {
        static QPointer<QNetworkAccessManager> network;
        // Made on first use and owned by the application object; the QPointer turns null when that
        // goes, so a new application gets a new manager.
        if (!network)
            network = new QNetworkAccessManager(QCoreApplication::instance());
        QNetworkRequest request{QUrl(staticMapUrl(m_latitude, m_longitude))};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        m_reply = network->get(request);
        connect(m_reply, &QNetworkReply::finished, this, &StaticMapResponse::onFinished);
        // The timer holds a QPointer to the reply and not this response, which may be gone by
        // then. Aborting makes the reply emit finished(), so a timeout ends in onFinished() like
        // any other failure.
        QPointer<QNetworkReply> reply(m_reply);
        core::scheduler().singleShot(fetchTimeoutMs, m_reply, [reply] {
            if (reply && reply->isRunning())
                reply->abort();
        });
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    // A failed fetch answers no image rather than an error: Qt would print the error as a
    // warning of its own beside our log line. The card takes an empty image for a failure.
    QString errorString() const override { return {}; }
    void cancel() override
    {
        if (m_reply)
            m_reply->abort();
    }

private:
    void onFinished()
    {
        QNetworkReply *reply = m_reply;
        // Cleared first, so a later cancel() finds nothing to abort. The reply is sending its
        // signal right now, hence deleteLater() and not delete.
        m_reply = nullptr;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The status is 0 when no HTTP answer came, and the error alone decides. With one,
        // anything but 200 fails, 204 included.
        if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
            // Qt's own error text quotes the address, key included: say what happened instead.
            if (status != 0)
                fail(QStringLiteral("HTTP %1").arg(status));
            else if (reply->error() == QNetworkReply::OperationCanceledError)
                fail(QStringLiteral("the request timed out or was cancelled"));
            else
                fail(QStringLiteral("network error %1").arg(int(reply->error())));
            return;
        }
        const QImage image = core::readBoundedImage(reply->readAll(), m_requestedSize);
        if (image.isNull()) {
            fail(QStringLiteral("the answer is not an image"));
            return;
        }
        m_image = image;
        emit finished();
    }

    void fail(const QString &error)
    {
        // Counted under the text that staticMapImageSource() looks up. The two match because
        // coordinateText() gives a text that reads back as the same number.
        ++failedMapFetches()[pointText(m_latitude, m_longitude)];
        core::log(QStringLiteral("❌ Map loading error: ") + error);
        emit finished();
    }

    double m_latitude;
    double m_longitude;
    QSize m_requestedSize;
    QPointer<QNetworkReply> m_reply;
    QImage m_image;
};

} // namespace

MapSettings mapSettings()
{
    if (const MapSettings *registered = platform::find<MapSettings>())
        return *registered;
    return {QString::fromUtf8(build_settings::staticMapBaseUrl), QString::fromUtf8(build_settings::staticMapApiKey),
            QString::fromUtf8(build_settings::mapSearchBaseUrl)};
}

QString coordinateText(double value)
{
    // 41 becomes "41" and then "41.0"; 0.00001 becomes "1e-05", is written again as "0.00001" and
    // needs no ".0".
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (text.contains(QLatin1Char('e'))) {
        // Very small or large values are written out in full, without an exponent.
        text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    }
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

bool isValidPoint(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0
        && std::abs(longitude) <= 180.0;
}

QString staticMapUrl(double latitude, double longitude)
{
    return staticMapUrlBody(latitude, longitude) + QStringLiteral("&key=") + mapSettings().staticMapApiKey;
}

QString staticMapUrlWithoutKey(double latitude, double longitude)
{
    return staticMapUrlBody(latitude, longitude);
}

QString mapSearchUrl(double latitude, double longitude)
{
    return mapSettings().mapSearchBaseUrl + QStringLiteral("/maps/search/?api=1&query=")
        + pointText(latitude, longitude);
}


QString staticMapImageSource(double latitude, double longitude)
{
    const QString point = pointText(latitude, longitude);
    const int failures = failedMapFetches().value(point);
    return QStringLiteral("image://staticmap/") + point + (failures ? u'/' + QString::number(failures) : QString());
}

QString mediaImageSource(const QString &path)
{
    // Encoding also covers "/", "?" and "#", so the whole path stays one id; the result is plain
    // ASCII, and Latin-1 loses nothing. MediaImageProvider reverses it.
    return QStringLiteral("image://chatmedia/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QImage readMediaImage(const QString &path, const QSize &requestedSize)
{
    const QFileInfo info(path);
    // Checked before the file is opened. A relative path is refused, since it would depend on the
    // working directory.
    if (path.isEmpty() || !info.isAbsolute() || !info.exists() || !info.isFile() || info.size() > maxMediaFileBytes)
        return {};
    return core::readBoundedImage(path, requestedSize);
}

QQuickImageResponse *StaticMapImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    bool latOk = false, lngOk = false;
    // From "41.0,29.0/2" this keeps "41.0,29.0", which splits into 41.0 and 29.0; the suffix only
    // makes the address new.
    const QString point = id.section(QLatin1Char('/'), 0, 0); // after it: the attempt after failures
    const double latitude = point.section(QLatin1Char(','), 0, 0).toDouble(&latOk);
    const double longitude = point.section(QLatin1Char(','), 1, 1).toDouble(&lngOk);
    auto *response = new StaticMapResponse(latitude, longitude, requestedSize);
    // Queued calls run in the thread the object lives in, so the move must come before them;
    // start() then runs beside the network manager.
    response->moveToThread(QCoreApplication::instance()->thread());
    if (!latOk || !lngOk || !isValidPoint(latitude, longitude)) {
        // Qt can only connect to finished() once it holds the response, so the signal is queued,
        // not emitted here. A bad point answers an empty image and is not counted as a failed
        // fetch.
        QMetaObject::invokeMethod(
            response, [response] { emit response->finished(); }, Qt::QueuedConnection);
        return response;
    }
    QMetaObject::invokeMethod(
        response, [response] { response->start(); }, Qt::QueuedConnection);
    return response;
}

// Forced asynchronous loading keeps reading and decoding off the UI thread, even for an image that
// QML asks for synchronously.
MediaImageProvider::MediaImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

QImage MediaImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QImage image = readMediaImage(QUrl::fromPercentEncoding(id.toLatin1()), requestedSize);
    if (size)
        *size = image.size();
    return image;
}

void registerImageProviders(QQmlEngine &engine)
{
    // The engine owns what it is given. The check keeps a second call from replacing a provider in
    // use.
    if (!engine.imageProvider(QStringLiteral("staticmap")))
        engine.addImageProvider(QStringLiteral("staticmap"), new StaticMapImageProvider);
    if (!engine.imageProvider(QStringLiteral("chatmedia")))
        engine.addImageProvider(QStringLiteral("chatmedia"), new MediaImageProvider);
    if (!engine.imageProvider(QStringLiteral("emoji")))
        engine.addImageProvider(QStringLiteral("emoji"), new ui::EmojiImageProvider);
}

bool openExternalUrl(const QUrl &url)
{
    static SystemBrowser browser;
    return core::providedOr<UrlOpener>(browser).open(url);
}

} // namespace chat_media
