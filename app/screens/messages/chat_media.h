#pragma once
#include <QQuickAsyncImageProvider>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>

class QQmlEngine;

// The location message's map addresses and the images a chat bubble shows.
namespace chat_media {

// The build's settings, unless a test registered its own with platform::provideInstance.
struct MapSettings
{
    static constexpr const char *kind = "map_settings";
    QString staticMapBaseUrl;
    QString staticMapApiKey;
    QString mapSearchBaseUrl;
};
// The settings registered in the platform registry, else those supplied with the build.
MapSettings mapSettings();

// The shortest decimal text that reads back as the same number; a whole number ends in ".0".
QString coordinateText(double value);
// Finite and within ±90 / ±180.
bool isValidPoint(double latitude, double longitude);

// The static map image address of a point, with the key as its last parameter.
QString staticMapUrl(double latitude, double longitude);
// The same address without its last parameter ("&key=" and the key): what may be logged.
QString staticMapUrlWithoutKey(double latitude, double longitude);
QString mapSearchUrl(double latitude, double longitude);

// "image://staticmap/<lat>,<lng>", then "/<n>" once n fetches of the point failed (a new address,
// so the next card asks again instead of taking the failure Qt's image cache keeps): the view's
// address for the point's map. It carries no key, so no Qt warning about the image can show one.
QString staticMapImageSource(double latitude, double longitude);
// "image://chatmedia/<encoded path>": a local picture of an image message.
QString mediaImageSource(const QString &path);

// Largest local picture file that is opened.
constexpr qint64 maxMediaFileBytes = 20 * 1024 * 1024;
// Reads a local picture when it is a regular file no larger than the cap; a null image otherwise.
QImage readMediaImage(const QString &path, const QSize &requestedSize);

// Adds the chat's image providers (maps, local pictures, emoji) to engine once.
void registerImageProviders(QQmlEngine &engine);

// Fetches static map images. Failures are logged with "❌ Map loading error: " and a text that
// names neither the address nor the key.
class StaticMapImageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};

// Local pictures, read on the image loader's thread.
class MediaImageProvider : public QQuickImageProvider
{
public:
    MediaImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// What opens a page outside the application. The system's web browser does, unless a test
// registered its own opener with platform::provideInstance.
class UrlOpener
{
public:
    static constexpr const char *kind = "url_opener";
    virtual ~UrlOpener() = default;
    // False when nothing opened it (no web browser on this machine, or it refused the address).
    virtual bool open(const QUrl &url) = 0;
};
// Opens the map search page through the registered opener, else the system's browser.
bool openExternalUrl(const QUrl &url);

} // namespace chat_media
