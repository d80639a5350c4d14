#pragma once
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

// The statuses ("stories") in the store: the collection, the stored form of a new status and its
// saving. The statuses page keeps what it shows and binds to what this gives.
namespace statuses {

// What a new status carries.
struct NewStatus
{
    QString userId;
    QString name;
    QString avatar;
    QString contentType; // "text", "image" or "video"
    QString content;
    std::optional<QString> mediaUrl;
    std::optional<QString> backgroundColor; // text statuses: "#AARRGGBB"
    std::optional<QString> textColor;
    qint64 expiresAtMs = 0;
};

// "stories"
QString collectionPath();
// The stored document: userId, name, avatar, contentType, content, the media address or the
// colours that were given, isMyStatus, viewCount 0, createdAt (the server's time), expiresAt.
QVariantMap documentOf(const NewStatus &status);
// Stores the status: the new document's id.
QCoro::Task<QString> save(NewStatus status);

} // namespace statuses
