#pragma once
#include <QQuickAsyncImageProvider>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QQmlEngine;

// The location message's map addresses and the images a chat bubble shows.
namespace chat_media {

struct MapSettings
{
    QString staticMapBaseUrl;
    QString staticMapApiKey;
    QString mapSearchBaseUrl;
};
// The settings supplied with the build, unless a test replaced them.
MapSettings mapSettings();
void setMapSettingsOverride(std::optional<MapSettings> settings);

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

// Opens the map search page; tests replace the opener. False when nothing opened it (no web
// browser on this machine, or it refused the address).
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpenerOverride(UrlOpener opener);
bool openExternalUrl(const QUrl &url);

} // namespace chat_media
